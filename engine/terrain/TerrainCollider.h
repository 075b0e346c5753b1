#pragma once

#include <memory>

#include "engine/physics/Collider.h"

namespace korveld::engine
{

class TerrainData;

/// Collider over a terrain tile's height grid, placed at its object's world position. Rays hit the upper side of
/// the surface; hits report the grid triangle (see HeightfieldView), its barycentric weights, the normalised tile
/// position as texture coordinate and, through the Terrain component on the same object, the light-map coordinate.
/// The world rebuilds its copy when the data changes.
class TerrainCollider : public Collider
{
public:
    TerrainCollider() = default;
    KV_COMPONENT_CLONE(TerrainCollider)
    ColliderKind GetKind() const override { return ColliderKind::Terrain; }
    std::string TypeName() const override { return "TerrainCollider"; }

    const std::shared_ptr<TerrainData>& GetTerrainData() const { return mData; }
    void SetTerrainData(std::shared_ptr<TerrainData> data);

    Bounds GetLocalBounds() const override;
    /// The grid's box moved to the object's position (terrain ignores rotation and scale).
    Bounds GetBounds() const override;
    HeightfieldView GetHeightfield() const override;
    std::uint64_t GetHeightfieldVersion() const override;
    void CompleteHit(RaycastHit& hit) const override;

private:
    std::shared_ptr<TerrainData> mData;
};

} // namespace korveld::engine
