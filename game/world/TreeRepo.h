#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
}

namespace korveld
{

/// The tree templates of an area by layer, and the sprite sheet the distant trees are drawn from.
class TreeRepo : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TreeRepo)

    struct TreeTemplate
    {
        /// Size of the template tree, metres.
        engine::Vector3 Size = engine::Vector3(1.0f, 1.0f, 1.0f);
        /// Tile number of the tree in the sprite sheet, counted row by row from the bottom left.
        std::int32_t BillboardOffset = 0;
    };

    struct TreeLayer
    {
        std::vector<TreeTemplate> Templates;
    };

    std::vector<TreeLayer> TreeLayers;
    /// Tiles per row and number of rows of the sprite sheet.
    std::int32_t BillboardsTilingX = 1;
    std::int32_t BillboardsTilingY = 1;
    std::shared_ptr<engine::Material> SpritesMaterial;

    /// The template of a tree, or null for indices outside the repository.
    const TreeTemplate* GetTemplate(std::int32_t layerIdx, std::int32_t templateIdx) const
    {
        if (layerIdx < 0 || static_cast<std::size_t>(layerIdx) >= TreeLayers.size())
        {
            return nullptr;
        }
        const auto& templates = TreeLayers[static_cast<std::size_t>(layerIdx)].Templates;
        if (templateIdx < 0 || static_cast<std::size_t>(templateIdx) >= templates.size())
        {
            return nullptr;
        }
        return &templates[static_cast<std::size_t>(templateIdx)];
    }
};

} // namespace korveld
