/*
 * Builds patch meshes from small height tiles and checks their geometry triangle by triangle.
 * Bumpy makes the tile, Build cuts it into patches, and Triangles turns the index slice for a
 * patch, level and edge mask back into corner positions. DrawnHeight then samples that surface for
 * comparison with the physics height, while EdgeSegments lists what lies on a border line so that
 * two neighbours can be compared. The remaining tests sum areas, count triangles and read the
 * stored level errors. Build has to run before a patch, range or mesh is read.
 */
#include "engine/terrain/TerrainPatches.h"

#include "engine/physics/RayGeometry.h"
#include "engine/render/Mesh.h"
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>

namespace korveld::engine
{
namespace
{

/// Bumpy heights on a resolution² grid over 120 × 30 × 90 m.
std::shared_ptr<TerrainData> Bumpy(int resolution)
{
    // Heights are fractions of the tile's 30 m. The two waves add at most 0.3 and 0.1 to 0.5, so
    // the values stay within 0.1 to 0.9, or 3 m to 27 m. The faster second wave changes strongly
    // from one sample to the next, so a level that skips samples visibly departs from the ground.
    auto data = std::make_shared<TerrainData>(resolution, Vector3(120, 30, 90));
    std::vector<float> heights(static_cast<size_t>(resolution * resolution));
    for (int z = 0; z < resolution; ++z)
    {
        for (int x = 0; x < resolution; ++x)
        {
            heights[static_cast<size_t>(z * resolution + x)] =
                0.5f + 0.3f * std::sin(0.37f * static_cast<float>(x)) * std::cos(0.23f * static_cast<float>(z)) +
                0.1f * std::sin(1.7f * static_cast<float>(x + 2 * z));
        }
    }
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(data->SetHeights(heights));
    return data;
}

/// The triangles of a slice of the patch mesh, as world-space corner triples.
std::vector<std::array<Vector3, 3>> Triangles(const TerrainPatches& patches, int patch, int level, int mask)
{
    const TerrainPatches::Range range = patches.IndexRange(patch, level, mask);
    const auto& indices = patches.GetMesh()->GetIndices(0);
    const auto& vertices = patches.GetMesh()->GetVertices();
    // Indices count from the patch's own first vertex, so baseVertex has to be added before
    // looking up the shared vertex array. Without it each patch would read the vertices at the
    // start of the mesh.
    const int base = patches.GetPatches()[static_cast<size_t>(patch)].baseVertex;
    std::vector<std::array<Vector3, 3>> out;
    for (int i = range.start; i < range.start + range.count; i += 3)
    {
        out.push_back({vertices[static_cast<size_t>(base + indices[static_cast<size_t>(i)])],
                       vertices[static_cast<size_t>(base + indices[static_cast<size_t>(i + 1)])],
                       vertices[static_cast<size_t>(base + indices[static_cast<size_t>(i + 2)])]});
    }
    return out;
}

/// Height of the drawn surface at (x, z) if one of the triangles covers it.
std::optional<float> DrawnHeight(const std::vector<std::array<Vector3, 3>>& triangles, float x, float z)
{
    for (const auto& t : triangles)
    {
        // Twice the signed area of the triangle seen from above. The weights below are divided by
        // it, so its sign cancels and the winding of the triangle does not matter.
        const float d = (t[1].z - t[2].z) * (t[0].x - t[2].x) + (t[2].x - t[1].x) * (t[0].z - t[2].z);
        // A triangle with no area from above covers no point and would make the divisions below
        // blow up.
        if (std::fabs(d) < 1e-9f)
        {
            continue;
        }
        const float a = ((t[1].z - t[2].z) * (x - t[2].x) + (t[2].x - t[1].x) * (z - t[2].z)) / d;
        const float b = ((t[2].z - t[0].z) * (x - t[2].x) + (t[0].x - t[2].x) * (z - t[2].z)) / d;
        const float c = 1.0f - a - b;
        // The small negative allowance keeps points on an edge or corner from falling between two
        // triangles through rounding. Where two triangles share the point, the first one found
        // gives the height.
        if (a >= -1e-5f && b >= -1e-5f && c >= -1e-5f)
        {
            return a * t[0].y + b * t[1].y + c * t[2].y;
        }
    }
    return std::nullopt;
}

using Segment = std::tuple<float, float, float, float, float, float>;

/// Triangle edges lying on the line x = at (alongX false) or z = at (alongX true), each as an ordered pair.
std::set<Segment> EdgeSegments(const std::vector<std::array<Vector3, 3>>& triangles, bool alongX, float at)
{
    std::set<Segment> out;
    for (const auto& t : triangles)
    {
        for (int e = 0; e < 3; ++e)
        {
            Vector3 p = t[static_cast<size_t>(e)];
            Vector3 q = t[static_cast<size_t>((e + 1) % 3)];
            const float pc = alongX ? p.z : p.x;
            const float qc = alongX ? q.z : q.x;
            // Both ends must lie on the line; a triangle that touches it with a single corner adds
            // nothing. The tolerance serves this choice alone: the stored coordinates are compared
            // exactly, heights included.
            if (std::fabs(pc - at) > 1e-4f || std::fabs(qc - at) > 1e-4f)
            {
                continue;
            }
            // Neighbouring triangles run along a shared edge in opposite directions. Ordering the
            // ends by x, then z, gives both the same entry: (60, 5) to (60, 0) is stored as (60,
            // 0) to (60, 5).
            if (std::tie(q.x, q.z) < std::tie(p.x, p.z))
            {
                std::swap(p, q);
            }
            out.insert({p.x, p.y, p.z, q.x, q.y, q.z});
        }
    }
    return out;
}

// Physics and drawing have to agree on which diagonal splits a cell, not just on the samples, or
// objects would sink into or float over bumpy ground.
TEST(TerrainPatchesTest, TheFinestLevelIsTheGroundThePhysicsSees)
{
    const auto data = Bumpy(65);
    TerrainPatches patches;
    patches.Build(*data);
    // 65 samples make 64 cells a side, cut into 2 × 2 patches of 32 cells. The check is fatal
    // because the loop below indexes four patches.
    ASSERT_EQ(patches.GetPatches().size(), 4u);
    std::vector<std::array<Vector3, 3>> all;
    for (int p = 0; p < 4; ++p)
    {
        const auto triangles = Triangles(patches, p, 0, 0);
        EXPECT_EQ(static_cast<int>(triangles.size()), 32 * 32 * 2);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    // Points inside cells, on cell diagonals and on patch borders.
    for (int i = 0; i < 400; ++i)
    {
        // The uneven steps wrap around the tile and scatter the points. For i = 17, x is 124.27 -
        // 120 = 4.27 and z is 64.09.
        const float x = std::fmod(static_cast<float>(i) * 7.31f, 120.0f);
        const float z = std::fmod(static_cast<float>(i) * 3.77f, 90.0f);
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
        const auto drawn = DrawnHeight(all, x, z);
        // Fatal, since the next line reads the optional, which is empty if there is a hole at this
        // point.
        ASSERT_TRUE(drawn.has_value());
        EXPECT_NEAR(*drawn, HeightfieldSurfaceHeight(data->View(), x, z), 1e-3f);
    }
}

TEST(TerrainPatchesTest, NeighboursOneLevelApartShareEveryEdgeSegment)
{
    const auto data = Bumpy(65);
    TerrainPatches patches;
    patches.Build(*data);
    // Patch 0 (lower left) and its right neighbour 1 share the line x = 60; its top neighbour 2 the line z = 45.
    struct EdgeCase
    {
        int neighbour;
        int fineEdge; ///< the edge of patch 0 facing the neighbour
        bool alongX;
        float at;
    };
    const EdgeCase edges[] = {
        {1, TerrainPatches::EDGE_RIGHT, false, 60.0f},
        {2, TerrainPatches::EDGE_TOP, true, 45.0f},
    };
    for (const EdgeCase& e : edges)
    {
        // Each level is compared with the next coarser one, so the loop stops one short of the
        // last.
        for (int level = 0; level + 1 < TerrainPatches::MAX_LEVELS; ++level)
        {
            SCOPED_TRACE("neighbour " + std::to_string(e.neighbour) + " level " + std::to_string(level));
            // Equal levels match without stitching; a coarser neighbour needs the stitched edge.
            EXPECT_EQ(EdgeSegments(Triangles(patches, 0, level, 0), e.alongX, e.at),
                      EdgeSegments(Triangles(patches, e.neighbour, level, 0), e.alongX, e.at));
            const auto stitched = EdgeSegments(Triangles(patches, 0, level, e.fineEdge), e.alongX, e.at);
            EXPECT_EQ(stitched, EdgeSegments(Triangles(patches, e.neighbour, level + 1, 0), e.alongX, e.at));
            // Guards the check above: if stitching did nothing, the two segment sets here would be
            // equal.
            EXPECT_NE(stitched, EdgeSegments(Triangles(patches, 0, level, 0), e.alongX, e.at));
            // Every other edge stitched as well leaves this one as it was.
            EXPECT_EQ(EdgeSegments(Triangles(patches, 0, level, 15), e.alongX, e.at), stitched);
        }
    }
}

// Adds up the triangles' areas seen from above for each of the 16 combinations of stitched edges.
// Patch 0 is 60 m × 45 m, so the sum must be 2700 m²; a hole lowers it and an overlap raises it.
TEST(TerrainPatchesTest, StitchedPatchesStillCoverTheirWholeArea)
{
    const auto data = Bumpy(65);
    TerrainPatches patches;
    patches.Build(*data);
    for (int level = 0; level < TerrainPatches::MAX_LEVELS; ++level)
    {
        for (int mask = 0; mask < 16; ++mask)
        {
            SCOPED_TRACE(std::to_string(level) + " " + std::to_string(mask));
            float area = 0.0f;
            for (const auto& t : Triangles(patches, 0, level, mask))
            {
                area += 0.5f * std::fabs((t[1].x - t[0].x) * (t[2].z - t[0].z) - (t[2].x - t[0].x) * (t[1].z - t[0].z));
            }
            EXPECT_NEAR(area, 60.0f * 45.0f, 0.01f) << "holes or overlaps";
        }
    }
}

TEST(TerrainPatchesTest, PartialPatchesCoverTilesOfAnySize)
{
    struct SizeCase
    {
        int resolution;
        int patches;
    };
    // Patches span up to 32 cells a side. 2 samples give one cell and 33 exactly one full patch.
    // 50 samples give 49 cells, split 32 + 17, so 2 × 2 patches; 100 give 99, split 32 + 32 + 32 +
    // 3, so 4 × 4.
    for (const SizeCase c : {SizeCase{2, 1}, SizeCase{33, 1}, SizeCase{50, 4}, SizeCase{100, 16}})
    {
        SCOPED_TRACE(c.resolution);
        const auto data = Bumpy(c.resolution);
        TerrainPatches patches;
        patches.Build(*data);
        ASSERT_EQ(static_cast<int>(patches.GetPatches().size()), c.patches);
        int triangles = 0;
        for (int p = 0; p < c.patches; ++p)
        {
            triangles += patches.TriangleCount(p, 0);
            // The coarsest level of every patch is one cell: two triangles.
            const int coarsest = patches.GetPatches()[static_cast<size_t>(p)].levels - 1;
            EXPECT_EQ(patches.TriangleCount(p, coarsest), 2);
        }
        // Each grid cell is drawn once, with two triangles, whatever the split: 50 samples give 2
        // × 49 × 49 = 4802.
        EXPECT_EQ(triangles, 2 * (c.resolution - 1) * (c.resolution - 1));
        // The last patch is the far corner one. Its bounds must end on the tile's edge even when
        // it is narrower than the others.
        const Vector3 corner = patches.GetPatches().back().bounds.Max();
        EXPECT_FLOAT_EQ(corner.x, 120.0f);
        EXPECT_FLOAT_EQ(corner.z, 90.0f);
    }
}

TEST(TerrainPatchesTest, LevelErrorsMeasureWhatCoarserLevelsLeaveOut)
{
    auto flat = std::make_shared<TerrainData>(65, Vector3(120, 30, 90));
    auto ramp = std::make_shared<TerrainData>(65, Vector3(120, 30, 90));
    std::vector<float> heights(65 * 65);
    for (int z = 0; z < 65; ++z)
    {
        for (int x = 0; x < 65; ++x)
        {
            // Rises evenly from 0 at one corner to (64 + 64) / 128 = 1 at the opposite one.
            // Dropping samples from a plane loses nothing, because interpolation between the
            // remaining ones gives the same heights.
            heights[static_cast<size_t>(z * 65 + x)] = static_cast<float>(x + z) / 128.0f;
        }
    }
    ASSERT_TRUE(ramp->SetHeights(heights));
    for (const auto& plane : {flat, ramp})
    {
        TerrainPatches patches;
        patches.Build(*plane);
        for (float error : patches.GetPatches()[0].error)
        {
            EXPECT_NEAR(error, 0.0f, 1e-4f) << "a plane is drawn exactly at every level";
        }
    }
    TerrainPatches bumpy;
    // The temporary tile lives until the end of this statement, so the checks below rest on what
    // Build stored in the patches.
    bumpy.Build(*Bumpy(65));
    const auto& error = bumpy.GetPatches()[0].error;
    EXPECT_EQ(error[0], 0.0f);
    EXPECT_GT(error[1], 0.0f);
    // Errors may not fall from one level to the next, so a coarser level never claims to be more
    // exact than a finer one. The last is bounded by the tile's height of 30 m.
    EXPECT_TRUE(std::is_sorted(error.begin(), error.end()));
    EXPECT_LE(error.back(), 30.0f);
}

} // namespace
} // namespace korveld::engine
