/*
 * Checks the mesh container: vertex streams, indices per sub-mesh, derived bounds and normals,
 * copying and combining. Most tests start from a small hand-made mesh, apply one operation and
 * compare the result with values worked out on paper. Two table-driven tests state the contract
 * behind the change counter: an accepted change moves it, and a refused one leaves both the
 * counter and the triangles as they were.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

// Builds a unit square from four vertices and two triangles sharing the edge 1-2. Tests rely on
// the count of four for matching stream lengths and for 3 being the highest valid index. It uses
// EXPECT because googletest's ASSERT macros need a function returning void.
Mesh MakeTwoTriangleMesh()
{
    Mesh mesh("fixture");
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_TRUE(mesh.SetTriangles({0, 1, 2, 2, 1, 3}));
    return mesh;
}

TEST(MeshTest, BoundsFollowVerticesAndEmptyMeshHasZeroBox)
{
    Mesh mesh;
    mesh.SetVertices({{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}});
    // The corners are taken per axis, so no single vertex has to lie on them: here the minimum
    // mixes values from three vertices.
    EXPECT_EQ(mesh.GetBounds().Min(), Vector3(-1, -5, -7));
    EXPECT_EQ(mesh.GetBounds().Max(), Vector3(4, 2, 6));

    mesh.SetVertices({});
    EXPECT_EQ(mesh.GetBounds().center, Vector3::Zero());
    EXPECT_EQ(mesh.GetBounds().extents, Vector3::Zero());
}

TEST(MeshTest, RecalculateNormalsFollowsClockwiseWindingAndWeightsByArea)
{
    // Seen from a camera at -z looking along +z, (0,0,0) -> (0,1,0) -> (1,0,0) runs clockwise, so the
    // face normal points back at the camera.
    Mesh facing;
    facing.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    ASSERT_TRUE(facing.SetTriangles({0, 1, 2}));
    facing.RecalculateNormals();
    for (const Vector3& n : facing.GetNormals())
    {
        EXPECT_EQ(n, Vector3(0, 0, -1));
    }

    // Vertex 0 is shared by a big triangle facing -z and a small one facing +y: the sum leans to -z.
    Mesh shared;
    shared.SetVertices({{0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    ASSERT_TRUE(shared.SetTriangles({0, 1, 2, 0, 3, 4}));
    shared.RecalculateNormals();
    const Vector3 n0 = shared.GetNormals()[0];
    EXPECT_NEAR(n0.Magnitude(), 1.0f, 1e-5f);
    // The edge cross products are (0, 0, -16) and (0, 1, 0), which sum and normalise to about (0,
    // 0.06, -0.998). Without area weighting z would be about -0.71 and this check would fail.
    EXPECT_LT(n0.z, -0.9f);
    EXPECT_GT(n0.y, 0.0f);
    EXPECT_EQ(shared.GetNormals()[3], Vector3(0, 1, 0));

    // A vertex on no triangle gets a zero normal rather than garbage.
    Mesh loose;
    loose.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}});
    ASSERT_TRUE(loose.SetTriangles({0, 1, 2}));
    loose.RecalculateNormals();
    EXPECT_EQ(loose.GetNormals()[3], Vector3::Zero());
}

TEST(MeshTest, EveryChangeMovesTheChangeCounter)
{
    // Streams are four entries long to match the fixture, otherwise they would be refused and the
    // counter would stay put. Setting the same vertices again still counts as a change.
    const std::vector<std::pair<const char*, std::function<void(Mesh&)>>> changes = {
        {"vertices", [](Mesh& m) { m.SetVertices(m.GetVertices()); }},
        {"normals", [](Mesh& m) { (void)m.SetNormals(std::vector<Vector3>(4, Vector3::Up())); }},
        {"uv0", [](Mesh& m) { (void)m.SetUVs(0, std::vector<Vector2>(4)); }},
        {"uv1", [](Mesh& m) { (void)m.SetUVs(1, std::vector<Vector2>(4)); }},
        {"uv2", [](Mesh& m) { (void)m.SetUVs(2, std::vector<Vector2>(4)); }},
        {"colours", [](Mesh& m) { (void)m.SetColors(std::vector<Color>(4, Color::White())); }},
        {"triangles",
         [](Mesh& m) {
             (void)m.SetTriangles({0, 1, 2});
         }},
        {"sub-mesh count", [](Mesh& m) { m.SetSubMeshCount(2); }},
        {"bounds", [](Mesh& m) { m.SetBounds(Bounds(Vector3::Zero(), Vector3::One())); }},
        {"recalculate bounds", [](Mesh& m) { m.RecalculateBounds(); }},
        {"recalculate normals", [](Mesh& m) { m.RecalculateNormals(); }},
        {"clear", [](Mesh& m) { m.Clear(); }},
    };
    for (const auto& [what, change] : changes)
    {
        // A fresh mesh per entry keeps one change, such as clear, from affecting the next.
        Mesh mesh = MakeTwoTriangleMesh();
        const auto before = mesh.GetChangeCount();
        change(mesh);
        EXPECT_GT(mesh.GetChangeCount(), before) << what;
    }
}

TEST(MeshTest, BadStreamsAndIndicesAreRefusedAndLeaveTheMeshUnchanged)
{
    struct Case
    {
        const char* what;
        std::function<Result<void>(Mesh&)> apply;
    };
    const std::vector<Case> cases = {
        {"index past the vertices",
         [](Mesh& m) {
             // With four vertices the valid indices are 0 to 3, so 4 is the first one past the
             // end.
             return m.SetTriangles({0, 1, 4});
         }},
        {"negative index",
         [](Mesh& m) {
             return m.SetTriangles({0, -1, 2});
         }},
        {"not whole triangles",
         [](Mesh& m) {
             return m.SetTriangles({0, 1});
         }},
        {"odd line list",
         [](Mesh& m) {
             // Lines take indices in pairs, so three cannot form whole lines.
             return m.SetIndices({0, 1, 2}, MeshTopology::Lines, 0);
         }},
        {"sub-mesh out of range",
         [](Mesh& m) {
             // The fixture has just sub-mesh 0; setting triangles does not add a missing sub-mesh.
             return m.SetTriangles({0, 1, 2}, 1);
         }},
        {"too few normals", [](Mesh& m) { return m.SetNormals({Vector3::Up()}); }},
        {"too many colours", [](Mesh& m) { return m.SetColors(std::vector<Color>(5)); }},
        {"uv channel 3", [](Mesh& m) { return m.SetUVs(3, std::vector<Vector2>(4)); }},
    };
    for (const Case& c : cases)
    {
        Mesh mesh = MakeTwoTriangleMesh();
        const auto before = mesh.GetChangeCount();
        const Result<void> result = c.apply(mesh);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.Error().empty()) << c.what;
        // Validation has to come before any write, so that a refusal neither moves the counter nor
        // leaves half-applied data.
        EXPECT_EQ(mesh.GetChangeCount(), before) << c.what;
        EXPECT_EQ(mesh.GetTriangles(), (std::vector<int>{0, 1, 2, 2, 1, 3})) << c.what;
    }
}

TEST(MeshTest, ShrinkingTheVerticesDropsStreamsAndIndicesThatNoLongerFit)
{
    Mesh mesh = MakeTwoTriangleMesh();
    ASSERT_TRUE(mesh.SetColors(std::vector<Color>(4, Color::Red())));
    ASSERT_TRUE(mesh.SetUVs(1, std::vector<Vector2>(4)));

    // Going from four vertices to three leaves the four-entry colour and UV streams with the wrong
    // length, so they are dropped rather than cut.
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});

    EXPECT_TRUE(mesh.GetColors().empty());
    // The lightmap UVs are channel 1, filled above.
    EXPECT_TRUE(mesh.GetLightmapUV().empty());
    // Index 3 would now read past the end, so the list is dropped.
    EXPECT_TRUE(mesh.GetTriangles(0).empty());
}

TEST(MeshTest, WholeMeshTriangleNumbersRunThroughTriangleSubMeshesInOrder)
{
    Mesh mesh;
    mesh.SetVertices(std::vector<Vector3>(6));
    mesh.SetSubMeshCount(3);
    ASSERT_TRUE(mesh.SetTriangles({0, 1, 2, 3, 4, 5}, 0));
    ASSERT_TRUE(mesh.SetIndices({0, 1, 1, 2}, MeshTopology::Lines, 1));
    ASSERT_TRUE(mesh.SetTriangles({5, 4, 3}, 2));

    EXPECT_EQ(mesh.GetTriangleCount(), 3);
    // The whole-mesh list joins sub-meshes 0 and 2 and passes over the line list between them.
    EXPECT_EQ(mesh.GetTriangles(), (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 4, 3}));
    EXPECT_TRUE(mesh.GetTriangles(1).empty());
    EXPECT_EQ(mesh.GetIndices(1).size(), 4u);
    EXPECT_EQ(mesh.GetSubMeshOfTriangle(0), 0);
    EXPECT_EQ(mesh.GetSubMeshOfTriangle(1), 0);
    // Sub-mesh 0 holds triangles 0 and 1 and the line sub-mesh holds none, so number 2 is the
    // first triangle of sub-mesh 2. Numbers outside 0 to 2 give -1.
    EXPECT_EQ(mesh.GetSubMeshOfTriangle(2), 2);
    EXPECT_EQ(mesh.GetSubMeshOfTriangle(3), -1);
    EXPECT_EQ(mesh.GetSubMeshOfTriangle(-1), -1);
    // The six indices of sub-mesh 0 come before it; the four line indices are not counted.
    EXPECT_EQ(mesh.GetIndexStart(2), 6);
}

TEST(MeshTest, CopyHasItsOwnIdentityAndData)
{
    Mesh original = MakeTwoTriangleMesh();
    ASSERT_TRUE(original.SetColors(std::vector<Color>(4, Color::Blue())));
    Mesh copy(original);

    EXPECT_NE(copy.GetInstanceId(), original.GetInstanceId());
    EXPECT_EQ(copy.GetColors().size(), 4u);
    ASSERT_TRUE(copy.SetColors(std::vector<Color>(4, Color::Red())));
    EXPECT_EQ(original.GetColors()[0], Color::Blue());
}

TEST(MeshTest, CombineMeshesPlacesEachSubMeshAndMergesThem)
{
    Mesh tree("tree");
    tree.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    ASSERT_TRUE(tree.SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1))));
    ASSERT_TRUE(tree.SetUVs(0, std::vector<Vector2>(4, Vector2(0.5f, 0.5f))));
    tree.SetSubMeshCount(2);
    ASSERT_TRUE(tree.SetTriangles({0, 1, 2}, 0));
    ASSERT_TRUE(tree.SetTriangles({2, 1, 3}, 1));

    const CombineInstance parts[] = {
        {&tree, Matrix4x4::Translate({10, 0, 0}), 0},
        {&tree, Matrix4x4::TRS({0, 0, 5}, Quaternion::Euler(0, 90, 0), Vector3::One()), 1},
    };
    Mesh merged;
    ASSERT_TRUE(merged.CombineMeshes(parts));

    EXPECT_EQ(merged.GetVertexCount(), 8);
    EXPECT_EQ(merged.GetSubMeshCount(), 1);
    // Each part brings all four tree vertices, even those its sub-mesh does not use, which makes
    // 8. The second part's indices are shifted by 4, so {2, 1, 3} becomes {6, 5, 7}.
    EXPECT_EQ(merged.GetTriangles(0), (std::vector<int>{0, 1, 2, 6, 5, 7}));
    EXPECT_EQ(merged.GetVertices()[2], Vector3(11, 0, 0));
    EXPECT_EQ(merged.GetVertices()[4], Vector3(0, 0, 5));
    // Normals are turned but not moved: a yaw of 90 degrees takes -z to -x, and the offset of 5
    // has no effect.
    EXPECT_EQ(merged.GetNormals()[4], Vector3(-1, 0, 0));
    EXPECT_EQ(merged.GetUV().size(), 8u);
    EXPECT_EQ(merged.GetBounds().Max().x, 11.0f);

    Mesh split;
    // Passing false keeps one sub-mesh per part instead of merging them.
    ASSERT_TRUE(split.CombineMeshes(parts, false));
    EXPECT_EQ(split.GetSubMeshCount(), 2);

    // A part without colours drops the colour stream; a bad sub-mesh fails and changes nothing.
    const CombineInstance bad[] = {{&tree, Matrix4x4::Identity(), 2}};
    const auto before = merged.GetChangeCount();
    EXPECT_FALSE(merged.CombineMeshes(bad));
    EXPECT_EQ(merged.GetChangeCount(), before);
    EXPECT_TRUE(merged.GetColors().empty());
}

} // namespace
} // namespace korveld::engine
