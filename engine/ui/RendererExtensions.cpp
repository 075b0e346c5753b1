/*
 * Tests a UI rectangle's world corners against a screen rectangle that starts at (0, 0), taking
 * the size from Screen when the caller gives none.
 */
#include "engine/ui/RendererExtensions.h"

#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"

namespace korveld::engine
{

bool RendererExtensions::IsVisible(const RectTransform& rectTransform)
{
    const Screen& screen = Screen::Get();
    return IsVisible(rectTransform, static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight()));
}

bool RendererExtensions::IsVisible(const RectTransform& rectTransform, float screenWidth, float screenHeight)
{
    for (const Vector3& corner : rectTransform.GetWorldCorners())
    {
        // The edges count as inside: with a width of 1920, x = 1920 passes and 1921 does not.
        if (corner.x >= 0.0f && corner.x <= screenWidth && corner.y >= 0.0f && corner.y <= screenHeight)
        {
            return true;
        }
    }
    return false;
}

} // namespace korveld::engine
