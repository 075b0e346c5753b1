/*
 * Builds geometry shared by tree renderers. BuildCache walks the repository and gets each
 * template's billboard either from a ready mesh through FromMesh or from the template's size
 * through DefaultBillboard, which takes its texture corners from Tile and BillboardUvs. Both ways
 * end in the same fixed layout of 8 vertices and 12 indices, so a user of the cache need not
 * handle varying sizes. Nothing is remembered between calls, and EnsureMeshParts is the one
 * function that alters a scene object.
 */
#include "game/world/TreeMeshTools.h"

#include "engine/core/Log.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/world/TreeRepo.h"

#include <algorithm>
#include <unordered_map>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

TreeMeshTools::AtlasTile TreeMeshTools::Tile(std::int32_t offset, std::int32_t tilesX, std::int32_t tilesY)
{
    // Tilings below one are scene data gone wrong; one tile stands in rather than a division by zero.
    const std::int32_t tx = std::max(1, tilesX);
    const std::int32_t ty = std::max(1, tilesY);
    // Offset 5 in an atlas of 4 by 2 tiles is column 1 of row 1, which gives U = 0.25, V = 0.5,
    // HalfWidth = 0.125 and Height = 0.5. The offset itself is not limited here, so callers must
    // pass one that lies inside the atlas.
    const std::int32_t column = offset % tx;
    const std::int32_t row = offset / tx;
    AtlasTile tile;
    tile.U = static_cast<float>(column) / static_cast<float>(tx);
    tile.V = static_cast<float>(row) / static_cast<float>(ty);
    tile.HalfWidth = 0.5f / static_cast<float>(tx);
    tile.Height = 1.0f / static_cast<float>(ty);
    return tile;
}

std::array<Vector2, TreeMeshTools::BILLBOARD_VERTICES> TreeMeshTools::BillboardUvs(const AtlasTile& t)
{
    const float h = t.HalfWidth;
    // Each quad runs bottom left, bottom right, top left, top right, and DefaultBillboard lists
    // its vertices in the same order; the two must stay matched. With U = 0.25 and h = 0.125 the
    // first quad spans 0.25 to 0.375 and the second 0.375 to 0.5.
    return {Vector2(t.U, t.V),
            Vector2(t.U + h, t.V),
            Vector2(t.U, t.V + t.Height),
            Vector2(t.U + h, t.V + t.Height),
            Vector2(t.U + h, t.V),
            Vector2(t.U + 2.0f * h, t.V),
            Vector2(t.U + h, t.V + t.Height),
            Vector2(t.U + 2.0f * h, t.V + t.Height)};
}

const std::array<int, TreeMeshTools::BILLBOARD_INDICES>& TreeMeshTools::BillboardIndices()
{
    // Each quad is split along the diagonal between its second and third corner; the last six
    // indices are the first six plus 4.
    static const std::array<int, BILLBOARD_INDICES> indices = {0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5};
    return indices;
}

TreeMeshTools::Billboard TreeMeshTools::DefaultBillboard(const Vector3& size, std::int32_t offset, std::int32_t tilesX,
                                                         std::int32_t tilesY)
{
    const float sx = size.x;
    const float sy = size.y;
    const float sz = size.z;
    Billboard b;
    // Both quads stand on y = 0 and are centred on the vertical axis, so a tree's position is the
    // foot of its trunk. Size (4, 6, 2) gives one quad from x = -2 to 2 and one from z = -1 to 1,
    // both 6 high.
    b.Vertices = {Vector3(-sx / 2.0f, 0.0f, 0.0f), Vector3(sx / 2.0f, 0.0f, 0.0f),  Vector3(-sx / 2.0f, sy, 0.0f),
                  Vector3(sx / 2.0f, sy, 0.0f),    Vector3(0.0f, 0.0f, -sz / 2.0f), Vector3(0.0f, 0.0f, sz / 2.0f),
                  Vector3(0.0f, sy, -sz / 2.0f),   Vector3(0.0f, sy, sz / 2.0f)};
    for (int k = 0; k < BILLBOARD_VERTICES; ++k)
    {
        // One normal for all four corners of a quad, so each quad is lit as a flat face.
        b.Normals[static_cast<std::size_t>(k)] = k < 4 ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
    }
    b.Uvs = BillboardUvs(Tile(offset, tilesX, tilesY));
    b.Indices = BillboardIndices();
    return b;
}

std::optional<TreeMeshTools::Billboard> TreeMeshTools::FromMesh(const engine::Mesh& mesh, const std::string& name)
{
    const std::vector<int> indices = mesh.GetTriangles();
    const std::vector<Vector3>& vertices = mesh.GetVertices();
    if (indices.size() != BILLBOARD_INDICES)
    {
        engine::Log::Error("billboard prefab " + name + " wrong index count = " + std::to_string(indices.size()));
    }
    if (vertices.size() != BILLBOARD_VERTICES)
    {
        engine::Log::Error("billboard prefab " + name + " wrong vertex count = " + std::to_string(vertices.size()));
    }
    // Surplus data is only reported above. A shortfall has to end here, because the loops below
    // read exactly 8 vertices and 12 indices.
    if (indices.size() < BILLBOARD_INDICES || vertices.size() < BILLBOARD_VERTICES)
    {
        return std::nullopt;
    }
    const std::vector<Vector3>& normals = mesh.GetNormals();
    const std::vector<Vector2>& uvs = mesh.GetUVs(0);
    Billboard b;
    for (std::size_t k = 0; k < BILLBOARD_VERTICES; ++k)
    {
        b.Vertices[k] = vertices[k];
        // The mesh may carry fewer normals or texture coordinates than vertices, or none; up and
        // zero fill the gaps.
        b.Normals[k] = k < normals.size() ? normals[k] : Vector3::Up();
        b.Uvs[k] = k < uvs.size() ? uvs[k] : Vector2::Zero();
    }
    for (std::size_t k = 0; k < BILLBOARD_INDICES; ++k)
    {
        // Indices past the first 8 vertices would read outside the baked tree; they fold onto corner 0.
        const int index = indices[k];
        b.Indices[k] = index >= 0 && index < BILLBOARD_VERTICES ? index : 0;
    }
    return b;
}

TreeMeshTools::BillboardCache TreeMeshTools::BuildCache(const TreeRepo& repo)
{
    BillboardCache cache;
    cache.reserve(repo.TreeLayers.size());
    for (const TreeRepo::TreeLayer& layer : repo.TreeLayers)
    {
        // Each template adds one entry, even an empty one, so cache[layer][template] can be looked
        // up with the LayerIdx and TemplateIdx stored in a tree.
        std::vector<std::optional<Billboard>>& entries = cache.emplace_back();
        entries.reserve(layer.Templates.size());
        for (const TreeRepo::TreeTemplate& entry : layer.Templates)
        {
            if (entry.BillboardPrefab != nullptr)
            {
                entries.push_back(FromMesh(*entry.BillboardPrefab, entry.BillboardPrefab->GetName()));
            }
            else
            {
                entries.push_back(DefaultBillboard(entry.Size, entry.BillboardOffset, repo.BillboardsTilingX,
                                                   repo.BillboardsTilingY));
            }
        }
    }
    return cache;
}

engine::Matrix4x4 TreeMeshTools::TreeMatrix(const Vector3& position, float rotation, float scale)
{
    // Scale and turn act about the local origin before the move, which keeps the trunk's foot
    // exactly on the position.
    return engine::Matrix4x4::TRS(position, engine::Quaternion::AngleAxis(rotation, Vector3::Up()),
                                  Vector3(scale, scale, scale));
}

TreeMeshTools::MeshParts TreeMeshTools::EnsureMeshParts(engine::GameObject& object)
{
    MeshParts parts;
    parts.Filter = object.GetComponent<engine::MeshFilter>();
    if (parts.Filter == nullptr)
    {
        parts.Filter = object.AddComponent<engine::MeshFilter>();
    }
    parts.Renderer = object.GetComponent<engine::MeshRenderer>();
    if (parts.Renderer == nullptr)
    {
        parts.Renderer = object.AddComponent<engine::MeshRenderer>();
        // Set only on a renderer created here; one that was already on the object keeps its shadow
        // mode.
        parts.Renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    }
    return parts;
}

std::vector<std::shared_ptr<engine::Mesh>> TreeMeshTools::GetSubMeshes(const engine::Mesh& mesh)
{
    std::vector<std::shared_ptr<engine::Mesh>> out;
    const std::vector<Vector3>& vertices = mesh.GetVertices();
    const std::vector<Vector3>& normals = mesh.GetNormals();
    const std::vector<Vector2>& uvs = mesh.GetUVs(0);
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        // Maps a vertex number of the whole mesh to its number in this part. Indices 7, 9, 7
        // become 0, 1, 0, with vertices 7 and 9 copied in that order.
        std::unordered_map<int, int> remap;
        std::vector<Vector3> subVertices;
        std::vector<Vector3> subNormals;
        std::vector<Vector2> subUvs;
        std::vector<int> subIndices;
        const std::vector<int>& indices = mesh.GetIndices(s);
        subIndices.reserve(indices.size());
        for (const int index : indices)
        {
            // The proposed number is the current vertex count, the slot the vertex is about to
            // fill. For a vertex seen before, the entry stays as it is and its first number is
            // reused.
            auto [it, added] = remap.try_emplace(index, static_cast<int>(subVertices.size()));
            if (added)
            {
                const auto i = static_cast<std::size_t>(index);
                // The three lists must grow together to stay aligned. A negative index becomes a
                // huge unsigned value and fails the same tests as one past the end, so it too
                // yields the default values.
                subVertices.push_back(i < vertices.size() ? vertices[i] : Vector3::Zero());
                subNormals.push_back(i < normals.size() ? normals[i] : Vector3::Up());
                subUvs.push_back(i < uvs.size() ? uvs[i] : Vector2::Zero());
            }
            subIndices.push_back(it->second);
        }
        auto part = std::make_shared<engine::Mesh>(mesh.GetName() + " " + std::to_string(s));
        part->SetVertices(std::move(subVertices));
        (void)part->SetNormals(std::move(subNormals));
        (void)part->SetUVs(0, std::move(subUvs));
        (void)part->SetTriangles(std::move(subIndices));
        part->RecalculateBounds();
        // A sub-mesh without indices still adds a mesh, so element s of the result belongs to
        // sub-mesh s.
        out.push_back(std::move(part));
    }
    return out;
}

} // namespace korveld
