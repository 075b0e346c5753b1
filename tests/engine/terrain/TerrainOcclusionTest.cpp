#include "engine/terrain/TerrainOcclusion.h"

#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

/// Level ground at 100 m over 300 x 600 m with a ridge of 120 m across it 250 m ahead of a camera standing 12 m
/// above the ground, looking along it.
class TerrainOcclusionTest : public ::testing::Test, public test::RenderFixture
{
protected:
    void SetUp() override
    {
        GameObject* ground = MakeObject("Terrain");
        auto data = std::make_shared<TerrainData>(33, Vector3(300.0f, 200.0f, 600.0f));
        std::vector<float> heights(33 * 33, 0.5f);
        for (int x = 0; x < 33; ++x)
        {
            // Rows 13 and 14 lie at 244 and 262 m.
            heights[static_cast<std::size_t>(13 * 33 + x)] = 0.6f;
            heights[static_cast<std::size_t>(14 * 33 + x)] = 0.6f;
        }
        ASSERT_TRUE(data->SetHeights(heights));
        ground->AddComponent<Terrain>()->SetTerrainData(data);
        GameObject* eye = MakeObject("Camera");
        eye->GetTransform()->SetPosition({150.0f, 112.0f, 10.0f});
        eye->GetTransform()->LookAt({150.0f, 100.0f, 500.0f});
        camera = eye->AddComponent<Camera>();
        camera->SetFarClipPlane(2000.0f);
    }

    /// A quad across the view standing on the ground at `z`, `height` metres tall.
    MeshRenderer* Stand(const std::string& name, float z, float height, ShadowCastingMode shadows)
    {
        auto material = std::make_shared<Material>();
        material->SetName(name);
        MeshRenderer* renderer = MakeDrawable(name, material);
        renderer->GetTransform()->SetPosition({150.0f, 100.0f + 0.5f * height, z});
        renderer->GetTransform()->SetLocalScale({20.0f, height, 1.0f});
        renderer->SetShadowCastingMode(shadows);
        return renderer;
    }

    std::set<std::string> Drawn()
    {
        Backend().ClearRecords();
        host.Step(0.02);
        std::set<std::string> names;
        for (const auto& draw : Backend().GetDrawsOfCamera("Camera"))
        {
            names.insert(draw.materialName);
        }
        return names;
    }

    Camera* camera = nullptr;
};

TEST_F(TerrainOcclusionTest, RenderersBehindARidgeThatThrowNoShadowAreNotDrawn)
{
    Stand("before the ridge", 150.0f, 2.0f, ShadowCastingMode::Off);
    Stand("behind the ridge", 450.0f, 2.0f, ShadowCastingMode::Off);
    Stand("tall behind the ridge", 450.0f, 40.0f, ShadowCastingMode::Off);
    Stand("casting behind the ridge", 450.0f, 2.0f, ShadowCastingMode::On);
    EXPECT_EQ(Drawn(), (std::set<std::string>{"before the ridge", "tall behind the ridge", "casting behind the ridge"}));

    // From above the ridge, or in an orthographic view, nothing is hidden.
    camera->GetTransform()->SetPosition({150.0f, 160.0f, 10.0f});
    EXPECT_EQ(Drawn().count("behind the ridge"), 1u);
    camera->GetTransform()->SetPosition({150.0f, 112.0f, 10.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(300.0f);
    EXPECT_EQ(Drawn().count("behind the ridge"), 1u);
}

} // namespace
} // namespace korveld::engine
