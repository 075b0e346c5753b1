#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
} // namespace korveld::engine

namespace korveld
{

/// The tree library of an area: tree templates by layer, the billboard atlas layout and the materials of the
/// distant trees. Every value is scene data; Prepare fills the combined mesh and material of each template.
class TreeRepo : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TreeRepo)

    struct TreeTemplate
    {
        /// The 3D tree: an object with a mesh filter and a mesh renderer, one material per sub-mesh (scene
        /// reference, usually an inactive template object).
        engine::GameObject* Prefab = nullptr;
        /// Ready-made billboard (two crossed quads: 8 vertices, 12 indices); null: built from Size.
        std::shared_ptr<engine::Mesh> BillboardPrefab;
        /// Tile of this template in the billboard atlas, counted row by row from the bottom left.
        std::int32_t BillboardOffset = 0;
        /// Bounding size of the 3D template at scale 1, metres.
        engine::Vector3 Size = engine::Vector3(1.0f, 1.0f, 1.0f);
        /// Range of the random scale of scattered trees.
        float HeightMultMin = 1.0f;
        float HeightMultMax = 1.0f;
        /// Set by Prepare: the 3D template's first material and its mesh (shared, not copies).
        std::shared_ptr<engine::Material> CombinedMaterial;
        std::shared_ptr<engine::Mesh> CombinedMesh;
    };

    struct TreeLayer
    {
        /// Fraction of raster cells that receive a tree when forests are scattered.
        float Density = 1.0f;
        /// The layer's trees grow only in the border strips of forests.
        bool BorderOnly = false;
        /// Spacing of the scattering raster, metres; Prepare raises it to the largest template footprint.
        float RasterSize = 10.0f;
        /// Kept with the scene; the game does not read it.
        bool ShowOnMap = false;
        std::vector<TreeTemplate> Templates;
    };

    std::vector<TreeLayer> TreeLayers;
    /// Columns and rows of the billboard atlas.
    std::int32_t BillboardsTilingX = 1;
    std::int32_t BillboardsTilingY = 1;
    /// Billboards that get no fade parameters: forest interiors, switched-off border strips, and every billboard
    /// while 3D trees are off.
    std::shared_ptr<engine::Material> BillboardMaterial;
    /// Border billboards drawn together with 3D trees (receives the fade distances); none: billboards are not
    /// split.
    std::shared_ptr<engine::Material> BillboardFadeMaterial;
    /// Material of the sprite trees seen from above.
    std::shared_ptr<engine::Material> SpritesMaterial;

    /// The template of a tree, or null for indices outside the repository.
    const TreeTemplate* GetTemplate(std::int32_t layerIdx, std::int32_t templateIdx) const;
    /// Number of templates of layer `layerIdx`; 0 outside the repository.
    int TemplateCount(std::int32_t layerIdx) const;

    /// For every template: CombinedMaterial and CombinedMesh from the 3D template's mesh renderer and filter
    /// (cleared when it has none); then each layer's RasterSize is raised to its templates' largest x or z size.
    void Prepare();
    /// Authoring: every template's Size becomes the bounding size of its 3D template's mesh, then RasterSize is
    /// raised as in Prepare.
    void RecalcSizes();

    /// The mesh renderer of a 3D template: on the template object itself, else its first child that has one.
    static engine::MeshRenderer* FindTemplateRenderer(const engine::GameObject* prefab);
    /// The mesh shown by that renderer's object, or null.
    static std::shared_ptr<engine::Mesh> FindTemplateMesh(const engine::GameObject* prefab);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void RaiseRasterSizes();
};

} // namespace korveld
