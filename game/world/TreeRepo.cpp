/*
 * Resolves layer and template index pairs to tree templates, and derives each template's mesh,
 * material and size from its prefab. The renderer is found first and the mesh is read from the
 * filter beside it, so both describe the same object. Both refresh passes end by raising the
 * layers' raster spacing from the template sizes held at that moment.
 */
#include "game/world/TreeRepo.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace korveld
{

const TreeRepo::TreeTemplate* TreeRepo::GetTemplate(std::int32_t layerIdx, std::int32_t templateIdx) const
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
    // Points into the layer's own vector, so changing the layer or template lists can leave it
    // dangling.
    return &templates[static_cast<std::size_t>(templateIdx)];
}

int TreeRepo::TemplateCount(std::int32_t layerIdx) const
{
    if (layerIdx < 0 || static_cast<std::size_t>(layerIdx) >= TreeLayers.size())
    {
        return 0;
    }
    return static_cast<int>(TreeLayers[static_cast<std::size_t>(layerIdx)].Templates.size());
}

engine::MeshRenderer* TreeRepo::FindTemplateRenderer(const engine::GameObject* prefab)
{
    if (prefab == nullptr)
    {
        return nullptr;
    }
    if (auto* own = prefab->GetComponent<engine::MeshRenderer>())
    {
        return own;
    }
    // Templates usually sit under an inactive parent, so inactive children count.
    return prefab->GetComponentInChildren<engine::MeshRenderer>(true);
}

std::shared_ptr<engine::Mesh> TreeRepo::FindTemplateMesh(const engine::GameObject* prefab)
{
    const engine::MeshRenderer* renderer = FindTemplateRenderer(prefab);
    if (renderer == nullptr)
    {
        return nullptr;
    }
    // The renderer may sit on a child, so the filter is sought on the renderer's object, not on
    // the prefab.
    const auto* filter = renderer->GetGameObject()->GetComponent<engine::MeshFilter>();
    return filter != nullptr ? filter->GetSharedMesh() : nullptr;
}

void TreeRepo::Prepare()
{
    for (TreeLayer& layer : TreeLayers)
    {
        for (TreeTemplate& entry : layer.Templates)
        {
            const engine::MeshRenderer* renderer = FindTemplateRenderer(entry.Prefab);
            // Null is assigned too, so a repeated call drops the material of a prefab that has
            // lost its renderer.
            entry.CombinedMaterial = renderer != nullptr ? renderer->GetSharedMaterial() : nullptr;
            entry.CombinedMesh = FindTemplateMesh(entry.Prefab);
        }
    }
    RaiseRasterSizes();
}

void TreeRepo::RecalcSizes()
{
    for (TreeLayer& layer : TreeLayers)
    {
        for (TreeTemplate& entry : layer.Templates)
        {
            // A template without a mesh keeps its present Size, which still counts towards the
            // raster.
            if (auto mesh = FindTemplateMesh(entry.Prefab))
            {
                entry.Size = mesh->GetBounds().Size();
            }
        }
    }
    RaiseRasterSizes();
}

void TreeRepo::RaiseRasterSizes()
{
    for (TreeLayer& layer : TreeLayers)
    {
        for (const TreeTemplate& entry : layer.Templates)
        {
            // The spacing only grows: 10 with a 12 by 7 footprint becomes 12, and stays 12 if the
            // template later shrinks.
            layer.RasterSize = std::max({layer.RasterSize, entry.Size.x, entry.Size.z});
        }
    }
}

void TreeRepo::RemapReferences(const engine::CloneContext& context)
{
    for (TreeLayer& layer : TreeLayers)
    {
        for (TreeTemplate& entry : layer.Templates)
        {
            context.Remap(entry.Prefab);
        }
    }
}

} // namespace korveld
