#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/scene/CloneContext.h"
#include "game/core/ConfigData.h"
#include "game/world/TreeRendererBase.h"

#include <memory>
#include <optional>
#include <vector>

namespace korveld::engine
{
class Material;
class Mesh;
class Transform;
} // namespace korveld::engine

namespace korveld
{

class TreePolyArea;

/// A tree renderer for the single forest on its own object: every tree of the forest at or above the detail level
/// in one billboard mesh, and the trees of the border strips near the camera as 3D meshes, one instanced draw per
/// template with all its visible trees. Billboards and 3D trees both follow ConfigData::TreeDetailLevel.
class Instanced3dTreeRenderer : public TreeRendererBase
{
public:
    KV_COMPONENT_CLONE(Instanced3dTreeRenderer)
    Instanced3dTreeRenderer() = default;

    /// One per template that has visible 3D trees.
    struct InstancingBuffer
    {
        std::shared_ptr<engine::Material> Material;
        std::shared_ptr<engine::Mesh> Mesh;
        /// One per tree found.
        std::vector<engine::Matrix4x4> Matrices;
        int InstanceCount = 0;
    };

    /// Its forest: the one on this object (set by Init).
    korveld::TreePolyArea* TreePolyArea = nullptr;

    void Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
              ISegmentManager* segmentManager, CameraManager* cameraManager) override;
    /// true rebuilds the billboard mesh; false removes this object's mesh filter and mesh renderer.
    void ShowSpriteTrees(bool enable) override;
    /// Frees the billboard mesh.
    void Release() override;
    void HandleQualityChange() override;

    /// The buffers anew from the trees of visible border strips, template by template of the library.
    void UpdateHighInstances();
    /// The billboard mesh anew: interior, then every border strip.
    void UpdateBillboardMesh();

    const std::optional<std::vector<InstancingBuffer>>& InstancingBuffers() const { return mInstancingBuffers; }
    const std::shared_ptr<engine::Mesh>& BillboardMesh() const { return mBillboardMesh; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    Instanced3dTreeRenderer(const Instanced3dTreeRenderer& other);

    const ConfigData& Settings() const;
    float ImportanceLimit() const;

    std::optional<std::vector<InstancingBuffer>> mInstancingBuffers;
    engine::Transform* mCameraTransform = nullptr;
    TreeRepo* mTreeRepo = nullptr;
    const ConfigData* mConfigData = nullptr;
    ConfigData::EQualityLevel mQualityLevel = ConfigData::EQualityLevel::High;
    std::shared_ptr<engine::Mesh> mBillboardMesh;
};

/// A tree renderer that draws nothing: the forest's trees are part of the area's baked scenery. Hiding its sprite
/// trees removes every child of its object.
class LightmapTreeRenderer : public TreeRendererBase
{
public:
    KV_COMPONENT_CLONE(LightmapTreeRenderer)

    /// Its forest; the one on this object when unset (scene reference).
    korveld::TreePolyArea* TreePolyArea = nullptr;

    void Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
              ISegmentManager* segmentManager, CameraManager* cameraManager) override;
    /// false destroys every child object of this object; true does nothing.
    void ShowSpriteTrees(bool enable) override;
    void Release() override {}
    void HandleQualityChange() override {}

    TreeRepo* GetTreeRepo() const { return mTreeRepo; }

    void RemapReferences(const engine::CloneContext& context) override { context.Remap(TreePolyArea); }

private:
    TreeRepo* mTreeRepo = nullptr;
};

} // namespace korveld
