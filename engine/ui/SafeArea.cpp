/*
 * Turns the screen's safe area into anchor fractions of the root canvas's target, then clears size
 * delta and anchored position so no extra offset is left on the anchors.
 */
#include "engine/ui/SafeArea.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace korveld::engine
{

void SafeArea::Apply()
{
    RectTransform* rt = GetRectTransform();
    Canvas* canvas = rt != nullptr ? rt->GetCanvas() : nullptr;
    if (rt == nullptr || canvas == nullptr)
    {
        return;
    }
    const Rect target = canvas->GetRootCanvas()->GetTargetRect();
    // An empty target would make the divisions below divide by zero.
    if (target.width <= 0.0f || target.height <= 0.0f)
    {
        return;
    }
    const Rect safe = RenderSystem::Get().GetScreen().GetSafeArea();
    // A safe area from 100 to 1900 on a target 2000 wide starting at 0 gives 0.05 and 0.95.
    const Vector2 min(std::clamp((safe.XMin() - target.x) / target.width, 0.0f, 1.0f),
                      std::clamp((safe.YMin() - target.y) / target.height, 0.0f, 1.0f));
    // The lower limit is min, so max cannot fall below it.
    const Vector2 max(std::clamp((safe.XMax() - target.x) / target.width, min.x, 1.0f),
                      std::clamp((safe.YMax() - target.y) / target.height, min.y, 1.0f));
    if (rt->GetAnchorMin() != min || rt->GetAnchorMax() != max)
    {
        rt->SetAnchors(min, max);
    }
    if (rt->GetSizeDelta() != Vector2() || rt->GetAnchoredPosition() != Vector2())
    {
        rt->SetSizeDelta(Vector2());
        rt->SetAnchoredPosition(Vector2());
    }
}

} // namespace korveld::engine
