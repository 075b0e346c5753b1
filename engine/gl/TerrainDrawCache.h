#pragma once

#include "engine/render/RenderTypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace korveld::engine
{

class Material;
class Mesh;
class RenderSystem;
class Terrain;

/// Draws of terrain tiles: a mesh of each tile's height grid (at most MAX_SIDE samples a side,
/// uv0 = normalised tile position, uv1 = the same, placed by the draw's light-map scale-offset)
/// and a layer material ("Nature/Terrain/Diffuse" with "_Splat0".."_Splat3" tiled by metres,
/// and "_Control" weighting them; the built-in material, or a copy of the tile's template).
/// Entries are rebuilt when the height data or the layers change.
class TerrainDrawCache
{
public:
    /// Samples per side of the drawn grid; finer height data is drawn at a stride.
    static constexpr int MAX_SIDE = 257;

    TerrainDrawCache();
    ~TerrainDrawCache();

    /// The draw of one tile (mesh and material stay owned by the cache until the next `QueueAll`
    /// that does not see the tile). Null mesh when the tile has no data.
    DrawCall DrawOf(const Terrain& terrain);

    /// Queues the draws of every running terrain of the loaded scenes for this frame's cameras,
    /// and forgets tiles that are gone.
    void QueueAll(RenderSystem& renderSystem);

    size_t EntryCount() const { return mEntries.size(); }

private:
    struct Entry
    {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        std::uint64_t dataChange = UINT64_MAX;
        const void* data = nullptr;
        const void* materialTemplate = nullptr;
        bool seen = false;
    };

    void Rebuild(const Terrain& terrain, Entry& entry);

    std::map<std::uint64_t, Entry> mEntries;
};

} // namespace korveld::engine
