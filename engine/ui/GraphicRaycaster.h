#pragma once

#include "engine/ui/BaseRaycaster.h"

namespace korveld::engine
{

/// Makes a canvas receive pointer events: hit tests its raycast-target graphics (in drawing order, inside their
/// masks, where their canvas groups block raycasts). Put it on the root canvas object. Canvases drawn into render
/// textures are never hit.
class GraphicRaycaster : public BaseRaycaster
{
public:
    GraphicRaycaster() = default;
    GraphicRaycaster(const GraphicRaycaster& other) : BaseRaycaster(other) {}
    KV_COMPONENT_CLONE(GraphicRaycaster)
    std::string TypeName() const override { return "GraphicRaycaster"; }

    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
};

} // namespace korveld::engine
