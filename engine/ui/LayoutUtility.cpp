/*
 * Merges the sizes reported by the layout sources on one object into a single min, preferred or
 * flexible value per axis. The three queries hand a getter to one shared routine, which asks the
 * registered sources and then the LayoutElement. Nothing is cached here, so a result is only as
 * current as the values the sources hold when asked.
 */
#include "engine/ui/LayoutUtility.h"

#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
// Sources of priority 0 reporting 40 and 60 give 60. Adding one of priority 1 that reports 50
// gives 50, but if it reports -1 the result stays 60.
template <class Getter> float Combine(const RectTransform& rt, Getter get, float fallback)
{
    const RectTransform::Parts& parts = rt.GetParts();
    float value = fallback;
    int priority = -1000000;
    const auto consider = [&](const ILayoutElement* element, const Component* component)
    {
        if (element == nullptr || !component->IsActiveAndEnabled())
            return;
        const float v = get(*element);
        const int p = element->GetLayoutPriority();
        // Leaving before the priority is recorded keeps a source without an opinion from hiding
        // lower ones that have one.
        if (v < 0.0f)
            return;
        if (p > priority)
        {
            priority = p;
            value = v;
        }
        else if (p == priority)
        {
            // Equal priorities: the larger opinion wins, as a container must hold what its content asks for.
            value = std::max(value, v);
        }
    };
    for (const RectTransform::Parts::LayoutSource& source : parts.layoutSources)
        consider(source.element, source.component);
    if (parts.layoutElement != nullptr && !parts.layoutElement->GetIgnoreLayout())
        consider(parts.layoutElement, parts.layoutElement);
    return value;
}
} // namespace

float LayoutUtility::GetMinSize(const RectTransform& rt, int axis)
{
    return axis == 0 ? Combine(rt, [](const ILayoutElement& e) { return e.GetMinWidth(); }, 0.0f)
                     : Combine(rt, [](const ILayoutElement& e) { return e.GetMinHeight(); }, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rt, int axis)
{
    const float preferred = axis == 0 ? Combine(rt, [](const ILayoutElement& e) { return e.GetPreferredWidth(); }, 0.0f)
                                      : Combine(rt, [](const ILayoutElement& e) { return e.GetPreferredHeight(); }, 0.0f);
    // With a min of 80 and a preferred size of 50 the result is 80.
    return std::max(preferred, GetMinSize(rt, axis));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rt, int axis)
{
    return axis == 0 ? Combine(rt, [](const ILayoutElement& e) { return e.GetFlexibleWidth(); }, 0.0f)
                     : Combine(rt, [](const ILayoutElement& e) { return e.GetFlexibleHeight(); }, 0.0f);
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rt)
{
    // A disabled LayoutElement does not take its object out of the layout, even with the ignore
    // flag set.
    const LayoutElement* element = rt.GetParts().layoutElement;
    return element != nullptr && element->IsActiveAndEnabled() && element->GetIgnoreLayout();
}

} // namespace korveld::engine
