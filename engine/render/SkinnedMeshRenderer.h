#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/render/Renderer.h"

namespace korveld::engine
{

class Mesh;
class Transform;

/// Draws a shared mesh deformed by a rig: bones are transforms of the object tree (procedural rigs
/// move them), handed to the backend as matrices in bone order with each draw: each bone's world
/// matrix times the mesh's bind pose of that bone when the mesh has one bind pose per bone (a vertex
/// is then carried to the world by its weighted bones alone), else the bone's world matrix.
class SkinnedMeshRenderer final : public Renderer
{
public:
    SkinnedMeshRenderer() = default;
    KV_COMPONENT_CLONE(SkinnedMeshRenderer)
    std::string TypeName() const override { return "SkinnedMeshRenderer"; }
    void RemapReferences(const CloneContext& context) override;

    const std::shared_ptr<Mesh>& GetSharedMesh() const { return mMesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mMesh = std::move(mesh); }
    /// Bone transforms (not owned; in the renderer's object tree). Missing bones stay as nullptr and
    /// draw with the renderer's own matrix.
    const std::vector<Transform*>& GetBones() const { return mBones; }
    void SetBones(std::vector<Transform*> bones) { mBones = std::move(bones); }
    Transform* GetRootBone() const { return mRootBone; }
    void SetRootBone(Transform* bone) { mRootBone = bone; }
    /// Draw even when outside every view volume (the rig may move the mesh anywhere).
    bool GetUpdateWhenOffscreen() const { return mUpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update) { mUpdateWhenOffscreen = update; }

    const Mesh* GetDrawnMesh() const override { return mMesh.get(); }
    void AppendDraws(std::vector<DrawCall>& draws) const override;
    bool CanBeCulled() const override { return !mUpdateWhenOffscreen; }

private:
    std::shared_ptr<Mesh> mMesh;
    std::vector<Transform*> mBones;
    Transform* mRootBone = nullptr;
    bool mUpdateWhenOffscreen = false;
};

} // namespace korveld::engine
