#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
struct Matrix4x4;
class GameObject;
class Mesh;
class MeshFilter;
class MeshRenderer;
} // namespace korveld::engine

namespace korveld
{

class TreeRepo;

/// Mesh work shared by the tree renderers: the two crossed quads of a billboard tree, the per-template billboard
/// cache, tree matrices and the split of a template mesh into one mesh per sub-mesh.
class TreeMeshTools
{
public:
    /// Vertices and indices of one billboard tree.
    static constexpr int BILLBOARD_VERTICES = 8;
    static constexpr int BILLBOARD_INDICES = 12;

    /// One template's billboard: a quad in the x-y plane and one in the z-y plane crossing at the trunk, with the
    /// atlas tile's front view on the first and its side view on the second.
    struct Billboard
    {
        std::array<engine::Vector3, BILLBOARD_VERTICES> Vertices{};
        std::array<engine::Vector3, BILLBOARD_VERTICES> Normals{};
        std::array<engine::Vector2, BILLBOARD_VERTICES> Uvs{};
        std::array<int, BILLBOARD_INDICES> Indices{};
    };

    /// Billboards of a repository by layer and template; an entry is empty for a template left out.
    using BillboardCache = std::vector<std::vector<std::optional<Billboard>>>;

    /// Corner coordinates of an atlas tile: column = offset mod tilesX, row = offset div tilesX (rows from the
    /// bottom); U, V the tile's lower left corner, HalfWidth half a tile across, Height one tile up.
    struct AtlasTile
    {
        float U = 0.0f;
        float V = 0.0f;
        float HalfWidth = 0.5f;
        float Height = 1.0f;
    };
    static AtlasTile Tile(std::int32_t offset, std::int32_t tilesX, std::int32_t tilesY);
    /// The texture coordinates of the eight billboard corners on a tile: front view in the left half, side view
    /// in the right half.
    static std::array<engine::Vector2, BILLBOARD_VERTICES> BillboardUvs(const AtlasTile& tile);
    /// The index order of the two quads: 0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5.
    static const std::array<int, BILLBOARD_INDICES>& BillboardIndices();

    /// The billboard built from a template's size (sx, sy, sz) and atlas tile.
    static Billboard DefaultBillboard(const engine::Vector3& size, std::int32_t offset, std::int32_t tilesX,
                                      std::int32_t tilesY);
    /// A ready-made billboard mesh: its first 8 vertices and 12 indices; a count other than that is logged with
    /// `name`, and a mesh with fewer gives nothing.
    static std::optional<Billboard> FromMesh(const engine::Mesh& mesh, const std::string& name);
    /// Every template's billboard, layer by layer.
    static BillboardCache BuildCache(const TreeRepo& repo);

    /// Translation to `position` × rotation by `rotation` degrees about the vertical × uniform `scale`.
    static engine::Matrix4x4 TreeMatrix(const engine::Vector3& position, float rotation, float scale);
    /// The mesh filter and mesh renderer of `object`, added when missing (a new renderer casts no shadows: the
    /// sprite and billboard meshes of trees would throw square ones).
    struct MeshParts
    {
        engine::MeshFilter* Filter = nullptr;
        engine::MeshRenderer* Renderer = nullptr;
    };
    static MeshParts EnsureMeshParts(engine::GameObject& object);

    /// One new mesh per sub-mesh holding only the vertices that sub-mesh uses, in the order its indices first
    /// name them, with positions, normals and first texture coordinates.
    static std::vector<std::shared_ptr<engine::Mesh>> GetSubMeshes(const engine::Mesh& mesh);
};

} // namespace korveld
