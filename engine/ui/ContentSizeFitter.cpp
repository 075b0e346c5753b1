/*
 * Resizes the rectangle along one axis, 0 for width and 1 for height, to the minimum or preferred
 * size that the layout measures report for it.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/ui/LayoutUtility.h"

namespace korveld::engine
{

void ContentSizeFitter::Fit(int axis)
{
    const FitMode mode = axis == 0 ? mHorizontalFit : mVerticalFit;
    RectTransform* rt = GetRectTransform();
    if (mode == FitMode::Unconstrained || rt == nullptr)
    {
        return;
    }
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                                : LayoutUtility::GetPreferredSize(*rt, axis);
    const Rect current = rt->GetRect();
    // Skips the write when the size already matches exactly, so a settled layout is not resized
    // again.
    if ((axis == 0 ? current.width : current.height) != size)
    {
        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                      size);
    }
}

} // namespace korveld::engine
