#pragma once

#include "engine/scene/CloneContext.h"
#include "game/world/TreeRendererBase.h"

#include <memory>

namespace korveld::engine
{
class Mesh;
}

namespace korveld
{

class TreePolyArea;

/// Draws every tree of one forest area as a horizontal textured square 10 m above the tree's base, all in one mesh
/// with the repository's sprite material: seen from above, the square stands in for the crown. No level of detail.
class SpriteTreeRenderer : public TreeRendererBase
{
public:
    KV_COMPONENT_CLONE(SpriteTreeRenderer)
    SpriteTreeRenderer() = default;

    /// Height of the squares above the tree bases, metres.
    static constexpr float SPRITE_HEIGHT = 10.0f;

    /// The forest drawn; the one on this object when unset (scene reference).
    korveld::TreePolyArea* TreePolyArea = nullptr;

    /// Builds the mesh from the area's interior trees, then those of every border part; only the repository is
    /// used of the arguments.
    void Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
              ISegmentManager* segmentManager, CameraManager* cameraManager) override;
    void ShowSpriteTrees(bool /*enable*/) override {}
    /// Frees the mesh.
    void Release() override;
    void HandleQualityChange() override {}

    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    SpriteTreeRenderer(const SpriteTreeRenderer& other);

    TreeRepo* mTreeRepo = nullptr;
    std::shared_ptr<engine::Mesh> mMesh;
};

} // namespace korveld
