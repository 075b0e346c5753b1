#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace korveld::engine
{

class Mesh;

/// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter final : public Component
{
public:
    MeshFilter() = default;
    KV_COMPONENT_CLONE(MeshFilter)
    std::string TypeName() const override { return "MeshFilter"; }

    const std::shared_ptr<Mesh>& GetSharedMesh() const { return mMesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    /// This filter's own copy of the shared mesh (made on first use and kept until another mesh is
    /// set); none without a mesh.
    std::shared_ptr<Mesh> GetMesh();

private:
    std::shared_ptr<Mesh> mMesh;
    bool mOwnCopy = false;
};

} // namespace korveld::engine
