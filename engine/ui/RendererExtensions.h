#pragma once

namespace korveld::engine
{

class RectTransform;

/// Whether a UI rectangle shows on screen, so long lists do work only for the rows a player can see.
struct RendererExtensions
{
    /// True when at least one of the rectangle's four world corners (screen pixels for a screen-space canvas)
    /// lies within the screen. A rectangle that covers the whole screen with every corner outside counts as
    /// not visible.
    static bool IsVisible(const RectTransform& rectTransform);
    /// The same against a screen of the given size.
    static bool IsVisible(const RectTransform& rectTransform, float screenWidth, float screenHeight);
};

} // namespace korveld::engine
