#pragma once

#include <vector>

namespace korveld
{
namespace engine
{
class ScrollRect;
}

class DotElement;

/// The page in focus of a sideways paged viewer (the help and the news viewers): its dot black among white ones and
/// a smooth scroll of the strip to the page (position 0 the first page, 1 the last).
class PageFlip
{
public:
    static constexpr float DURATION = 0.7f;

    /// Focus on `focused` without a scroll running.
    void Reset(int focused = 0);
    /// The strip position of page `idx` of `pages`; a single page stays at the start.
    static float PagePosition(int idx, int pages);
    /// Focuses `idx` (clamped to the dots; nothing without dots) and scrolls there from where the strip stands.
    void Focus(int idx, engine::ScrollRect* scroll, const std::vector<DotElement*>& dots, int pages);
    /// The page before and after the focused one among `count`, wrapping around.
    int Previous(int count) const { return mFocused > 0 ? mFocused - 1 : count - 1; }
    int Next(int count) const { return mFocused + 1 < count ? mFocused + 1 : 0; }
    /// Moves the strip on by `dt` seconds; with `holdAtTarget` the strip is kept on its page once there.
    void Step(float dt, engine::ScrollRect* scroll, bool holdAtTarget);

    int Focused() const { return mFocused; }
    float Target() const { return mTarget; }

private:
    int mFocused = 0;
    float mMoveTimer = 0.0f;
    float mOriginal = 0.0f;
    float mTarget = 0.0f;
};

} // namespace korveld
