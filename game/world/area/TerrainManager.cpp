/*
 * Gathers the terrain's world extent, light-map corners and placed anchors in one pass, then
 * answers queries from that stored state. Init has to run first, because the light-map mapping and
 * the id lookups read only what it collected, and the material and weather setters loop over the
 * tile list it fills. WorldToLightmapUv builds on WorldToLightLookup, which in turn uses the
 * bounds. A clone empties its tile list and needs its own Init.
 */
#include "game/world/area/TerrainManager.h"

#include "engine/core/Log.h"
#include "engine/math/Bounds.h"
#include "engine/math/MathFormat.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "game/course/FinishPosition.h"
#include "game/course/PoiPosition.h"
#include "game/course/StartPosition.h"
#include "game/model/WeatherSetting.h"

#include <sstream>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

void TerrainManager::Init()
{
    mMinBounds = Vector3::Zero();
    mMaxBounds = Vector3::Zero();
    mTerrainTiles.clear();
    // Terrain may be null here and is still added, so each loop over the tiles checks for null.
    mTerrainTiles.push_back(Terrain);
    for (engine::Terrain* tile : mTerrainTiles)
    {
        if (tile == nullptr || tile->GetTerrainData() == nullptr)
        {
            continue;
        }
        const engine::Bounds local = tile->GetTerrainData()->GetBounds();
        const Vector3 position = tile->GetPosition();
        mMinBounds = Vector3::Min(mMinBounds, local.Min() + position);
        mMinBounds = Vector3::Min(mMinBounds, local.Max() + position);
        mMaxBounds = Vector3::Max(mMaxBounds, local.Min() + position);
        mMaxBounds = Vector3::Max(mMaxBounds, local.Max() + position);
    }
    // This needs the finished bounds. Each ray starts 10 above the highest point so that it begins
    // over the ground, and 0.1 inside the corner so that it meets the tile instead of passing its
    // edge.
    mLightmapUVMinBounds = GetLightmapCoordAt(Vector3(mMinBounds.x + 0.1f, mMaxBounds.y + 10.0f, mMinBounds.z + 0.1f));
    mLightmapUVMaxBounds = GetLightmapCoordAt(Vector3(mMaxBounds.x - 0.1f, mMaxBounds.y + 10.0f, mMaxBounds.z - 0.1f));

    mStartPositions.clear();
    for (StartPosition* start : engine::FindAll<StartPosition>())
    {
        if (start->IsEnabled() && !start->Disabled)
        {
            mStartPositions.push_back(start);
        }
    }
    mFinishAreas.clear();
    for (FinishPosition* finish : engine::FindAll<FinishPosition>())
    {
        if (finish->IsEnabled())
        {
            mFinishAreas.push_back(finish);
        }
    }
    mPoiPositions.clear();
    for (PoiPosition* poi : engine::FindAll<PoiPosition>())
    {
        if (poi->IsEnabled())
        {
            mPoiPositions.push_back(poi);
        }
    }
    // SetWeather has to be called again after each Init, or CurrentWeather stays null.
    mWeatherSetting = nullptr;
}

Vector2 TerrainManager::GetLightmapCoordAt(const Vector3& position) const
{
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(position, Vector3(0.0f, -1.0f, 0.0f), hit))
    {
        return hit.lightmapCoord;
    }
    std::ostringstream text;
    text << "could not find lightmap coord for pos: " << position;
    engine::Log::Error(text.str());
    return Vector2::Zero();
}

StartPosition* TerrainManager::GetStartPosition(std::int32_t id) const
{
    for (StartPosition* start : mStartPositions)
    {
        if (start->Id == id)
        {
            return start;
        }
    }
    return nullptr;
}

FinishPosition* TerrainManager::GetFinishPosition(std::int32_t id) const
{
    for (FinishPosition* finish : mFinishAreas)
    {
        if (finish->Id == id)
        {
            return finish;
        }
    }
    return nullptr;
}

Vector2 TerrainManager::WorldToLightLookup(const Vector3& p) const
{
    // InverseLerp answers 0 for an empty extent instead of dividing by zero.
    return {engine::Mathf::InverseLerp(mMinBounds.x, mMaxBounds.x, p.x),
            engine::Mathf::InverseLerp(mMinBounds.z, mMaxBounds.z, p.z)};
}

// The world z fraction drives the y coordinate. With x bounds 0 to 1000 and corner values 0.1 and
// 0.9, x = 250 gives the fraction 0.25 and the coordinate 0.1 + 0.8 * 0.25 = 0.3. Positions
// outside the bounds get the edge value, as the fraction is clamped.
Vector2 TerrainManager::WorldToLightmapUv(const Vector3& p) const
{
    const Vector2 st = WorldToLightLookup(p);
    return {engine::Mathf::Lerp(mLightmapUVMinBounds.x, mLightmapUVMaxBounds.x, st.x),
            engine::Mathf::Lerp(mLightmapUVMinBounds.y, mLightmapUVMaxBounds.y, st.y)};
}

void TerrainManager::SetTerrainMaterial(std::shared_ptr<engine::Material> material)
{
    for (engine::Terrain* tile : mTerrainTiles)
    {
        if (tile == nullptr)
        {
            continue;
        }
        if (material == nullptr)
        {
            tile->SetMaterialType(engine::TerrainMaterialType::BuiltInStandard);
        }
        else
        {
            tile->SetMaterialType(engine::TerrainMaterialType::Custom);
            tile->SetMaterialTemplate(material);
        }
        tile->MarkBasemapDirty();
        tile->SetBasemapDistance(BASEMAP_DISTANCE);
    }
}

void TerrainManager::SetWeather(const WeatherSetting* weather)
{
    mWeatherSetting = weather;
    if (weather == nullptr)
    {
        engine::Log::Error("weathersetting is null");
        return;
    }
    // The values go into the template each tile has at this moment, so a material assigned later
    // through SetTerrainMaterial needs another SetWeather call to receive them.
    for (engine::Terrain* tile : mTerrainTiles)
    {
        if (tile == nullptr || tile->GetMaterialTemplate() == nullptr)
        {
            continue;
        }
        engine::Material& material = *tile->GetMaterialTemplate();
        material.SetFloat("_ShadowStrength", weather->ShadowStrength);
        material.SetFloat("_Lightness", weather->Lightness);
        material.SetFloat("_LightOffset", weather->LightOffset);
    }
}

void TerrainManager::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Terrain);
    // The copied list still points at the source's tiles; Init refills it from the remapped
    // Terrain.
    mTerrainTiles.clear();
}

} // namespace korveld
