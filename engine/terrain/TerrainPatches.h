#pragma once

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Mesh;
class TerrainData;
class Texture2D;

/// The drawn surface of one terrain tile, cut into square patches of PATCH_CELLS height cells that
/// are each drawn at a level of detail: level l keeps every 2^l-th sample (the last row and column
/// always stay, so partial patches at the far edges work too). Level 0 is the full grid with the
/// triangulation height queries and colliders use (diagonal from (x + 1, z) to (x, z + 1)), so
/// what is drawn near the camera is exactly the ground the physics sees.
///
/// Cracks: where a neighbour is drawn one level coarser, the patch's edge vertices that the
/// neighbour lacks are moved onto their even neighbours on that edge, so both sides share the same
/// edge line; callers keep neighbouring levels at most one apart (SelectLevels does).
///
/// All patches live in one mesh: the vertices of patch p start at BaseVertex(p), laid out row by
/// row along z, and sub-mesh 0 holds the index lists of every (shape, level, coarser-edge mask),
/// written in patch-local vertex numbers; a draw picks its list by IndexRange and adds the patch's
/// base vertex. Positions are in the tile's local space; uv0 and uv1 are the normalised tile
/// position (uv1 is placed on the light map by the draw's scale-offset).
class TerrainPatches
{
public:
    /// Height cells along each side of a full patch.
    static constexpr int PATCH_CELLS = 32;
    /// Levels of a full patch: steps 1, 2, 4 ... PATCH_CELLS.
    static constexpr int MAX_LEVELS = 6;

    /// Edges of a patch, as bits of a coarser-neighbour mask.
    enum EEdge : int
    {
        EDGE_LEFT = 1,   ///< towards −x
        EDGE_RIGHT = 2,  ///< towards +x
        EDGE_BOTTOM = 4, ///< towards −z
        EDGE_TOP = 8,    ///< towards +z
    };

    struct Patch
    {
        /// First height cell (column x0, row z0) and the cells covered along x and z.
        int x0 = 0;
        int z0 = 0;
        int cellsX = 0;
        int cellsZ = 0;
        /// Box in the tile's local space (metres).
        Bounds bounds;
        /// Levels this patch has (1..MAX_LEVELS) and, per level, the largest height difference in
        /// metres between a sample and the surface drawn at that level (never falling with level).
        int levels = 1;
        std::array<float, MAX_LEVELS> error{};
        /// Neighbours in the patch grid (-1 at the tile's borders): left, right, bottom, top.
        std::array<int, 4> neighbours{-1, -1, -1, -1};
        int baseVertex = 0;
        int shape = 0;
    };

    /// A slice of sub-mesh 0: first index and index count.
    struct Range
    {
        int start = 0;
        int count = 0;
    };

    /// Builds the patches and their mesh from the height data (the mesh is made on first use and
    /// refilled on later builds).
    void Build(const TerrainData& data);

    const std::vector<Patch>& GetPatches() const { return mPatches; }
    /// Patches along x and z.
    int GetColumns() const { return mColumns; }
    int GetRows() const { return mRows; }
    const std::shared_ptr<Mesh>& GetMesh() const { return mMesh; }
    /// The index list of a patch at level (clamped to its levels) with the edges in coarserEdges
    /// matched to a neighbour one level coarser.
    Range IndexRange(int patch, int level, int coarserEdges) const;

    /// Triangles of a patch at level without stitched edges.
    int TriangleCount(int patch, int level) const;

    /// Writes a light map's texels into the vertex colours: each vertex gets the light map's bilinear sample at its
    /// light-map coordinate (normalised tile position * scale (xy) + offset (zw)), so the terrain's baked light is
    /// drawn without a texture read per pixel. A light map that is not readable on the CPU clears the colours.
    void BakeLightmapIntoColors(const Texture2D* lightmap, const Vector4& scaleOffset);

private:
    /// Index lists of one patch size, per level and mask.
    struct Shape
    {
        int cellsX = 0;
        int cellsZ = 0;
        int levels = 1;
        std::array<std::array<Range, 16>, MAX_LEVELS> ranges{};
    };

    int ShapeOf(int cellsX, int cellsZ, std::vector<int>& indices);
    void MeasureErrors(const TerrainData& data, Patch& patch) const;

    std::vector<Patch> mPatches;
    std::vector<Shape> mShapes;
    int mColumns = 0;
    int mRows = 0;
    std::shared_ptr<Mesh> mMesh;
};

} // namespace korveld::engine
