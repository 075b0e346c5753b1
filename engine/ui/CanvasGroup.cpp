/*
 * Works out how opaque, usable and clickable an element is by walking from it up to the root and
 * combining the enabled groups on the way.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

void CanvasGroup::SetAlpha(float alpha)
{
    // NaN and infinity become fully opaque instead of reaching the clamp.
    mAlpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

void CanvasGroup::RegisterParts(RectTransform::Parts& parts, bool add)
{
    if (add)
    {
        parts.group = this;
    }
    else if (parts.group == this)
    {
        parts.group = nullptr;
    }
}

CanvasGroup::Effect CanvasGroup::EffectOn(const RectTransform& rt)
{
    Effect effect;
    for (const RectTransform* node = &rt; node != nullptr; node = node->GetParentRect())
    {
        const CanvasGroup* group = node->GetParts().group;
        if (group != nullptr && group->IsActiveAndEnabled())
        {
            // Alphas multiply, so 0.5 on the element under 0.5 on a parent gives 0.25, while the
            // flags can only be switched off.
            effect.alpha *= group->mAlpha;
            effect.interactable = effect.interactable && group->mInteractable;
            effect.blocksRaycasts = effect.blocksRaycasts && group->mBlocksRaycasts;
            if (group->mIgnoreParentGroups)
            {
                break;
            }
        }
    }
    return effect;
}

} // namespace korveld::engine
