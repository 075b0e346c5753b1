#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/RayGeometry.h"

namespace korveld::engine
{

/// Bounding-volume tree over a triangle list, for ray queries on mesh colliders.
///
/// The answer never depends on the tree's layout: among all triangles the ray meets, the nearest wins and equal
/// distances go to the lower triangle index; the tree only skips triangles that cannot win. Triangle tests run in
/// double precision (IntersectRayTriangle); node boxes are padded so float box tests never drop a candidate.
class TriangleBvh
{
public:
    /// Largest triangle count a tree holds (a leaf link keeps its first entry in 27 bits).
    static constexpr int MAX_TRIANGLES = (1 << 27) - 1;

    /// Answer of Raycast: ray parameter, triangle index, barycentric weights and the side that was hit.
    struct Hit
    {
        float t = 0.0f;
        int triangle = -1;
        Vector3 barycentric;
        bool frontFace = true;
        /// Unit face normal of the triangle in the tree's space (clockwise winding).
        Vector3 normal;
    };

    /// Builds over `vertices` and `indices` (three per triangle; triangles with an index out of range or a
    /// corner that is not finite are left out). Both are copied. More than MAX_TRIANGLES triangles are refused
    /// (logged; the tree stays empty and hits nothing).
    void Build(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
    bool IsEmpty() const { return mWide.empty(); }
    int TriangleCount() const { return static_cast<int>(mIndices.size() / 3); }

    /// Nearest triangle met by origin + direction * t, 0 <= t <= maxT. With `mirrored` (a transform with negative
    /// determinant) the winding is read the other way round. Back faces only with `hitBackFaces`.
    std::optional<Hit> Raycast(const Vector3& origin, const Vector3& direction, float maxT, bool mirrored,
                               bool hitBackFaces) const;

    /// Corners of triangle `index` (valid index required).
    void GetTriangle(int index, Vector3& a, Vector3& b, Vector3& c) const;

private:
    struct Node
    {
        Vector3 min;
        Vector3 max;
        int first = 0; ///< leaf: first entry in mOrder; inner: index of the left child (right = left + 1)
        int count = 0; ///< leaf: number of triangles; 0 for an inner node
    };
    /// Siblings side by side in one cache line: a visit reads both child boxes at once.
    struct alignas(64) NodePair
    {
        Node node[2];
    };
    const Node& At(int index) const { return mNodes[static_cast<std::size_t>(index >> 1)].node[index & 1]; }
    Node& Mut(int index) { return mNodes[static_cast<std::size_t>(index >> 1)].node[index & 1]; }

    void BuildNode(int self, int begin, int end, const std::vector<Vector3>& centroids);

    /// What queries walk: the binary tree collapsed two levels into one, four child boxes side by side (two cache
    /// lines), so a random ray waits for half as many dependent loads. Same leaves, same boxes as the binary tree.
    struct alignas(64) WideNode
    {
        float minX[4];
        float minY[4];
        float minZ[4];
        float maxX[4];
        float maxY[4];
        float maxZ[4];
        /// >= 0: another wide node; < 0: a leaf, -1 - (first entry << 4 | count). Unused slots hold an empty leaf.
        std::int32_t link[4];
    };
    /// Appends the wide node for binary node `binary` (and, depth first, everything below it); answers its index.
    int Collapse(int binary);
    /// Asks the cache for the memory a visit of `link` reads first.
    void Prefetch(std::int32_t link) const;

    std::vector<Vector3> mVertices;
    std::vector<int> mIndices;
    std::vector<int> mOrder; ///< triangle indices, grouped by leaf
    /// A triangle as a leaf reads it: corners and index side by side (one cache line or two).
    struct LeafTriangle
    {
        Vector3 a;
        Vector3 b;
        Vector3 c;
        int index = 0;
    };

    std::vector<NodePair> mNodes;             ///< binary tree while building: node i is mNodes[i / 2].node[i % 2]
    std::vector<WideNode> mWide;              ///< the query tree; the root is mWide[0]
    std::vector<LeafTriangle> mLeafTriangles; ///< one per entry of mOrder, in the same order
};

} // namespace korveld::engine
