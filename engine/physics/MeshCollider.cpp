/*
 * Supplies a mesh as collider shape and turns a ray hit into texture and light-map coordinates.
 * CompleteHit finds the submesh of the hit triangle, reads its three vertex indices and blends
 * their UVs by the barycentric weights.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/physics/RaycastHit.h"
#include "engine/render/Mesh.h"

namespace korveld::engine
{
namespace
{

// Weights x, y and z belong to i0, i1 and i2; (0.5, 0.5, 0) gives the midpoint of the first edge.
Vector2 Interpolate(const std::vector<Vector2>& values, int i0, int i1, int i2, const Vector3& w)
{
    const Vector2& a = values[static_cast<std::size_t>(i0)];
    const Vector2& b = values[static_cast<std::size_t>(i1)];
    const Vector2& c = values[static_cast<std::size_t>(i2)];
    return Vector2(a.x * w.x + b.x * w.y + c.x * w.z, a.y * w.x + b.y * w.y + c.y * w.z);
}

} // namespace

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh)
{
    mMesh = std::move(mesh);
    MarkShapeChanged();
}

Bounds MeshCollider::GetLocalBounds() const
{
    return mMesh ? mMesh->GetBounds() : Bounds();
}

void MeshCollider::CompleteHit(RaycastHit& hit) const
{
    if (!mMesh || hit.triangleIndex < 0)
    {
        return;
    }
    const std::vector<Vector2>& uv0 = mMesh->GetUVs(0);
    const std::vector<Vector2>& uv1 = mMesh->GetUVs(1);
    if (uv0.empty() && uv1.empty())
    {
        return;
    }
    const int subMesh = mMesh->GetSubMeshOfTriangle(hit.triangleIndex);
    if (subMesh < 0)
    {
        return;
    }
    const std::vector<int>& indices = mMesh->GetTriangles(subMesh);
    // The hit's triangle index counts across the whole mesh, while indices holds one submesh:
    // triangle 5 with index start 12 begins at 15 - 12 = 3.
    const std::size_t first = static_cast<std::size_t>(3 * hit.triangleIndex - mMesh->GetIndexStart(subMesh));
    if (first + 2 >= indices.size())
    {
        return;
    }
    const int i0 = indices[first];
    const int i1 = indices[first + 1];
    const int i2 = indices[first + 2];
    // Each channel is filled only if the mesh has it; otherwise the hit keeps its value.
    if (!uv0.empty())
    {
        hit.textureCoord = Interpolate(uv0, i0, i1, i2, hit.barycentricCoordinate);
    }
    if (!uv1.empty())
    {
        hit.lightmapCoord = Interpolate(uv1, i0, i1, i2, hit.barycentricCoordinate);
    }
}

} // namespace korveld::engine
