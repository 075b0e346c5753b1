/*
 * Passes four neighbour references to the terrain tile on the same object at start, or logs an
 * error and stops when that object has no tile. Cloning remaps all four, so a copied area links
 * its own tiles.
 */
#include "game/world/area/TerrainNeighbors.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/terrain/Terrain.h"

namespace korveld
{

void TerrainNeighbors::Start()
{
    engine::Terrain* tile = GetGameObject()->GetComponent<engine::Terrain>();
    if (tile == nullptr)
    {
        engine::Log::Error("TerrainNeighbors on " + GetGameObject()->GetName() + " has no terrain tile beside it");
        return;
    }
    tile->SetNeighbors(left, top, right, bottom);
}

void TerrainNeighbors::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(left);
    context.Remap(top);
    context.Remap(right);
    context.Remap(bottom);
}

} // namespace korveld
