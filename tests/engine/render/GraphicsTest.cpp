/*
 * Checks that draw requests queued through the static Graphics calls reach the backend in the
 * right number and size. A test queues requests, steps the host so that the cameras render, and
 * then reads the draws the backend recorded for a camera by its name. Nothing is recorded until
 * that step, so the order is queue, step, inspect.
 */
#include "engine/render/Graphics.h"

#include "RenderTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld::engine
{
namespace
{

class GraphicsTest : public ::testing::Test, public test::RenderFixture
{
protected:
    Camera* MakeCamera(const std::string& name)
    {
        GameObject* object = MakeObject(name);
        object->GetTransform()->SetPosition({0, 0, -10});
        return object->AddComponent<Camera>();
    }
    // Gives one entry per recorded draw, in recorded order. It also fails the test on a draw that
    // is not instanced, so use it where the camera gets instanced requests alone.
    std::vector<int> InstanceCounts(const std::string& cameraName)
    {
        std::vector<int> counts;
        for (const auto& draw : Backend().GetDrawsOfCamera(cameraName))
        {
            EXPECT_TRUE(draw.instanced);
            counts.push_back(draw.instanceCount);
        }
        return counts;
    }

    // Requests take raw pointers and are drawn in a later step, so the fixture keeps both objects
    // alive until then.
    std::shared_ptr<Mesh> mesh = test::MakeQuad("tree");
    Material material;
};

TEST_F(GraphicsTest, InstancedRequestsAreRecordedInBatchesOfAtMostTheLimit)
{
    MakeCamera("main");
    std::vector<Matrix4x4> matrices(2500, Matrix4x4::Translate({1, 2, 3}));
    // With a limit of 1023, a count of 2500 splits into 1023 + 1023 + 454, while exactly 1023
    // stays one batch. Zero and negative counts record nothing.
    const struct
    {
        int count;
        std::vector<int> expected;
    } cases[] = {
        {400, {400}}, {Graphics::MAX_INSTANCES_PER_DRAW, {1023}}, {2500, {1023, 1023, 454}}, {0, {}}, {-3, {}},
    };
    for (const auto& c : cases)
    {
        Backend().ClearRecords();
        Graphics::DrawMeshInstanced(mesh.get(), 0, &material, matrices, c.count);
        host.Step(0.02);
        EXPECT_EQ(InstanceCounts("main"), c.expected) << "count " << c.count;
    }
}

TEST_F(GraphicsTest, QueuedDrawsLastOneFrameAndCanTargetOneCamera)
{
    Camera* first = MakeCamera("first");
    MakeCamera("second");
    std::vector<Matrix4x4> matrices(3);
    // The last argument ties this request to one camera. The DrawMesh() below names none and goes
    // to both, hence 2 draws for "first" and 1 for "second".
    Graphics::DrawMeshInstanced(mesh.get(), 0, &material, matrices, 3, ShadowCastingMode::Off, true, 0, first);
    Graphics::DrawMesh(mesh.get(), Matrix4x4::Identity(), &material);

    host.Step(0.02);
    EXPECT_EQ(Backend().GetDrawsOfCamera("first").size(), 2u);
    EXPECT_EQ(Backend().GetDrawsOfCamera("second").size(), 1u);

    Backend().ClearRecords();
    host.Step(0.02);
    EXPECT_TRUE(Backend().GetDraws().empty());
}

TEST_F(GraphicsTest, BadRequestsAreLoggedAndDrawNothing)
{
    MakeCamera("main");
    LogCapture log;
    std::vector<Matrix4x4> matrices(2);
    Graphics::DrawMeshInstanced(nullptr, 0, &material, matrices, 2);
    Graphics::DrawMeshInstanced(mesh.get(), 0, nullptr, matrices, 2);
    // The quad has a single sub-mesh, so index 1 is out of range.
    Graphics::DrawMeshInstanced(mesh.get(), 1, &material, matrices, 2);
    // More instances than matrices: only the matrices given are drawn.
    Graphics::DrawMeshInstanced(mesh.get(), 0, &material, matrices, 5);
    host.Step(0.02);

    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    // Shortening a request to its matrices is a warning, while the three refused requests are
    // errors.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(InstanceCounts("main"), (std::vector<int>{2}));
}

TEST_F(GraphicsTest, InstancingSupportComesFromTheBackend)
{
    EXPECT_TRUE(Graphics::SupportsInstancing());
    Backend().SetSupportsInstancing(false);
    EXPECT_FALSE(Graphics::SupportsInstancing());
}

} // namespace
} // namespace korveld::engine
