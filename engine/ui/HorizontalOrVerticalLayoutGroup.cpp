/*
 * Measures children along one axis and then gives them their positions and sizes on it.
 * CalcAlongAxis adds up the child sizes, or takes the largest across the other axis, and stores
 * the totals through SetLayoutInputForAxis. SetChildrenAlongAxis reads those totals back through
 * the width and height getters, so the calculation for an axis has to run before its placement.
 * Both take the child sizes from GetChildSizes with the same flags, which keeps totals and slots
 * in agreement.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include "engine/math/Mathf.h"
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

namespace korveld::engine
{

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                   bool forceExpand, float& min, float& preferred,
                                                   float& flexible) const
{
    // Without size control the child's size delta is both min and preferred, so interpolating
    // between them leaves it unchanged.
    if (!controlSize)
    {
        min = axis == 0 ? child.GetSizeDelta().x : child.GetSizeDelta().y;
        preferred = min;
        flexible = 0.0f;
    }
    else
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand)
    {
        // A flexible size of 0 rises to 1 and takes a share of the surplus; a size of 3 stays 3.
        flexible = std::max(flexible, 1.0f);
    }
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float padding = axis == 0 ? mPadding.Horizontal() : mPadding.Vertical();
    const bool controlSize = axis == 0 ? mChildControlWidth : mChildControlHeight;
    const bool forceExpand = axis == 0 ? mChildForceExpandWidth : mChildForceExpandHeight;
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    // For a row (isVertical false), axis 0 gives false and the widths are summed; axis 1 gives
    // true and the largest height counts.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (const RectTransform* child : mRectChildren)
    {
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis)
        {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + mSpacing;
            totalPreferred += preferred + mSpacing;
            totalFlexible += flexible;
        }
    }
    // The loop added one spacing per child, one more than there are gaps: padding 20, three
    // children of 50 and spacing 10 give 200, then 190. With no children nothing was added, so
    // nothing is taken off.
    if (!alongOtherAxis && !mRectChildren.empty())
    {
        totalMin -= mSpacing;
        totalPreferred -= mSpacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const float size = SizeOf(axis);
    const bool controlSize = axis == 0 ? mChildControlWidth : mChildControlHeight;
    const bool forceExpand = axis == 0 ? mChildForceExpandWidth : mChildForceExpandHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const std::size_t count = mRectChildren.size();
    const auto childAt = [this, count](std::size_t i)
    { return mRectChildren[mReverseArrangement ? count - 1 - i : i]; };
    if (alongOtherAxis)
    {
        const float innerSize = size - (axis == 0 ? mPadding.Horizontal() : mPadding.Vertical());
        for (std::size_t i = 0; i < count; ++i)
        {
            RectTransform& child = *childAt(i);
            float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            // With size 200 and padding 20, a child of min 50 and preferred 100 gets 100, or 180
            // if it is flexible. The inner max keeps the upper bound from falling below min, which
            // std::clamp requires.
            const float required = std::clamp(innerSize, min, std::max(min, flexible > 0.0f ? size : preferred));
            const float start = GetStartOffset(axis, required);
            if (controlSize)
            {
                SetChildAlongAxis(child, axis, start, required);
            }
            else
            {
                const float own = axis == 0 ? child.GetSizeDelta().x : child.GetSizeDelta().y;
                SetChildAlongAxis(child, axis, start + (required - own) * alignment);
            }
        }
        return;
    }
    float pos = axis == 0 ? mPadding.left : mPadding.top;
    float flexibleMultiplier = 0.0f;
    const float totalPreferred = axis == 0 ? GetPreferredWidth() : GetPreferredHeight();
    const float totalMin = axis == 0 ? GetMinWidth() : GetMinHeight();
    const float totalFlexible = axis == 0 ? GetFlexibleWidth() : GetFlexibleHeight();
    const float surplus = size - totalPreferred;
    if (surplus > 0.0f)
    {
        if (totalFlexible == 0.0f)
        {
            pos = GetStartOffset(axis, totalPreferred - (axis == 0 ? mPadding.Horizontal() : mPadding.Vertical()));
        }
        else
        {
            // A surplus of 90 over a flexible total of 3 gives 30 per unit, so a child of flexible
            // 2 grows by 60.
            flexibleMultiplier = surplus / totalFlexible;
        }
    }
    float minMaxLerp = 0.0f;
    // Equal totals would divide by zero. Otherwise size 150 between min 100 and preferred 200
    // gives 0.5; below the min total the factor stays 0, so slots keep their min and may overflow.
    if (totalMin != totalPreferred)
    {
        minMaxLerp = Mathf::Clamp01((size - totalMin) / (totalPreferred - totalMin));
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        RectTransform& child = *childAt(i);
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * flexibleMultiplier;
        if (controlSize)
        {
            SetChildAlongAxis(child, axis, pos, childSize);
        }
        else
        {
            const float own = axis == 0 ? child.GetSizeDelta().x : child.GetSizeDelta().y;
            // An uncontrolled child keeps its own size and is shifted inside its slot: slot 180,
            // own 100 and alignment 0.5 move it by 40.
            SetChildAlongAxis(child, axis, pos + (childSize - own) * alignment);
        }
        pos += childSize + mSpacing;
    }
}

} // namespace korveld::engine
