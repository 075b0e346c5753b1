#pragma once

#include "engine/scene/Component.h"

namespace korveld::engine
{
class Terrain;
}

namespace korveld
{

/// Names the four tiles around the terrain tile on its own object, so tile borders match; when the component
/// starts, the tile is told them. Each may be absent (a border of the area).
class TerrainNeighbors : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TerrainNeighbors)
    std::string TypeName() const override { return "TerrainNeighbors"; }

    /// Scene references, not owned.
    engine::Terrain* left = nullptr;
    engine::Terrain* top = nullptr;
    engine::Terrain* right = nullptr;
    engine::Terrain* bottom = nullptr;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Start() override;
};

} // namespace korveld
