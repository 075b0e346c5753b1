/*
 * Holds a mesh's vertex streams and sub-mesh index lists and keeps them consistent with each
 * other. Vertices come first: the setters for normals, tangents, UVs, colours and indices check
 * against the current vertex count and leave the mesh as it was when they fail, while SetVertices
 * drops whatever no longer fits. Changes end in Touch(), which raises the mesh's own count and a
 * global one, so a reader can see cheaply that some mesh changed before looking for which.
 * Destruction reports the mesh's id to the render system.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <cstdint>

#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

namespace
{
// Getters that return references hand these out for a bad channel or sub-mesh, since a local empty
// list would be gone when the caller reads it.
const std::vector<Vector2> EMPTY_UVS;
const std::vector<int> EMPTY_INDICES;

// An empty stream passes and means the mesh lacks that attribute. With 4 vertices, 0 or 4 normals
// are accepted and 3 are refused.
template <class T>
Result<void> CheckStreamLength(const std::vector<T>& stream, std::size_t vertexCount, const char* what)
{
    if (!stream.empty() && stream.size() != vertexCount)
    {
        return Result<void>::Fail(std::string("Mesh: ") + what + " count " + std::to_string(stream.size()) +
                                  " does not match vertex count " + std::to_string(vertexCount));
    }
    return Result<void>::Ok();
}
} // namespace

std::uint64_t Mesh::NextInstanceId()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

namespace
{

// Being a local static, the counter is initialised on first use, so a mesh built during another
// file's static initialisation already finds it ready.
std::atomic<std::uint64_t>& GlobalChanges()
{
    static std::atomic<std::uint64_t> changes{0};
    return changes;
}

} // namespace

// Relaxed order is enough for a number that is only compared with an earlier reading. It does not
// make the mesh data itself visible to another thread.
std::uint64_t Mesh::GlobalChangeCount()
{
    return GlobalChanges().load(std::memory_order_relaxed);
}

void Mesh::Touch()
{
    ++mChangeCount;
    GlobalChanges().fetch_add(1, std::memory_order_relaxed);
}

Mesh::~Mesh()
{
    RenderSystem::NotifyMeshDestroyed(mInstanceId);
}

// Only content is taken over. The id and change count of the original are left out, as the copy is
// a mesh of its own to the render system.
Mesh::Mesh(const Mesh& other)
    : mName(other.mName), mVertices(other.mVertices), mNormals(other.mNormals), mTangents(other.mTangents),
      mColors(other.mColors), mSubMeshes(other.mSubMeshes), mBounds(other.mBounds), mDynamic(other.mDynamic)
{
    mBoneWeights = other.mBoneWeights;
    mBindPoses = other.mBindPoses;
    for (int i = 0; i < UV_CHANNEL_COUNT; ++i)
    {
        mUVs[i] = other.mUVs[i];
    }
}

// The target keeps its id, so anything that holds data under that id sees a changed mesh rather
// than a new one. Assigning a mesh to itself does not count as a change.
Mesh& Mesh::operator=(const Mesh& other)
{
    if (this != &other)
    {
        mName = other.mName;
        mVertices = other.mVertices;
        mNormals = other.mNormals;
        mTangents = other.mTangents;
        for (int i = 0; i < UV_CHANNEL_COUNT; ++i)
        {
            mUVs[i] = other.mUVs[i];
        }
        mColors = other.mColors;
        mSubMeshes = other.mSubMeshes;
        mBounds = other.mBounds;
        mDynamic = other.mDynamic;
        mBoneWeights = other.mBoneWeights;
        mBindPoses = other.mBindPoses;
        Touch();
    }
    return *this;
}

void Mesh::Clear()
{
    mVertices.clear();
    mNormals.clear();
    mTangents.clear();
    for (auto& uv : mUVs)
    {
        uv.clear();
    }
    mColors.clear();
    mBoneWeights.clear();
    mBindPoses.clear();
    // One empty sub-mesh remains, so SetIndices on sub-mesh 0 works straight after clearing. The
    // name and the dynamic flag survive.
    mSubMeshes.assign(1, SubMesh{});
    mBounds = Bounds();
    Touch();
}

void Mesh::SetBoneWeights(std::vector<BoneWeight> weights)
{
    mBoneWeights = std::move(weights);
    Touch();
}

void Mesh::SetBindPoses(std::vector<Matrix4x4> bindPoses)
{
    mBindPoses = std::move(bindPoses);
    Touch();
}

// Streams of the same length as the new vertices are kept, so moving points without changing their
// number preserves UVs and colours. Normals are kept too, and follow the new shape only after
// RecalculateNormals or SetNormals. Going from 4 to 6 vertices drops every 4-entry stream.
void Mesh::SetVertices(std::vector<Vector3> vertices)
{
    // Read before the move, after which the parameter's size can no longer be relied on.
    const std::size_t count = vertices.size();
    mVertices = std::move(vertices);
    if (mNormals.size() != count)
    {
        mNormals.clear();
    }
    if (mTangents.size() != count)
    {
        mTangents.clear();
    }
    for (auto& uv : mUVs)
    {
        if (uv.size() != count)
        {
            uv.clear();
        }
    }
    if (mColors.size() != count)
    {
        mColors.clear();
    }
    // An index list that points past the new end would read out of bounds in every consumer.
    for (SubMesh& subMesh : mSubMeshes)
    {
        for (int index : subMesh.indices)
        {
            if (index >= static_cast<int>(count))
            {
                // The whole list goes, because removing single indices would shift the grouping
                // into triangles or lines. With 3 vertices, {0, 1, 2, 2, 1, 3} is cleared because
                // of the 3; other sub-meshes keep theirs.
                subMesh.indices.clear();
                break;
            }
        }
    }
    // Also calls Touch(), so the change is counted once for the whole update.
    RecalculateBounds();
}

Result<void> Mesh::SetNormals(std::vector<Vector3> normals)
{
    // The check runs before the old stream is replaced, so a refused call loses nothing. An empty
    // list removes the normals.
    auto check = CheckStreamLength(normals, mVertices.size(), "normal");
    if (!check)
    {
        return check;
    }
    mNormals = std::move(normals);
    Touch();
    return Result<void>::Ok();
}

Result<void> Mesh::SetTangents(std::vector<Vector4> tangents)
{
    auto check = CheckStreamLength(tangents, mVertices.size(), "tangent");
    if (!check)
    {
        return check;
    }
    mTangents = std::move(tangents);
    Touch();
    return Result<void>::Ok();
}

const std::vector<Vector2>& Mesh::GetUVs(int channel) const
{
    if (channel < 0 || channel >= UV_CHANNEL_COUNT)
    {
        return EMPTY_UVS;
    }
    return mUVs[channel];
}

Result<void> Mesh::SetUVs(int channel, std::vector<Vector2> uvs)
{
    if (channel < 0 || channel >= UV_CHANNEL_COUNT)
    {
        return Result<void>::Fail("Mesh: UV channel " + std::to_string(channel) + " out of range 0..2");
    }
    auto check = CheckStreamLength(uvs, mVertices.size(), "UV");
    if (!check)
    {
        return check;
    }
    mUVs[channel] = std::move(uvs);
    Touch();
    return Result<void>::Ok();
}

Result<void> Mesh::SetColors(std::vector<Color> colors)
{
    auto check = CheckStreamLength(colors, mVertices.size(), "colour");
    if (!check)
    {
        return check;
    }
    mColors = std::move(colors);
    Touch();
    return Result<void>::Ok();
}

void Mesh::SetSubMeshCount(int count)
{
    // Growing adds empty sub-meshes at the end, shrinking drops the last ones with their indices,
    // and 0 or a negative count gives 1. References from GetIndices may dangle after this.
    mSubMeshes.resize(static_cast<std::size_t>(count < 1 ? 1 : count));
    Touch();
}

const std::vector<int>& Mesh::GetIndices(int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        return EMPTY_INDICES;
    }
    return mSubMeshes[static_cast<std::size_t>(subMesh)].indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        // Together with the empty list from GetIndices, this makes GetTriangles(subMesh) answer an
        // empty list for a bad sub-mesh too.
        return MeshTopology::Triangles;
    }
    return mSubMeshes[static_cast<std::size_t>(subMesh)].topology;
}

Result<void> Mesh::SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh)
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        return Result<void>::Fail("Mesh: sub-mesh " + std::to_string(subMesh) + " out of range (count " +
                                  std::to_string(GetSubMeshCount()) + ")");
    }
    // Any topology other than triangles is checked in pairs: 6 indices fit both, 4 fit only pairs
    // and 9 only triangles.
    const std::size_t stride = topology == MeshTopology::Triangles ? 3 : 2;
    if (indices.size() % stride != 0)
    {
        return Result<void>::Fail("Mesh: index count " + std::to_string(indices.size()) + " is not a multiple of " +
                                  std::to_string(stride));
    }
    // Indices are measured against the vertices present now, so SetVertices has to come before
    // SetIndices. Everything is checked before the target sub-mesh is touched.
    const int vertexCount = GetVertexCount();
    for (int index : indices)
    {
        if (index < 0 || index >= vertexCount)
        {
            return Result<void>::Fail("Mesh: index " + std::to_string(index) + " out of range (vertex count " +
                                      std::to_string(vertexCount) + ")");
        }
    }
    SubMesh& target = mSubMeshes[static_cast<std::size_t>(subMesh)];
    target.indices = std::move(indices);
    target.topology = topology;
    Touch();
    return Result<void>::Ok();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const
{
    if (GetTopology(subMesh) != MeshTopology::Triangles)
    {
        return EMPTY_INDICES;
    }
    return GetIndices(subMesh);
}

// Joins the triangle lists in sub-mesh order and skips other topologies. GetSubMeshOfTriangle and
// GetIndexStart count the same way, so their numbers fit this joined list.
std::vector<int> Mesh::GetTriangles() const
{
    std::vector<int> all;
    all.reserve(static_cast<std::size_t>(GetTriangleCount()) * 3);
    for (const SubMesh& subMesh : mSubMeshes)
    {
        if (subMesh.topology == MeshTopology::Triangles)
        {
            all.insert(all.end(), subMesh.indices.begin(), subMesh.indices.end());
        }
    }
    return all;
}

Result<void> Mesh::SetTriangles(std::vector<int> triangles, int subMesh)
{
    return SetIndices(std::move(triangles), MeshTopology::Triangles, subMesh);
}

int Mesh::GetTriangleCount() const
{
    std::size_t count = 0;
    for (const SubMesh& subMesh : mSubMeshes)
    {
        if (subMesh.topology == MeshTopology::Triangles)
        {
            count += subMesh.indices.size() / 3;
        }
    }
    return static_cast<int>(count);
}

int Mesh::GetSubMeshOfTriangle(int triangleIndex) const
{
    if (triangleIndex < 0)
    {
        return -1;
    }
    // With sub-meshes of 2 and 3 triangles, triangle 3 is not below 2, so first becomes 2; 3 is
    // below 2 + 3, which gives sub-mesh 1. Triangle 5 is past the end and gives -1.
    int first = 0;
    for (std::size_t i = 0; i < mSubMeshes.size(); ++i)
    {
        if (mSubMeshes[i].topology != MeshTopology::Triangles)
        {
            continue;
        }
        const int count = static_cast<int>(mSubMeshes[i].indices.size() / 3);
        if (triangleIndex < first + count)
        {
            return static_cast<int>(i);
        }
        first += count;
    }
    return -1;
}

int Mesh::GetIndexStart(int subMesh) const
{
    // Sub-meshes of 6 triangle indices, 4 line indices and 3 triangle indices start at 0, 6 and 6,
    // since lines take no room in the joined list. A number past the end gives the total length, a
    // negative one 0.
    int start = 0;
    for (int i = 0; i < subMesh && i < GetSubMeshCount(); ++i)
    {
        if (mSubMeshes[static_cast<std::size_t>(i)].topology == MeshTopology::Triangles)
        {
            start += static_cast<int>(mSubMeshes[static_cast<std::size_t>(i)].indices.size());
        }
    }
    return start;
}

void Mesh::SetBounds(const Bounds& bounds)
{
    // A box set by hand lasts until the vertices are set again, the mesh is cleared, combined or
    // assigned to, or RecalculateBounds is called.
    mBounds = bounds;
    Touch();
}

void Mesh::RecalculateBounds()
{
    if (mVertices.empty())
    {
        mBounds = Bounds();
    }
    else
    {
        // Starting from a real vertex rather than zero keeps the origin out of the box of a mesh
        // that lies away from it.
        Vector3 min = mVertices.front();
        Vector3 max = mVertices.front();
        for (const Vector3& v : mVertices)
        {
            min = Vector3::Min(min, v);
            max = Vector3::Max(max, v);
        }
        mBounds = Bounds::FromMinMax(min, max);
    }
    Touch();
}

void Mesh::RecalculateNormals()
{
    // One sum per vertex: triangles sharing a vertex blend into a smooth normal, while an edge
    // stays hard where its sides have their own duplicated vertices. Swapping two corners of a
    // triangle flips its contribution.
    std::vector<Vector3> sums(mVertices.size(), Vector3::Zero());
    for (const SubMesh& subMesh : mSubMeshes)
    {
        if (subMesh.topology != MeshTopology::Triangles)
        {
            continue;
        }
        for (std::size_t i = 0; i + 2 < subMesh.indices.size(); i += 3)
        {
            const auto a = static_cast<std::size_t>(subMesh.indices[i]);
            const auto b = static_cast<std::size_t>(subMesh.indices[i + 1]);
            const auto c = static_cast<std::size_t>(subMesh.indices[i + 2]);
            // The cross product's length is twice the triangle's area, which weights the sum.
            const Vector3 face = Vector3::Cross(mVertices[b] - mVertices[a], mVertices[c] - mVertices[a]);
            // A triangle of area 2 adds a vector of length 4 and one of area 0.5 a vector of
            // length 1, so the larger pulls four times as hard.
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
    }
    for (Vector3& n : sums)
    {
        n = n.Normalized();
    }
    mNormals = std::move(sums);
    Touch();
}

// The first loop validates all parts and finds the shared attributes; the second builds the result
// in local lists. This mesh is overwritten only at the end, so a failure leaves it unchanged.
Result<void> Mesh::CombineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes, bool useMatrices)
{
    // An attribute survives only if every part has it for all its vertices; one part without
    // colours removes colours from the result. Otherwise the stream would be shorter than the
    // vertex list.
    bool allNormals = !parts.empty();
    bool allTangents = !parts.empty();
    bool allColors = !parts.empty();
    bool allUVs[UV_CHANNEL_COUNT] = {!parts.empty(), !parts.empty(), !parts.empty()};
    std::size_t vertexTotal = 0;
    for (const CombineInstance& part : parts)
    {
        if (part.mesh == nullptr || part.mesh == this)
        {
            return Result<void>::Fail("Mesh.CombineMeshes: a part has no mesh or is the target mesh");
        }
        if (part.subMeshIndex < 0 || part.subMeshIndex >= part.mesh->GetSubMeshCount())
        {
            return Result<void>::Fail("Mesh.CombineMeshes: sub-mesh " + std::to_string(part.subMeshIndex) +
                                      " out of range in '" + part.mesh->GetName() + "'");
        }
        const std::size_t count = part.mesh->mVertices.size();
        vertexTotal += count;
        allNormals = allNormals && part.mesh->mNormals.size() == count;
        allTangents = allTangents && part.mesh->mTangents.size() == count;
        allColors = allColors && part.mesh->mColors.size() == count;
        for (int c = 0; c < UV_CHANNEL_COUNT; ++c)
        {
            allUVs[c] = allUVs[c] && part.mesh->mUVs[c].size() == count;
        }
    }
    // Indices are int, so a larger total could not be addressed and the base offset below would
    // overflow.
    if (vertexTotal > static_cast<std::size_t>(INT32_MAX))
    {
        return Result<void>::Fail("Mesh.CombineMeshes: too many vertices");
    }

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Color> colors;
    std::vector<Vector2> uvs[UV_CHANNEL_COUNT];
    // One sub-mesh for each part, or a single one when merging. An empty part list still yields
    // one, as a mesh keeps at least one sub-mesh.
    std::vector<SubMesh> subMeshes(mergeSubMeshes || parts.empty() ? 1 : parts.size());
    vertices.reserve(vertexTotal);
    for (std::size_t p = 0; p < parts.size(); ++p)
    {
        const CombineInstance& part = parts[p];
        const Mesh& source = *part.mesh;
        const Matrix4x4 matrix = useMatrices ? part.transform : Matrix4x4::Identity();
        // Shifts a part's indices behind the vertices already added: after a first part of 4
        // vertices, index 2 of the second becomes 6.
        const int base = static_cast<int>(vertices.size());
        // All vertices of the source are copied, not just those its chosen sub-mesh uses, so the
        // indices need no remapping. Two parts taken from one mesh therefore store its vertices
        // twice.
        for (const Vector3& v : source.mVertices)
        {
            vertices.push_back(matrix.MultiplyPoint3x4(v));
        }
        if (allNormals)
        {
            // The inverse transpose keeps normals perpendicular under non-uniform scale.
            const Matrix4x4 normalMatrix = matrix.Inverse().Transpose();
            for (const Vector3& n : source.mNormals)
            {
                normals.push_back(normalMatrix.MultiplyVector(n).Normalized());
            }
        }
        if (allTangents)
        {
            for (const Vector4& t : source.mTangents)
            {
                // Tangents lie in the surface and so follow the matrix itself, unlike normals. The
                // w component is passed on unchanged.
                const Vector3 direction = matrix.MultiplyVector(t.XYZ()).Normalized();
                tangents.push_back(Vector4::FromVector3(direction, t.w));
            }
        }
        if (allColors)
        {
            colors.insert(colors.end(), source.mColors.begin(), source.mColors.end());
        }
        for (int c = 0; c < UV_CHANNEL_COUNT; ++c)
        {
            if (allUVs[c])
            {
                uvs[c].insert(uvs[c].end(), source.mUVs[c].begin(), source.mUVs[c].end());
            }
        }
        const SubMesh& sourceSub = source.mSubMeshes[static_cast<std::size_t>(part.subMeshIndex)];
        SubMesh& target = subMeshes[mergeSubMeshes ? 0 : p];
        target.topology = sourceSub.topology;
        for (int index : sourceSub.indices)
        {
            target.indices.push_back(index + base);
        }
    }

    mVertices = std::move(vertices);
    mNormals = std::move(normals);
    mTangents = std::move(tangents);
    mColors = std::move(colors);
    for (int c = 0; c < UV_CHANNEL_COUNT; ++c)
    {
        mUVs[c] = std::move(uvs[c]);
    }
    mSubMeshes = std::move(subMeshes);
    // Bounds come from the transformed vertices, and the Touch() inside reports the new content
    // once it is all in place.
    RecalculateBounds();
    return Result<void>::Ok();
}

} // namespace korveld::engine
