/*
 * Checks what TerrainManager gathers from a scene on Init and how it then answers light-map
 * lookups, finds anchors and passes material and weather on to its tiles. AddTerrain gives the
 * tile and the ray-cast ground the same corner and size, so a downward ray hits just where the
 * tile lies. Tiles and anchors must be in the scene before Init, which is where they are
 * collected.
 */
#include "game/world/area/TerrainManager.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/model/WeatherSetting.h"

#include <gtest/gtest.h>

#include <memory>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;

/// A flat ground at height 0 over x, z in [minX, maxX] x [minZ, maxZ] whose light-map coordinate is the position
/// scaled by 1/1000 (so the corners are easy to check).
class LightmappedGround final : public engine::PhysicsWorld
{
public:
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    // Becomes the current physics world on construction, so queries that go through the current
    // world are answered here.
    LightmappedGround() { MakeCurrent(); }
    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    void CollectRayHits(const Vector3& origin, const Vector3& dir, float, const engine::QueryFilter&, bool,
                        std::vector<engine::RaycastHit>& out) override
    {
        // Answers rays that point downwards and start over the rectangle, borders included;
        // anything else is a miss, which is how a corner outside the tile ends up without a
        // coordinate.
        if (!(dir.y < 0.0f) || origin.x < minX || origin.x > maxX || origin.z < minZ || origin.z > maxZ)
        {
            return;
        }
        engine::RaycastHit hit;
        hit.point = Vector3(origin.x, 0, origin.z);
        hit.normal = Vector3::Up();
        // The ground is at height 0, so for a vertical ray the distance equals the height of its
        // origin.
        hit.distance = origin.y;
        hit.lightmapCoord = Vector2(origin.x / 1000.0f, origin.z / 1000.0f);
        out.push_back(hit);
    }
};

class TerrainManagerTest : public ::testing::Test
{
protected:
    // Overwrites the extent of the ground, so after several calls the ground would cover the last
    // tile alone.
    engine::Terrain* AddTerrain(const Vector3& corner, const Vector3& size)
    {
        engine::GameObject* object = scene.CreateGameObject("Terrain");
        object->GetTransform()->SetPosition(corner);
        auto* terrain = object->AddComponent<engine::Terrain>();
        terrain->SetTerrainData(std::make_shared<engine::TerrainData>(33, size));
        ground.minX = corner.x;
        ground.minZ = corner.z;
        ground.maxX = corner.x + size.x;
        ground.maxZ = corner.z + size.z;
        return terrain;
    }

    // Sets Disabled before returning, so the state is in place when a test calls Init.
    StartPosition* AddStart(std::int32_t id, const std::string& name, bool disabled = false)
    {
        auto* start = scene.CreateGameObject(name)->AddComponent<StartPosition>();
        start->Id = id;
        start->Name = name;
        start->Disabled = disabled;
        return start;
    }

    engine::HeadlessHost host;
    LightmappedGround ground;
    engine::Scene& scene = host.GetScenes().CreateScene("core");
    TerrainManager* manager = scene.CreateGameObject("TerrainManager")->AddComponent<TerrainManager>();
};

TEST_F(TerrainManagerTest, BoundsAlwaysContainTheOriginAndTheLightMapCornersAreSampledInside)
{
    // Flat height data: the tile's box is 0 m high, lifted to 20 m by its position.
    manager->Terrain = AddTerrain({100, 20, 200}, {2000, 700, 2600});
    engine::LogCapture log;
    manager->Init();
    // The tile starts at (100, 20, 200), yet the minimum is pulled to the origin. The maximum is
    // corner plus size: 100 + 2000 and 200 + 2600.
    EXPECT_EQ(manager->MinBounds(), Vector3(0, 0, 0));
    EXPECT_EQ(manager->MaxBounds(), Vector3(2100, 20, 2800));
    // The min corner (0.1, 0.1) lies off the ground here: logged, and (0, 0).
    EXPECT_TRUE(log.Contains(LogLevel::Error, "could not find lightmap coord for pos: (0.100000001, 30, 0.100000001)"));
    EXPECT_EQ(manager->LightmapUVMinBounds(), Vector2(0, 0));
    // The far corner is sampled 0.1 m inside the bounds: (2100 - 0.1) / 1000 = 2.0999.
    EXPECT_NEAR(manager->LightmapUVMaxBounds().x, 2.0999f, 1e-5f);
    EXPECT_NEAR(manager->LightmapUVMaxBounds().y, 2.7999f, 1e-5f);
    ASSERT_EQ(manager->TerrainTiles().size(), 1u);

    // Positions outside the box map to its nearest edge.
    EXPECT_EQ(manager->WorldToLightLookup({-50, 0, 5000}), Vector2(0, 1));
    // The middle of the box: 1050 / 2100 and 1400 / 2800 are both one half.
    EXPECT_EQ(manager->WorldToLightLookup({1050, 0, 1400}), Vector2(0.5f, 0.5f));
    // Clamped to the nearest edge, then placed between the two sampled corner coordinates, so x
    // gets the full 2.0999 and z gets 0.
    const Vector2 uv = manager->WorldToLightmapUv({5000, 0, -10});
    EXPECT_NEAR(uv.x, 2.0999f, 1e-5f);
    EXPECT_EQ(uv.y, 0.0f);
}

TEST_F(TerrainManagerTest, AnchorsRegisterInSceneOrderWithoutDisabledStarts)
{
    manager->Terrain = AddTerrain({0, 0, 0}, {100, 10, 100});
    StartPosition* first = AddStart(3, "first");
    AddStart(3, "second");
    AddStart(8, "disabled", true);
    engine::GameObject* hidden = scene.CreateGameObject("hidden");
    hidden->AddComponent<StartPosition>()->Id = 9;
    hidden->SetActive(false);
    auto* finish = scene.CreateGameObject("finish")->AddComponent<FinishPosition>();
    finish->Id = 1;
    manager->Init();
    EXPECT_EQ(manager->StartPositions().size(), 2u);
    // Both starts with id 3 are in the list, and the lookup returns the one created first.
    EXPECT_EQ(manager->GetStartPosition(3), first);
    EXPECT_EQ(manager->GetStartPosition(8), nullptr);
    // An inactive object's start is left out just like a disabled one.
    EXPECT_EQ(manager->GetStartPosition(9), nullptr);
    EXPECT_EQ(manager->GetFinishPosition(1), finish);
    EXPECT_EQ(manager->GetFinishPosition(2), nullptr);
}

TEST_F(TerrainManagerTest, MaterialAndWeatherGoToEveryTile)
{
    engine::Terrain* tile = AddTerrain({0, 0, 0}, {100, 10, 100});
    manager->Terrain = tile;
    manager->Init();
    const auto version = tile->GetBasemapVersion();
    auto material = std::make_shared<engine::Material>("Terrain/Race");
    manager->SetTerrainMaterial(material);
    EXPECT_EQ(tile->GetMaterialType(), engine::TerrainMaterialType::Custom);
    EXPECT_EQ(tile->GetMaterialTemplate(), material);
    // Setting the material has to refresh the tile's base map once.
    EXPECT_EQ(tile->GetBasemapVersion(), version + 1);
    EXPECT_EQ(tile->GetBasemapDistance(), 30000.0f);

    WeatherSetting snow;
    snow.ShadowStrength = 0.4f;
    snow.Lightness = 1.2f;
    snow.LightOffset = 0.7f;
    manager->SetWeather(&snow);
    // The manager hands back the same pointer, so a setting must outlive its time as the current
    // weather.
    EXPECT_EQ(manager->CurrentWeather(), &snow);
    EXPECT_FLOAT_EQ(material->GetFloat("_ShadowStrength"), 0.4f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Lightness"), 1.2f);
    EXPECT_FLOAT_EQ(material->GetFloat("_LightOffset"), 0.7f);

    engine::LogCapture log;
    manager->SetWeather(nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "weathersetting is null"));
    // A null material returns the tile to the built-in one.
    manager->SetTerrainMaterial(nullptr);
    EXPECT_EQ(tile->GetMaterialType(), engine::TerrainMaterialType::BuiltInStandard);
    manager->Init();
    EXPECT_EQ(manager->CurrentWeather(), nullptr);
}

} // namespace
} // namespace korveld
