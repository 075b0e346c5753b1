#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace korveld::engine
{
class Terrain;
}

namespace korveld
{

class FinishPosition;
class StartPosition;

/// What the course renderers and the skiers use of the ski area's terrain holder: the main terrain (its light map is
/// handed to every course mesh), the terrain's extent (ground projections are clamped to it), the mapping of world
/// positions onto the light map (under the skiers' feet) and the start anchors.
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;

    /// The area's main terrain object; may be null.
    virtual engine::Terrain* GetTerrain() const = 0;
    /// World corner of the terrain's extent with the smallest x and z, metres.
    virtual engine::Vector3 GetMinBounds() const = 0;
    /// World corner of the terrain's extent with the largest x and z, metres.
    virtual engine::Vector3 GetMaxBounds() const = 0;
    /// Light-map coordinate of the world position, interpolated over the terrain's extent; (0, 0) for a holder
    /// without a light-map extent.
    virtual engine::Vector2 WorldToLightmapUv(const engine::Vector3& /*worldCoordinate*/) const { return {}; }
    /// The first start anchor of the manager's list whose Id equals `id`; null when none has it.
    virtual StartPosition* GetStartPosition(std::int32_t id) const = 0;
    /// The finish anchors of the area in registration order.
    virtual const std::vector<FinishPosition*>& FinishAreas() const = 0;
};

} // namespace korveld
