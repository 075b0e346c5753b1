/*
 * Scrolls a paged strip to a chosen page and recolours its dots. Focus notes where the strip
 * stands and where the page lies and starts the timer; later Step calls ease between the two until
 * the timer runs out. Reset changes numbers alone, so dots and strip keep their look until the
 * next Focus.
 */
#include "game/core/PageFlip.h"

#include "engine/math/Mathf.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "game/core/HelpPopup.h"

#include <algorithm>

namespace korveld
{

namespace
{
const engine::Color DOT_FOCUSED(0.0f, 0.0f, 0.0f, 1.0f);
const engine::Color DOT_OTHER(1.0f, 1.0f, 1.0f, 1.0f);

void Mark(const std::vector<DotElement*>& dots, int idx, const engine::Color& color)
{
    if (idx >= 0 && idx < static_cast<int>(dots.size()) && dots[static_cast<std::size_t>(idx)] != nullptr &&
        dots[static_cast<std::size_t>(idx)]->DotImage != nullptr)
    {
        dots[static_cast<std::size_t>(idx)]->DotImage->SetColor(color);
    }
}
} // namespace

void PageFlip::Reset(int focused)
{
    mFocused = focused;
    mMoveTimer = 0.0f;
    mOriginal = 0.0f;
    mTarget = 0.0f;
}

float PageFlip::PagePosition(int idx, int pages)
{
    // Three pages lie at 0, 0.5 and 1; the test keeps a single page from dividing by zero.
    return pages > 1 ? static_cast<float>(idx) / static_cast<float>(pages - 1) : 0.0f;
}

void PageFlip::Focus(int idx, engine::ScrollRect* scroll, const std::vector<DotElement*>& dots, int pages)
{
    if (dots.empty())
    {
        return;
    }
    idx = std::clamp(idx, 0, static_cast<int>(dots.size()) - 1);
    // The old dot is whitened before the new one is blackened, so focusing the same page again
    // leaves its dot black.
    Mark(dots, mFocused, DOT_OTHER);
    mOriginal = scroll != nullptr ? scroll->GetHorizontalNormalizedPosition() : mTarget;
    mTarget = PagePosition(idx, pages);
    mMoveTimer = DURATION;
    Mark(dots, idx, DOT_FOCUSED);
    mFocused = idx;
}

void PageFlip::Step(float dt, engine::ScrollRect* scroll, bool holdAtTarget)
{
    if (scroll == nullptr)
    {
        return;
    }
    if (mMoveTimer > 0.0f)
    {
        // Clamping at zero makes the last fraction exactly 1: with 0.1 s left and a dt of 0.3 the
        // strip lands on the target instead of passing it.
        mMoveTimer = std::max(0.0f, mMoveTimer - dt);
        scroll->SetHorizontalNormalizedPosition(
            engine::Mathf::SmoothStep(mOriginal, mTarget, (DURATION - mMoveTimer) / DURATION));
    }
    else if (holdAtTarget)
    {
        scroll->SetHorizontalNormalizedPosition(mTarget);
    }
}

} // namespace korveld
