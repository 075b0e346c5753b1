#include "engine/ui/GraphicRaycaster.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace korveld::engine
{

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results)
{
    Canvas* canvas = GetComponent<Canvas>();
    if (canvas == nullptr || !canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas())
    {
        return;
    }
    const Camera* camera = canvas->GetDrawingCamera();
    if (camera != nullptr && camera->GetTargetTexture() != nullptr)
    {
        return;
    }
    // One list kept for every canvas's hit tests, so a frame's pointers allocate nothing: the tests run one at a
    // time on the main thread and call nothing that tests again.
    static std::vector<UiHit> hits;
    hits.clear();
    UiSystem::Get().RaycastCanvas(*canvas, data.position, hits);
    for (const UiHit& hit : hits)
    {
        RaycastResult result;
        result.gameObject = hit.graphic->GetGameObject();
        result.module = this;
        result.graphic = hit.graphic;
        result.screenPosition = data.position;
        result.sortGroup = camera != nullptr ? 1 : 2;
        result.cameraDepth = camera != nullptr ? camera->GetDepth() : 0.0f;
        result.moduleRank = 1;
        result.sortingOrder = hit.sortingOrder;
        result.drawIndex = hit.drawIndex;
        results.push_back(result);
    }
}

} // namespace korveld::engine
