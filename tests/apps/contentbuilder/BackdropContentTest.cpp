/*
 * Adds the backdrop to a scene and checks, from the triangles the render backend records, that a
 * view draws just part of it. The total comes from the meshes in the scene, the drawn part from
 * one rendered frame per direction, so the two counts are independent of each other. A test must
 * create the camera before it asks what is seen.
 */
#include "apps/contentbuilder/BackdropContent.h"

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Transform.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;

class BackdropContentTest : public ::testing::Test, public engine::test::RenderFixture
{
protected:
    /// Triangles of the backdrop drawn by a camera at the area's centre, 50 m up, looking along `direction`.
    long long TrianglesSeenAlong(const Vector3& direction)
    {
        const Vector3 eye(settings.sizeX * 0.5f, settings.base + settings.drop * 0.5f + 50.0f, settings.sizeZ * 0.5f);
        camera->GetTransform()->SetPosition(eye);
        camera->GetTransform()->LookAt(eye + direction);
        // Draws of earlier frames would otherwise be added to those of the one frame stepped next.
        Backend().ClearRecords();
        host.Step(0.02);
        long long seen = 0;
        for (const auto& draw : Backend().GetDrawsOfCamera("Camera"))
        {
            seen += draw.triangleCount;
        }
        return seen;
    }

    content::AreaTerrainSettings settings;
    engine::Camera* camera = nullptr;
};

TEST_F(BackdropContentTest, AViewDrawsOnlyThePiecesOfTheRingBeforeIt)
{
    content::AddBackdrop(settings, *scene);
    camera = MakeObject("Camera")->AddComponent<engine::Camera>();
    // The far plane must lie beyond the ring, or pieces would drop out for their distance and the
    // four views could not add up.
    camera->SetFarClipPlane(12000.0f);
    std::vector<engine::MeshFilter*> pieces;
    scene->FindAll(pieces);
    long long ring = 0;
    for (const engine::MeshFilter* piece : pieces)
    {
        ring += piece->GetSharedMesh()->GetTriangleCount();
    }
    // 240 steps around times 12 out, two triangles each: 5760.
    EXPECT_EQ(ring, 240 * 12 * 2) << "every step around and out is in one of the pieces";

    // Each way the view draws less than half the ring, and the four views together all of it.
    long long seenAround = 0;
    for (const Vector3& direction : {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(-1, 0, 0)})
    {
        // Gives the four directions different numbers in a failure message: 2, 1, -2 and -1.
        SCOPED_TRACE(direction.x + 2.0f * direction.z);
        const long long seen = TrianglesSeenAlong(direction);
        EXPECT_GT(seen, 0);
        EXPECT_LT(seen, ring / 2);
        seenAround += seen;
    }
    // Not an equality, because a piece on the border of two views is counted in both.
    EXPECT_GE(seenAround, ring);
}

} // namespace
} // namespace korveld
