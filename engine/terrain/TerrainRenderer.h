#pragma once

#include "engine/render/IDrawSource.h"
#include "engine/terrain/TerrainPatches.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Material;
class RenderSystem;
class Terrain;

/// Draws the running terrain tiles for every camera. Each tile becomes TerrainPatches; per camera
/// render, every patch gets the coarsest level whose height error covers at most the pixel error
/// on screen (by its distance from the camera), neighbouring levels are kept at most one apart so
/// edges can be matched without cracks, and only patches in the view volume are drawn, one draw
/// each. Tiles share a layer material: "Nature/Terrain/Diffuse" with "_Splat0".."_Splat3" tiled by
/// metres and "_Control" weighting them (the built-in material, or a copy of the tile's template).
/// Terrain casts no shadow into the sun's shadow map: the shadows of its relief are in its light
/// map, which (when readable on the CPU) is written into the patches' vertex colours, so no pixel
/// of the terrain reads it. Entries are rebuilt when a tile's height data or layers change (the
/// colours when its light map changes), and dropped when the tile stops running.
///
/// A draw source: Install adds it to a render system (the window does so for the game).
class TerrainRenderer final : public IDrawSource
{
public:
    /// On-screen height error a patch may show, pixels, by default.
    static constexpr float DEFAULT_PIXEL_ERROR = 2.0f;

    TerrainRenderer();
    ~TerrainRenderer() override;
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void Install(RenderSystem& system);
    void Uninstall();

    /// Pixels of height error allowed on screen (at least 0.1); larger draws fewer triangles.
    void SetPixelError(float pixels);
    float GetPixelError() const { return mPixelError; }

    void CollectDraws(const CameraView& view, std::vector<DrawCall>& draws) override;

    /// Patches of a running tile after the last collection (nullptr for an unknown tile).
    const TerrainPatches* PatchesOf(const Terrain& terrain) const;
    /// Levels chosen per patch of a tile in the last collection (empty for an unknown tile).
    const std::vector<int>& LevelsOf(const Terrain& terrain) const;
    size_t EntryCount() const { return mEntries.size(); }

private:
    struct Entry
    {
        TerrainPatches patches;
        std::shared_ptr<Material> material;
        std::uint64_t dataChange = UINT64_MAX;
        const void* data = nullptr;
        const void* materialTemplate = nullptr;
        /// The light map written into the vertex colours and its state then.
        const void* lightmap = nullptr;
        std::uint64_t lightmapApply = 0;
        Vector4 lightmapScaleOffset;
        bool lightInColors = false;
        std::vector<int> levels;
    };

    Entry& Refresh(const Terrain& terrain);
    void Rebuild(const Terrain& terrain, Entry& entry);
    void ChooseLevels(const CameraView& view, const Terrain& terrain, Entry& entry) const;

    RenderSystem* mSystem = nullptr;
    float mPixelError = DEFAULT_PIXEL_ERROR;
    std::map<std::uint64_t, Entry> mEntries;
};

} // namespace korveld::engine
