#pragma once

#include <memory>

#include "engine/physics/Collider.h"

namespace korveld::engine
{

class Mesh;

/// Collider over the triangles of a mesh (all triangle sub-meshes, one-sided: rays hit the clockwise front faces).
/// The world keeps its own copy of the geometry and rebuilds it when a mesh is assigned (also the same mesh again)
/// or the mesh's change counter moves. Hits report the triangle index (numbering of Mesh::GetTriangles()), the
/// barycentric weights and the mesh's uv0 / uv1 at the hit.
///
/// A mesh collider on a simulated (non-kinematic) body takes part in queries but not in contacts.
class MeshCollider : public Collider
{
public:
    MeshCollider() = default;
    KV_COMPONENT_CLONE(MeshCollider)

    ColliderKind GetKind() const override { return ColliderKind::Mesh; }
    std::string TypeName() const override { return "MeshCollider"; }

    const std::shared_ptr<Mesh>& GetSharedMesh() const { return mMesh; }
    /// Assigns the mesh (nullptr: no geometry); always triggers a rebuild.
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    Bounds GetLocalBounds() const override;
    const Mesh* GetMeshGeometry() const override { return mMesh.get(); }
    void CompleteHit(RaycastHit& hit) const override;

private:
    std::shared_ptr<Mesh> mMesh;
};

} // namespace korveld::engine
