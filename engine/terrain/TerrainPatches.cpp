/*
 * Cuts the height grid into square patches, smaller at the far sides if the cells do not divide
 * evenly, and puts them all into one mesh. Triangle lists use patch-local vertex numbers, so
 * patches with equal cell counts share them and differ only in their base vertex. For every level
 * of detail and every combination of coarser neighbours there is a ready index range, so choosing
 * a level needs no new geometry. Build must run first: the index lookup reads its patches and
 * shapes, and the light map colours are sampled at the UVs it stored.
 */
#include "engine/terrain/TerrainPatches.h"

#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

/// Levels of a side of `cells` cells: until one cell spans it.
int LevelsOf(int cells)
{
    // Five cells give 4 levels with steps 1, 2, 4 and 8, provided MAX_LEVELS allows it. The cap
    // also keeps level numbers inside the per-level arrays.
    int levels = 1;
    while ((1 << (levels - 1)) < cells && levels < TerrainPatches::MAX_LEVELS)
    {
        ++levels;
    }
    return levels;
}

/// Sample positions along a side of `cells` cells at a step: the multiples of step below cells, then cells.
std::vector<int> Grid(int cells, int step)
{
    std::vector<int> grid;
    for (int p = 0; p < cells; p += step)
    {
        grid.push_back(p);
    }
    // The end is added whatever the step, so a patch spans its full side at every level. Five
    // cells at step 2 give 0, 2, 4, 5, with a shorter last cell.
    grid.push_back(cells);
    return grid;
}

/// Grid index k of a side with n cells moved onto the side of a neighbour one level coarser:
/// its odd positions (never the last) move onto the even one before them.
int Snap(int k, int n)
{
    // With positions 0, 2, 4, 5 (n = 3), index 1 moves to 0 while index 3 stays, leaving 0, 4, 5,
    // which is exactly the grid at step 4. Moving the last one would pull the patch's corner away
    // and open a gap.
    return (k % 2 == 1 && k < n) ? k - 1 : k;
}

} // namespace

// Returns the number of the shape with these cell counts, appending its triangles to indices if it
// is new. A linear search is enough, since one build meets at most four shapes: full, short in x,
// short in z, and short in both.
int TerrainPatches::ShapeOf(int cellsX, int cellsZ, std::vector<int>& indices)
{
    for (size_t i = 0; i < mShapes.size(); ++i)
    {
        if (mShapes[i].cellsX == cellsX && mShapes[i].cellsZ == cellsZ)
        {
            return static_cast<int>(i);
        }
    }
    Shape shape;
    shape.cellsX = cellsX;
    shape.cellsZ = cellsZ;
    // The longer side decides; once the shorter side is down to a single cell, Grid keeps
    // returning just its two ends.
    shape.levels = std::max(LevelsOf(cellsX), LevelsOf(cellsZ));
    // Must match the vertex order in Build: x runs fastest, with cellsX + 1 vertices per row.
    const int rowLength = cellsX + 1;
    for (int level = 0; level < shape.levels; ++level)
    {
        const std::vector<int> xs = Grid(cellsX, 1 << level);
        const std::vector<int> zs = Grid(cellsZ, 1 << level);
        const int n = static_cast<int>(xs.size()) - 1;
        const int m = static_cast<int>(zs.size()) - 1;
        for (int mask = 0; mask < 16; ++mask)
        {
            // Patch-local vertex number of grid point (i, j) after moving it onto coarser edges.
            auto vertex = [&](int i, int j)
            {
                // Bottom and top edges run along x, so only i slides there; left and right edges
                // slide j. Corners have index 0 or the last one, which Snap leaves alone, so two
                // coarser sides never disagree about a shared corner.
                int si = i;
                int sj = j;
                if (((mask & EDGE_BOTTOM) != 0 && j == 0) || ((mask & EDGE_TOP) != 0 && j == m))
                {
                    si = Snap(si, n);
                }
                if (((mask & EDGE_LEFT) != 0 && i == 0) || ((mask & EDGE_RIGHT) != 0 && i == n))
                {
                    sj = Snap(sj, m);
                }
                return zs[static_cast<size_t>(sj)] * rowLength + xs[static_cast<size_t>(si)];
            };
            auto triangle = [&](int a, int b, int c)
            {
                // Moved edge vertices fold some triangles onto a line; those are left out.
                if (a != b && b != c && a != c)
                {
                    indices.insert(indices.end(), {a, b, c});
                }
            };
            Range& range = shape.ranges[static_cast<size_t>(level)][static_cast<size_t>(mask)];
            range.start = static_cast<int>(indices.size());
            for (int j = 0; j < m; ++j)
            {
                for (int i = 0; i < n; ++i)
                {
                    // Diagonal from (x + 1, z) to (x, z + 1), as height queries and colliders see it.
                    const int a = vertex(i, j);
                    const int b = vertex(i + 1, j);
                    const int c = vertex(i, j + 1);
                    const int d = vertex(i + 1, j + 1);
                    // Both triangles are wound the same way, with (c - a) x (b - a) pointing up.
                    triangle(a, c, b);
                    triangle(b, c, d);
                }
            }
            range.count = static_cast<int>(indices.size()) - range.start;
        }
    }
    mShapes.push_back(shape);
    return static_cast<int>(mShapes.size()) - 1;
}

// Finds, per level, the largest vertical distance in metres between the samples and the triangles
// drawn at that level. It measures the plain grid, without edges moved onto coarser neighbours.
// Level 0 is skipped because it draws every sample, so its error is 0.
void TerrainPatches::MeasureErrors(const TerrainData& data, Patch& patch) const
{
    const float height = data.GetSize().y;
    auto h = [&](int x, int z) { return data.GetHeight(patch.x0 + x, patch.z0 + z) * height; };
    float previous = 0.0f;
    for (int level = 0; level < patch.levels; ++level)
    {
        const std::vector<int> xs = Grid(patch.cellsX, 1 << level);
        const std::vector<int> zs = Grid(patch.cellsZ, 1 << level);
        float worst = 0.0f;
        for (size_t j = 0; level > 0 && j + 1 < zs.size(); ++j)
        {
            for (size_t i = 0; i + 1 < xs.size(); ++i)
            {
                const float ha = h(xs[i], zs[j]);
                const float hb = h(xs[i + 1], zs[j]);
                const float hc = h(xs[i], zs[j + 1]);
                const float hd = h(xs[i + 1], zs[j + 1]);
                const float w = static_cast<float>(xs[i + 1] - xs[i]);
                const float d = static_cast<float>(zs[j + 1] - zs[j]);
                for (int z = zs[j]; z <= zs[j + 1]; ++z)
                {
                    for (int x = xs[i]; x <= xs[i + 1]; ++x)
                    {
                        const float fx = static_cast<float>(x - xs[i]) / w;
                        const float fz = static_cast<float>(z - zs[j]) / d;
                        // Picks the triangle by the side of the diagonal. For heights a = 0, b =
                        // 4, c = 2, d = 10, the cell's middle gives 0 + 2 + 1 = 3, the mean of b
                        // and c; at (0.75, 0.75) the other triangle gives 10 - 2 - 1.5 = 6.5.
                        const float drawn = fx + fz <= 1.0f ? ha + (hb - ha) * fx + (hc - ha) * fz
                                                            : hd + (hc - hd) * (1.0f - fx) + (hb - hd) * (1.0f - fz);
                        worst = std::max(worst, std::fabs(drawn - h(x, z)));
                    }
                }
            }
        }
        // A running maximum, so the error never falls as levels get coarser: gaps of 0, 3 and 2
        // are stored as 0, 3 and 3.
        previous = std::max(previous, worst);
        patch.error[static_cast<size_t>(level)] = previous;
    }
    // Levels this patch does not have repeat its coarsest error, so every slot holds a usable
    // value.
    for (int level = patch.levels; level < MAX_LEVELS; ++level)
    {
        patch.error[static_cast<size_t>(level)] = previous;
    }
}

void TerrainPatches::Build(const TerrainData& data)
{
    mPatches.clear();
    // Shapes must go along with the patches, because their ranges point into an index list that is
    // started afresh below.
    mShapes.clear();
    const int resolution = std::max(data.GetHeightmapResolution(), 2);
    const int cells = resolution - 1;
    // Rounds up: one cell more than two full patches gives three columns, the last one cell wide.
    mColumns = (cells + PATCH_CELLS - 1) / PATCH_CELLS;
    mRows = mColumns;
    const Vector3 size = data.GetSize();
    const float last = static_cast<float>(resolution - 1);

    std::vector<int> indices;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    for (int row = 0; row < mRows; ++row)
    {
        for (int column = 0; column < mColumns; ++column)
        {
            Patch patch;
            patch.x0 = column * PATCH_CELLS;
            patch.z0 = row * PATCH_CELLS;
            patch.cellsX = std::min(PATCH_CELLS, cells - patch.x0);
            patch.cellsZ = std::min(PATCH_CELLS, cells - patch.z0);
            patch.shape = ShapeOf(patch.cellsX, patch.cellsZ, indices);
            patch.levels = mShapes[static_cast<size_t>(patch.shape)].levels;
            // Taken before this patch's vertices are added. Border samples are stored again in
            // each patch that touches them, which is what lets the indices stay patch-local.
            patch.baseVertex = static_cast<int>(vertices.size());
            // Order is left, right, previous row, next row; -1 marks the tile's border.
            patch.neighbours = {
                column > 0 ? row * mColumns + column - 1 : -1, column + 1 < mColumns ? row * mColumns + column + 1 : -1,
                row > 0 ? (row - 1) * mColumns + column : -1, row + 1 < mRows ? (row + 1) * mColumns + column : -1};
            float low = size.y;
            float high = 0.0f;
            for (int z = 0; z <= patch.cellsZ; ++z)
            {
                for (int x = 0; x <= patch.cellsX; ++x)
                {
                    const int gx = patch.x0 + x;
                    const int gz = patch.z0 + z;
                    const float u = static_cast<float>(gx) / last;
                    const float v = static_cast<float>(gz) / last;
                    const float y = data.GetHeight(gx, gz) * size.y;
                    low = std::min(low, y);
                    high = std::max(high, y);
                    vertices.push_back({u * size.x, y, v * size.z});
                    normals.push_back(data.GetInterpolatedNormal(u, v));
                    uvs.push_back({u, v});
                }
            }
            const Vector3 min(static_cast<float>(patch.x0) / last * size.x, low,
                              static_cast<float>(patch.z0) / last * size.z);
            const Vector3 max(static_cast<float>(patch.x0 + patch.cellsX) / last * size.x, high,
                              static_cast<float>(patch.z0 + patch.cellsZ) / last * size.z);
            patch.bounds = Bounds::FromMinMax(min, max);
            // Relies on the patch's origin, cell counts and levels being set, and has to precede
            // the copy into mPatches.
            MeasureErrors(data, patch);
            mPatches.push_back(patch);
        }
    }
    // The mesh object is created once and refilled by later builds, so a pointer to it stays
    // current.
    if (!mMesh)
    {
        mMesh = std::make_shared<Mesh>("terrain patches");
    }
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetNormals(std::move(normals));
    (void)mMesh->SetUVs(0, uvs);
    (void)mMesh->SetUVs(1, std::move(uvs));
    (void)mMesh->SetTriangles(std::move(indices));
}

void TerrainPatches::BakeLightmapIntoColors(const Texture2D* lightmap, const Vector4& scaleOffset)
{
    if (!mMesh)
    {
        return;
    }
    // Without a readable light map the colours are emptied, so those of an earlier bake do not
    // linger.
    if (lightmap == nullptr || !lightmap->IsReadable())
    {
        (void)mMesh->SetColors({});
        return;
    }
    const std::vector<Vector2>& uvs = mMesh->GetUVs(0);
    std::vector<Color> colors;
    colors.reserve(uvs.size());
    for (const Vector2& uv : uvs)
    {
        // With scale (0.5, 0.5) and offset (0.25, 0), the tile's middle (0.5, 0.5) reads the light
        // map at (0.5, 0.25).
        colors.push_back(lightmap->GetPixelBilinear(uv.x * scaleOffset.x + scaleOffset.z,
                                                    uv.y * scaleOffset.y + scaleOffset.w));
    }
    (void)mMesh->SetColors(std::move(colors));
}

TerrainPatches::Range TerrainPatches::IndexRange(int patch, int level, int coarserEdges) const
{
    if (patch < 0 || patch >= static_cast<int>(mPatches.size()))
    {
        return {};
    }
    const Patch& p = mPatches[static_cast<size_t>(patch)];
    const Shape& shape = mShapes[static_cast<size_t>(p.shape)];
    // A level too coarse for this shape falls back to its coarsest, since ranges beyond that were
    // not filled.
    const int l = std::clamp(level, 0, shape.levels - 1);
    return shape.ranges[static_cast<size_t>(l)][static_cast<size_t>(coarserEdges & 15)];
}

int TerrainPatches::TriangleCount(int patch, int level) const
{
    // Counted with no coarser neighbours; moved edges drop triangles, so a drawn patch can have
    // fewer.
    return IndexRange(patch, level, 0).count / 3;
}

} // namespace korveld::engine
