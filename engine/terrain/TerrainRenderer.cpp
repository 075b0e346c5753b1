/*
 * Turns the running terrain tiles into draw calls, one camera at a time. CollectDraws drives the
 * work: it drops the entries of stopped tiles, refreshes what is cached for a tile, picks a level
 * for each patch and then emits a draw for each patch that passes the view and occlusion tests.
 * The cache is keyed by the terrain's instance id and shared by all cameras, so a tile's levels
 * are overwritten whenever it is collected again. PatchesOf and LevelsOf read that state without
 * refreshing it.
 */
#include "engine/terrain/TerrainRenderer.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "engine/terrain/TerrainOcclusion.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

/// Without per-layer weights the first layer covers the whole tile.
std::shared_ptr<Texture2D> FirstLayerControl()
{
    // Built on the first call, then shared by every material that needs it; one texel is enough
    // because the weights are the same over the whole tile.
    static std::shared_ptr<Texture2D> control = []
    {
        auto texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false, true);
        texture->SetPixel(0, 0, Color(1.0f, 0.0f, 0.0f, 0.0f));
        texture->Apply();
        return texture;
    }();
    return control;
}

/// Distance from a point to a box (0 inside).
float DistanceToBox(const Vector3& point, const Bounds& box)
{
    // Per axis, what exceeds the half size is the gap: 10 m from the centre with an extent of 4
    // leaves 6, while 3 m leaves 0.
    const Vector3 d = point - box.center;
    const float x = std::max(std::fabs(d.x) - box.extents.x, 0.0f);
    const float y = std::max(std::fabs(d.y) - box.extents.y, 0.0f);
    const float z = std::max(std::fabs(d.z) - box.extents.z, 0.0f);
    return std::sqrt(x * x + y * y + z * z);
}

// LevelsOf returns a reference, so an unknown tile needs an empty list that outlives the call.
const std::vector<int> NO_LEVELS;

} // namespace

TerrainRenderer::TerrainRenderer() = default;

TerrainRenderer::~TerrainRenderer()
{
    // The system was handed this object by reference, so it must be withdrawn before the object
    // goes. A system that is still installed must therefore outlive the renderer.
    Uninstall();
}

void TerrainRenderer::Install(RenderSystem& system)
{
    // Leaving the former system first keeps the renderer registered at most once, even when the
    // same system is passed again.
    Uninstall();
    mSystem = &system;
    system.AddDrawSource(*this);
}

void TerrainRenderer::Uninstall()
{
    if (mSystem != nullptr)
    {
        mSystem->RemoveDrawSource(*this);
        mSystem = nullptr;
    }
}

void TerrainRenderer::SetPixelError(float pixels)
{
    // A NaN would pass through std::max and fail every comparison in ChooseLevels, holding all
    // patches at level 0; infinities also return to the default.
    mPixelError = std::isfinite(pixels) ? std::max(pixels, 0.1f) : DEFAULT_PIXEL_ERROR;
}

// The tile must have terrain data; CollectDraws checks this before the call chain starts.
void TerrainRenderer::Rebuild(const Terrain& terrain, Entry& entry)
{
    const TerrainData& data = *terrain.GetTerrainData();
    entry.patches.Build(data);

    const auto& materialTemplate = terrain.GetMaterialTemplate();
    if (terrain.GetMaterialType() == TerrainMaterialType::Custom && materialTemplate)
    {
        // Copied because the layer textures are set on it below, and these must not reach the
        // template or other tiles using it.
        entry.material = std::make_shared<Material>(*materialTemplate);
    }
    else
    {
        entry.material = std::make_shared<Material>("Nature/Terrain/Diffuse");
    }
    const auto& layers = data.GetTerrainLayers();
    for (size_t i = 0; i < layers.size() && i < 4; ++i)
    {
        const std::string name = "_Splat" + std::to_string(i);
        const TerrainLayer& layer = layers[i];
        // Tile sizes of a millimetre or less, zero included, count as 1 so the divisions below
        // stay finite.
        const float tileX = layer.tileSize.x > 1e-3f ? layer.tileSize.x : 1.0f;
        const float tileZ = layer.tileSize.y > 1e-3f ? layer.tileSize.y : 1.0f;
        entry.material->SetTexture(name, layer.diffuseTexture);
        // The scale is repeats per metre: a tile size of 4 gives 0.25, and an offset of 1 m then
        // shifts the texture by 0.25 of a repeat.
        entry.material->SetTextureScale(name, {1.0f / tileX, 1.0f / tileZ});
        entry.material->SetTextureOffset(name, {layer.tileOffset.x / tileX, layer.tileOffset.y / tileZ});
    }
    // A control texture the material already has is kept.
    if (!layers.empty() && !entry.material->GetTexture("_Control"))
    {
        entry.material->SetTexture("_Control", FirstLayerControl());
    }
    // The key Refresh compares. The addresses serve only for comparison, and they are stored last,
    // so a build that throws is tried again.
    entry.data = &data;
    entry.dataChange = data.GetChangeCount();
    entry.materialTemplate = materialTemplate.get();
}

TerrainRenderer::Entry& TerrainRenderer::Refresh(const Terrain& terrain)
{
    // A tile seen for the first time gets an empty entry here; its null data pointer differs from
    // the tile's, which forces the first build.
    Entry& entry = mEntries[terrain.GetInstanceId()];
    const auto& data = terrain.GetTerrainData();
    bool rebuilt = false;
    if (entry.data != data.get() || entry.dataChange != data->GetChangeCount() ||
        entry.materialTemplate != terrain.GetMaterialTemplate().get())
    {
        Rebuild(terrain, entry);
        rebuilt = true;
    }
    const std::vector<std::shared_ptr<Texture2D>>& lightmaps = RenderSettings::Get().lightmaps;
    const int index = terrain.GetLightmapIndex();
    const Texture2D* lightmap =
        index >= 0 && index < static_cast<int>(lightmaps.size()) ? lightmaps[static_cast<size_t>(index)].get() : nullptr;
    // The apply count reveals new texels in the same texture object, which the pointer comparison
    // alone would miss.
    const std::uint64_t apply = lightmap != nullptr ? lightmap->GetApplyCount() : 0;
    // A rebuild refills the mesh, so the colours must be written again even when the light map is
    // unchanged.
    if (rebuilt || entry.lightmap != lightmap || entry.lightmapApply != apply ||
        entry.lightmapScaleOffset != terrain.GetLightmapScaleOffset())
    {
        entry.patches.BakeLightmapIntoColors(lightmap, terrain.GetLightmapScaleOffset());
        entry.lightmap = lightmap;
        entry.lightmapApply = apply;
        entry.lightmapScaleOffset = terrain.GetLightmapScaleOffset();
        entry.lightInColors = lightmap != nullptr && lightmap->IsReadable();
    }
    return entry;
}

void TerrainRenderer::ChooseLevels(const CameraView& view, const Terrain& terrain, Entry& entry) const
{
    const std::vector<TerrainPatches::Patch>& patches = entry.patches.GetPatches();
    const Vector3 position = terrain.GetPosition();
    entry.levels.assign(patches.size(), 0);
    for (size_t i = 0; i < patches.size(); ++i)
    {
        const TerrainPatches::Patch& patch = patches[i];
        // Patch bounds are local to the tile, and tiles are only translated, so moving the centre
        // is enough.
        const Bounds box(patch.bounds.center + position, patch.bounds.Size());
        const float pixelsPerMetre = view.PixelsPerMetre(DistanceToBox(view.position, box));
        int level = 0;
        // Errors never fall with level, so the first one too large ends the search. With errors of
        // 0, 0.1, 0.3 and 0.9 m at 5 pixels per metre and a limit of 2, levels 1 and 2 show 0.5
        // and 1.5 pixels, level 3 shows 4.5, and level 2 is chosen.
        while (level + 1 < patch.levels && patch.error[static_cast<size_t>(level + 1)] * pixelsPerMetre <= mPixelError)
        {
            ++level;
        }
        entry.levels[i] = level;
    }
    // Neighbours at most one level apart: a level only ever falls, so this settles within a few passes.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t i = 0; i < patches.size(); ++i)
        {
            for (int neighbour : patches[i].neighbours)
            {
                // The coarser side gives way, so the pixel error still holds. In a row, levels 0,
                // 5, 5, 5 become 0, 1, 2, 3.
                if (neighbour >= 0 && entry.levels[i] > entry.levels[static_cast<size_t>(neighbour)] + 1)
                {
                    entry.levels[i] = entry.levels[static_cast<size_t>(neighbour)] + 1;
                    changed = true;
                }
            }
        }
    }
}

void TerrainRenderer::CollectDraws(const CameraView& view, std::vector<DrawCall>& draws)
{
    const auto& active = Terrain::GetActiveTerrains();
    std::erase_if(mEntries, [&active](const auto& entry) { return active.count(entry.first) == 0; });
    for (const auto& [id, terrain] : active)
    {
        const GameObject* object = terrain->GetGameObject();
        const int layer = object != nullptr ? object->GetLayer() : 0;
        // The range test comes before the shift, which is undefined for a layer outside 0 to 31.
        if (!terrain->GetTerrainData() || layer < 0 || layer >= 32 ||
            (static_cast<unsigned>(view.cullingMask) & (1u << static_cast<unsigned>(layer))) == 0)
        {
            continue;
        }
        Entry& entry = Refresh(*terrain);
        // Levels are chosen for culled patches too, since a drawn patch compares itself with
        // neighbours that may not be drawn.
        ChooseLevels(view, *terrain, entry);
        const Vector3 position = terrain->GetPosition();
        const Matrix4x4 placement = Matrix4x4::Translate(position);
        const std::vector<TerrainPatches::Patch>& patches = entry.patches.GetPatches();
        for (size_t i = 0; i < patches.size(); ++i)
        {
            const TerrainPatches::Patch& patch = patches[i];
            const Bounds box(patch.bounds.center + position, patch.bounds.Size());
            // A patch the ground before it hides leaves no gap: its edges are hidden with it, and its neighbours
            // still meet the level it was given.
            if (!GeometryUtility::TestPlanesAABB(view.planes, box) || TerrainOcclusion::Get().Hides(view, box))
            {
                continue;
            }
            const int level = entry.levels[i];
            int coarser = 0;
            // Same order as Patch::neighbours, so one index serves both arrays.
            const int bits[4] = {TerrainPatches::EDGE_LEFT, TerrainPatches::EDGE_RIGHT, TerrainPatches::EDGE_BOTTOM,
                                 TerrainPatches::EDGE_TOP};
            for (int edge = 0; edge < 4; ++edge)
            {
                const int neighbour = patch.neighbours[static_cast<size_t>(edge)];
                // With coarser neighbours on the left and top, the mask is 1 | 8 = 9.
                if (neighbour >= 0 && entry.levels[static_cast<size_t>(neighbour)] > level)
                {
                    coarser |= bits[edge];
                }
            }
            const TerrainPatches::Range range = entry.patches.IndexRange(static_cast<int>(i), level, coarser);
            DrawCall draw;
            // The draw holds plain pointers while the entry owns the mesh and material, so the
            // draws must be used before the entry is rebuilt or dropped.
            draw.mesh = entry.patches.GetMesh().get();
            draw.material = entry.material.get();
            draw.localToWorld = placement;
            draw.layer = layer;
            draw.lightmapIndex = terrain->GetLightmapIndex();
            draw.lightmapScaleOffset = terrain->GetLightmapScaleOffset();
            draw.lightmapInVertexColors = entry.lightInColors;
            draw.shadowCasting = ShadowCastingMode::Off;
            draw.receiveShadows = true;
            draw.rendererId = terrain->GetInstanceId();
            draw.indexStart = range.start;
            draw.indexCount = range.count;
            draw.baseVertex = patch.baseVertex;
            draw.worldBounds = box;
            draw.hasWorldBounds = true;
            draws.push_back(draw);
        }
    }
}

// The pointer leads into the cached entry and ends with it, once a collection finds the tile no
// longer running.
const TerrainPatches* TerrainRenderer::PatchesOf(const Terrain& terrain) const
{
    const auto it = mEntries.find(terrain.GetInstanceId());
    return it != mEntries.end() ? &it->second.patches : nullptr;
}

const std::vector<int>& TerrainRenderer::LevelsOf(const Terrain& terrain) const
{
    const auto it = mEntries.find(terrain.GetInstanceId());
    return it != mEntries.end() ? it->second.levels : NO_LEVELS;
}

} // namespace korveld::engine
