#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace korveld::engine
{

/// How a sub-mesh's indices are read.
enum class MeshTopology
{
    Triangles, ///< three indices per triangle
    Lines,     ///< two indices per line segment
};

class Mesh;

/// One part of a CombineMeshes call: a sub-mesh of a mesh placed by a matrix.
/// Up to four bones moving one vertex of a skinned mesh, with their weights (summing to 1 for the bones used).
struct BoneWeight
{
    int boneIndex0 = 0;
    int boneIndex1 = 0;
    int boneIndex2 = 0;
    int boneIndex3 = 0;
    float weight0 = 1.0f;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    float weight3 = 0.0f;
};

struct CombineInstance
{
    const Mesh* mesh = nullptr;
    /// Carries the part's vertices into the combined mesh's space.
    Matrix4x4 transform;
    int subMeshIndex = 0;
};

/// Triangle mesh held on the CPU: vertex streams, index lists per sub-mesh and bounds.
///
/// Everything stays readable after upload: mesh colliders read triangles, colours and UVs, and
/// raycast hits report uv0 (texture) and uv1 (light-map) coordinates. Every change bumps
/// GetChangeCount(), so colliders and the render backend know when to rebuild their copies.
///
/// Streams other than vertices are optional: an empty stream means "not present"; a present
/// stream has one entry per vertex (a stream of another length is rejected when set).
///
/// Meshes are shared between filters, renderers and colliders through std::shared_ptr<Mesh>.
class Mesh
{
public:
    /// Number of UV channels: 0 = texture coordinates, 1 = light-map coordinates, 2 = extra.
    static constexpr int UV_CHANNEL_COUNT = 3;

    Mesh() = default;
    /// Mesh with a display name (for logs and recorded draws).
    explicit Mesh(std::string meshName) : mName(std::move(meshName)) {}
    /// Frees the render backend's copy.
    ~Mesh();

    const std::string& GetName() const { return mName; }
    void SetName(std::string meshName) { mName = std::move(meshName); }

    /// Removes all vertices, streams and sub-meshes (sub-mesh count 1, empty), bounds zero.
    void Clear();

    // --- vertex streams -------------------------------------------------------------------
    /// Vertex positions in the mesh's local space (metres).
    const std::vector<Vector3>& GetVertices() const { return mVertices; }
    /// Replaces positions. If the vertex count changes, the other streams are dropped when
    /// their length no longer matches, and indices that now point past the end are rejected by
    /// the next SetTriangles; existing sub-meshes referencing dropped vertices are cleared.
    /// Bounds are recalculated.
    void SetVertices(std::vector<Vector3> vertices);
    int GetVertexCount() const { return static_cast<int>(mVertices.size()); }

    /// Unit normals per vertex; empty when absent.
    const std::vector<Vector3>& GetNormals() const { return mNormals; }
    /// Fails (and leaves the mesh unchanged) unless empty or one per vertex.
    Result<void> SetNormals(std::vector<Vector3> normals);

    /// Tangents per vertex (xyz direction, w = bitangent sign); empty when absent.
    const std::vector<Vector4>& GetTangents() const { return mTangents; }
    Result<void> SetTangents(std::vector<Vector4> tangents);

    /// UV channel 0..2 (0 = texture, 1 = light-map); empty when absent or channel out of range.
    const std::vector<Vector2>& GetUVs(int channel) const;
    /// Fails unless channel is 0..2 and the list is empty or one per vertex.
    Result<void> SetUVs(int channel, std::vector<Vector2> uvs);
    /// Shorthands for channel 0 (texture) and channel 1 (light-map).
    const std::vector<Vector2>& GetUV() const { return GetUVs(0); }
    const std::vector<Vector2>& GetLightmapUV() const { return GetUVs(1); }

    /// Float vertex colours (linear 0..1 per channel, may carry data in any channel); empty
    /// when absent.
    const std::vector<Color>& GetColors() const { return mColors; }
    Result<void> SetColors(std::vector<Color> colors);

    // --- indices and sub-meshes ----------------------------------------------------------
    /// Number of sub-meshes (at least 1). Growing adds empty sub-meshes; shrinking drops the last.
    int GetSubMeshCount() const { return static_cast<int>(mSubMeshes.size()); }
    void SetSubMeshCount(int count);

    /// Indices of one sub-mesh; empty for an index out of range.
    const std::vector<int>& GetIndices(int subMesh) const;
    /// Topology of one sub-mesh (Triangles for an index out of range).
    MeshTopology GetTopology(int subMesh) const;
    /// Sets one sub-mesh's indices. Fails (mesh unchanged) when subMesh is out of range, an index
    /// is negative or not below the vertex count, or the count is not a multiple of 3 (triangles)
    /// or 2 (lines).
    Result<void> SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh);

    /// Triangle indices of one sub-mesh (empty for a line sub-mesh or an index out of range).
    const std::vector<int>& GetTriangles(int subMesh) const;
    /// All triangle indices, sub-mesh 0 first, then 1, ... Triangle t of the whole mesh
    /// (as reported by raycast hits) is entries 3t..3t+2 of this list.
    std::vector<int> GetTriangles() const;
    /// Sets one sub-mesh's triangle indices (rules of SetIndices).
    Result<void> SetTriangles(std::vector<int> triangles, int subMesh = 0);
    /// Total triangles across triangle sub-meshes.
    int GetTriangleCount() const;
    /// Sub-mesh holding whole-mesh triangle triangleIndex (numbering of GetTriangles()); -1 when
    /// out of range.
    int GetSubMeshOfTriangle(int triangleIndex) const;
    /// First index of sub-mesh's indices within the concatenated triangle list.
    int GetIndexStart(int subMesh) const;

    // --- derived data --------------------------------------------------------------------
    /// Axis-aligned box around all vertices in local space; zero box for an empty mesh.
    const Bounds& GetBounds() const { return mBounds; }
    /// Overrides the bounds (e.g. for vertices moved by a shader).
    void SetBounds(const Bounds& bounds);
    /// Recomputes the bounds from the vertices.
    void RecalculateBounds();
    /// Recomputes smooth normals: per vertex the sum of its triangles' area-weighted face normals,
    /// normalised (zero when the vertex is on no triangle or only degenerate ones). Face normals
    /// follow the left-handed clockwise winding: Cross(b - a, c - a) for triangle (a, b, c).
    void RecalculateNormals();

    /// Replaces this mesh by the given parts: each part appends all vertices of its mesh (positions
    /// through its matrix, normals and tangents through its rotation) and the triangles of its
    /// sub-mesh. With mergeSubMeshes the result has one sub-mesh, else one per part. A stream is kept
    /// only when every part's mesh has it. Fails (mesh unchanged) for a missing mesh, a sub-mesh out
    /// of range, or a mesh that is one of the parts.
    Result<void> CombineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes = true,
                               bool useMatrices = true);

    // --- bookkeeping ---------------------------------------------------------------------
    /// Increases by at least one on every change of vertices, streams, indices or bounds.
    std::uint64_t GetChangeCount() const { return mChangeCount; }
    /// Increases on every change of any mesh in the process, so caches over many meshes (the physics world's
    /// collider copies) can skip asking each mesh while nothing changed.
    static std::uint64_t GlobalChangeCount();
    /// Meshes always stay readable on the CPU; kept for callers that ask.
    bool IsReadable() const { return true; }
    /// Hint that the mesh changes often (the GL backend then streams it).
    void MarkDynamic() { mDynamic = true; }

    /// Skinning: per vertex the bones that move it (empty: not skinned), and per bone the matrix from the mesh's
    /// space to the bone's space in the pose the mesh was modelled in (the inverse of the bone's placement).
    const std::vector<BoneWeight>& GetBoneWeights() const { return mBoneWeights; }
    void SetBoneWeights(std::vector<BoneWeight> weights);
    const std::vector<Matrix4x4>& GetBindPoses() const { return mBindPoses; }
    void SetBindPoses(std::vector<Matrix4x4> bindPoses);
    bool IsDynamic() const { return mDynamic; }

    /// Process-unique id (never 0), stable for this object's lifetime; recorded draws and
    /// backends key uploads by it.
    std::uint64_t GetInstanceId() const { return mInstanceId; }

    /// Copies everything (streams, sub-meshes, bounds, name) into a new mesh with its own id.
    Mesh(const Mesh& other);
    /// Takes other's contents; this mesh keeps its own id and counts a change.
    Mesh& operator=(const Mesh& other);

private:
    std::vector<BoneWeight> mBoneWeights;
    std::vector<Matrix4x4> mBindPoses;
    struct SubMesh
    {
        std::vector<int> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };

    void Touch();
    static std::uint64_t NextInstanceId();

    std::string mName;
    std::vector<Vector3> mVertices;
    std::vector<Vector3> mNormals;
    std::vector<Vector4> mTangents;
    std::vector<Vector2> mUVs[UV_CHANNEL_COUNT];
    std::vector<Color> mColors;
    std::vector<SubMesh> mSubMeshes = std::vector<SubMesh>(1);
    Bounds mBounds;
    std::uint64_t mChangeCount = 0;
    bool mDynamic = false;
    std::uint64_t mInstanceId = NextInstanceId();
};

} // namespace korveld::engine
