#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/ITerrainManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
class Terrain;
} // namespace korveld::engine

namespace korveld
{

class FinishPosition;
class PoiPosition;
class StartPosition;
class WeatherSetting;

/// The area's terrain holder in the core scene: the terrain tiles and their world extent, the mapping of world
/// positions onto the baked light map, the anchors the authors placed (start, finish, points of interest) by id,
/// and the terrain material and weather shading values.
class TerrainManager : public engine::Component, public ITerrainManager
{
public:
    KV_COMPONENT_CLONE(TerrainManager)

    /// Distance beyond any view at which the base map would be drawn, metres (so it never is).
    static constexpr float BASEMAP_DISTANCE = 30000.0f;

    /// The area's terrain tile (scene reference).
    engine::Terrain* Terrain = nullptr;

    /// Bounds over the origin and every tile, light-map corners, and the anchors of the loaded scenes (active
    /// ones; start positions with Disabled set are left out); clears the weather. Run whenever the area's scenes
    /// were loaded, before its courses are built.
    void Init();

    /// Light-map coordinate of the ground below (ray straight down, default layers); (0, 0) and an error when
    /// nothing is hit.
    engine::Vector2 GetLightmapCoordAt(const engine::Vector3& position) const;
    StartPosition* GetStartPosition(std::int32_t id) const override;
    /// The first registered finish position with that id, or null.
    FinishPosition* GetFinishPosition(std::int32_t id) const;
    /// Position on the box as fractions of its x and z extents, each clamped to 0..1.
    engine::Vector2 WorldToLightLookup(const engine::Vector3& worldCoordinate) const;
    /// Light-map coordinate by linear interpolation between the corner coordinates.
    engine::Vector2 WorldToLightmapUv(const engine::Vector3& worldCoordinate) const override;
    /// No material: the built-in terrain material; otherwise custom mode with it as template. Marks every tile's
    /// base map for rebuilding and pushes the base-map distance beyond any view.
    void SetTerrainMaterial(std::shared_ptr<engine::Material> material);
    /// Stores the weather; the tiles' material templates get "_ShadowStrength", "_Lightness" and "_LightOffset".
    /// Null is logged ("weathersetting is null") and changes nothing else.
    void SetWeather(const WeatherSetting* weather);

    engine::Terrain* GetTerrain() const override { return Terrain; }
    engine::Vector3 GetMinBounds() const override { return mMinBounds; }
    engine::Vector3 GetMaxBounds() const override { return mMaxBounds; }
    const engine::Vector3& MinBounds() const { return mMinBounds; }
    const engine::Vector3& MaxBounds() const { return mMaxBounds; }
    const std::vector<engine::Terrain*>& TerrainTiles() const { return mTerrainTiles; }
    const std::vector<StartPosition*>& StartPositions() const { return mStartPositions; }
    const std::vector<FinishPosition*>& FinishAreas() const override { return mFinishAreas; }
    const std::vector<PoiPosition*>& PoiPositions() const { return mPoiPositions; }
    const WeatherSetting* CurrentWeather() const { return mWeatherSetting; }
    const engine::Vector2& LightmapUVMinBounds() const { return mLightmapUVMinBounds; }
    const engine::Vector2& LightmapUVMaxBounds() const { return mLightmapUVMaxBounds; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::vector<engine::Terrain*> mTerrainTiles;
    engine::Vector3 mMinBounds;
    engine::Vector3 mMaxBounds;
    engine::Vector2 mLightmapUVMinBounds;
    engine::Vector2 mLightmapUVMaxBounds;
    std::vector<StartPosition*> mStartPositions;
    std::vector<FinishPosition*> mFinishAreas;
    std::vector<PoiPosition*> mPoiPositions;
    const WeatherSetting* mWeatherSetting = nullptr;
};

} // namespace korveld
