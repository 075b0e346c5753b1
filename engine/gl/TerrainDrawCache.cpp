/*
 * Turns terrain tiles into draw calls, keeping one mesh and material per terrain instance id.
 * QueueAll clears every entry's seen flag, lets DrawOf set it again for each enabled terrain,
 * queues the resulting draws and then erases the entries left unmarked. DrawOf compares the data
 * pointer, change count and template pointer stored in the entry with the terrain's present ones
 * and calls Rebuild when one differs. The draw calls hold raw pointers to objects the cache owns.
 */
#include "engine/gl/TerrainDrawCache.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"

#include <algorithm>

namespace korveld::engine
{
namespace
{

/// Without per-layer weights the first layer covers the whole tile.
std::shared_ptr<Texture2D> FirstLayerControl()
{
    // Built once on first use and shared by the materials that need it. Red carries the first
    // layer's weight, so the other three get none.
    static std::shared_ptr<Texture2D> control = []
    {
        auto texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false, true);
        texture->SetPixel(0, 0, Color(1.0f, 0.0f, 0.0f, 0.0f));
        texture->Apply();
        return texture;
    }();
    return control;
}

} // namespace

TerrainDrawCache::TerrainDrawCache() = default;
TerrainDrawCache::~TerrainDrawCache() = default;

void TerrainDrawCache::Rebuild(const Terrain& terrain, Entry& entry)
{
    const TerrainData& data = *terrain.GetTerrainData();
    // At least 2 samples, so the divisions by resolution - 1 below cannot divide by zero.
    const int resolution = std::max(data.GetHeightmapResolution(), 2);
    // The smallest stride that fits the grid into MAX_SIDE samples. Resolution 257 gives 255 / 256
    // + 1 = 1, and 513 gives 511 / 256 + 1 = 2, which is 257 samples a side again. Resolution 258
    // also needs stride 2 and ends up with 130 samples, the last one clamped from 258 to 257.
    const int step = std::max(1, (resolution - 2) / (MAX_SIDE - 1) + 1);
    // The last row and column always sit on the far edge, even when the stride does not divide evenly.
    const int side = (resolution - 1 + step - 1) / step + 1;
    const Vector3 size = data.GetSize();

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    vertices.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int zi = 0; zi < side; ++zi)
    {
        const int z = std::min(zi * step, resolution - 1);
        const float v = static_cast<float>(z) / static_cast<float>(resolution - 1);
        for (int xi = 0; xi < side; ++xi)
        {
            const int x = std::min(xi * step, resolution - 1);
            const float u = static_cast<float>(x) / static_cast<float>(resolution - 1);
            vertices.push_back({u * size.x, data.GetHeight(x, z) * size.y, v * size.z});
            // Taken from the terrain data at the sample's position, not computed from the thinned
            // triangles.
            normals.push_back(data.GetInterpolatedNormal(u, v));
            uvs.push_back({u, v});
        }
    }
    // Two triangles per cell with the diagonal from (x + 1, z) to (x, z + 1), as height queries see it.
    std::vector<int> triangles;
    triangles.reserve(static_cast<size_t>(side - 1) * static_cast<size_t>(side - 1) * 6);
    for (int z = 0; z + 1 < side; ++z)
    {
        for (int x = 0; x + 1 < side; ++x)
        {
            const int a = z * side + x;
            const int b = a + 1;
            const int c = a + side;
            const int d = c + 1;
            // Both triangles wind the same way. In a grid 3 samples wide, the cell at x = 1, z = 0
            // has a = 1, b = 2, c = 4, d = 5 and yields 1, 4, 2 and 2, 4, 5.
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    if (!entry.mesh)
    {
        entry.mesh = std::make_shared<Mesh>("terrain");
    }
    entry.mesh->SetVertices(std::move(vertices));
    (void)entry.mesh->SetNormals(std::move(normals));
    (void)entry.mesh->SetUVs(0, uvs);
    (void)entry.mesh->SetUVs(1, std::move(uvs));
    (void)entry.mesh->SetTriangles(std::move(triangles));

    const auto& materialTemplate = terrain.GetMaterialTemplate();
    if (terrain.GetMaterialType() == TerrainMaterialType::Custom && materialTemplate)
    {
        // The layer textures below are written into this copy, so the template other tiles may use
        // is not the one being changed.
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
        // Zero, negative or tiny tile sizes fall back to 1, as the size is a divisor below. A size
        // of 4 with offset 2 gives scale 0.25 and offset 0.5.
        const float tileX = layer.tileSize.x > 1e-3f ? layer.tileSize.x : 1.0f;
        const float tileZ = layer.tileSize.y > 1e-3f ? layer.tileSize.y : 1.0f;
        entry.material->SetTexture(name, layer.diffuseTexture);
        entry.material->SetTextureScale(name, {1.0f / tileX, 1.0f / tileZ});
        entry.material->SetTextureOffset(name, {layer.tileOffset.x / tileX, layer.tileOffset.y / tileZ});
    }
    // A control texture that came with the template wins; the fallback only fills a gap.
    if (!layers.empty() && !entry.material->GetTexture("_Control"))
    {
        entry.material->SetTexture("_Control", FirstLayerControl());
    }
    // Stored for comparison in DrawOf and never dereferenced. A new entry holds a null data
    // pointer, so its first DrawOf always rebuilds.
    entry.data = &data;
    entry.dataChange = data.GetChangeCount();
    entry.materialTemplate = materialTemplate.get();
}

DrawCall TerrainDrawCache::DrawOf(const Terrain& terrain)
{
    DrawCall draw;
    if (!terrain.GetTerrainData())
    {
        // Returns before touching the map, so a tile that lost its data is not marked seen and
        // QueueAll drops its old entry.
        return draw;
    }
    Entry& entry = mEntries[terrain.GetInstanceId()];
    entry.seen = true;
    if (entry.data != terrain.GetTerrainData().get() ||
        entry.dataChange != terrain.GetTerrainData()->GetChangeCount() ||
        entry.materialTemplate != terrain.GetMaterialTemplate().get())
    {
        Rebuild(terrain, entry);
    }
    draw.mesh = entry.mesh.get();
    draw.material = entry.material.get();
    // Translation only: the vertices are already scaled by the terrain's size, and no rotation is
    // applied.
    draw.localToWorld = Matrix4x4::Translate(terrain.GetPosition());
    draw.layer = terrain.GetGameObject() ? terrain.GetGameObject()->GetLayer() : 0;
    draw.lightmapIndex = terrain.GetLightmapIndex();
    draw.lightmapScaleOffset = terrain.GetLightmapScaleOffset();
    draw.rendererId = terrain.GetInstanceId();
    return draw;
}

void TerrainDrawCache::QueueAll(RenderSystem& renderSystem)
{
    for (auto& [id, entry] : mEntries)
    {
        entry.seen = false;
    }
    for (Terrain* terrain : FindAll<Terrain>())
    {
        if (!terrain->IsActiveAndEnabled())
        {
            // A disabled terrain stays unmarked, so its entry is erased below and built afresh
            // when it is enabled again.
            continue;
        }
        DrawCall draw = DrawOf(*terrain);
        if (draw.mesh)
        {
            renderSystem.QueueDraw(std::move(draw), nullptr);
        }
    }
    std::erase_if(mEntries, [](const auto& item) { return !item.second.seen; });
}

} // namespace korveld::engine
