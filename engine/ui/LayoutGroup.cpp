/*
 * Common ground for layout groups: gathers the children to arrange, keeps the size totals of each
 * axis and places children from the top left corner. Axis 0 is horizontal, any other vertical.
 * CalculateLayoutInputHorizontal rebuilds mRectChildren, so it has to run before that list is
 * used.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

namespace korveld::engine
{

// The child list is not copied, since its pointers refer to the other group's children.
LayoutGroup::LayoutGroup(const LayoutGroup& other)
    : UiBehaviour(other), ILayoutElement(other), mPadding(other.mPadding), mChildAlignment(other.mChildAlignment)
{
}

void LayoutGroup::RegisterParts(RectTransform::Parts& parts, bool add)
{
    if (add)
    {
        parts.layoutGroup = this;
        parts.layoutSources.push_back(RectTransform::Parts::LayoutSource{this, this});
        return;
    }
    // Cleared only while it still points here, so another group registered since stays in place.
    if (parts.layoutGroup == this)
    {
        parts.layoutGroup = nullptr;
    }
    std::erase_if(parts.layoutSources,
                  [this](const auto& source) { return source.element == static_cast<ILayoutElement*>(this); });
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    mRectChildren.clear();
    const Transform* transform = GetTransform();
    for (std::size_t i = 0; i < transform->ChildCount(); ++i)
    {
        const GameObject* child = transform->GetChild(i)->GetGameObject();
        if (!child->IsActiveSelf())
        {
            continue;
        }
        RectTransform* rt = RectTransform::Of(*child);
        if (rt != nullptr && !LayoutUtility::IgnoresLayout(*rt))
        {
            mRectChildren.push_back(rt);
        }
    }
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
{
    mTotalMin[axis] = totalMin;
    mTotalPreferred[axis] = totalPreferred;
    mTotalFlexible[axis] = totalFlexible;
}

float LayoutGroup::SizeOf(int axis) const
{
    const RectTransform* rt = GetRectTransform();
    const Rect rect = rt != nullptr ? rt->GetRect() : Rect();
    return axis == 0 ? rect.width : rect.height;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    const int anchor = static_cast<int>(mChildAlignment);
    // Alignments are numbered in rows of three: 5 gives column 2, so 1.0 across, and row 1, so 0.5
    // down.
    return axis == 0 ? static_cast<float>(anchor % 3) * 0.5f : static_cast<float>(anchor / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const
{
    const float required = requiredSpaceWithoutPadding + (axis == 0 ? mPadding.Horizontal() : mPadding.Vertical());
    const float surplus = SizeOf(axis) - required;
    // With size 200, padding of 10 on both sides and content of 100, the surplus is 80; centred,
    // the content starts at 10 + 40 = 50.
    return (axis == 0 ? mPadding.left : mPadding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos)
{
    const float size = axis == 0 ? child.GetSizeDelta().x : child.GetSizeDelta().y;
    const Vector2 anchor(0.0f, 1.0f);
    if (child.GetAnchorMin() != anchor || child.GetAnchorMax() != anchor)
    {
        child.SetAnchors(anchor, anchor);
    }
    Vector2 position = child.GetAnchoredPosition();
    if (axis == 0)
    {
        position.x = pos + size * child.GetPivot().x;
    }
    else
    {
        // `pos` counts downwards while y grows upwards, hence the signs: pos 10, size 40 and pivot
        // 0.5 give -30.
        position.y = -pos - size * (1.0f - child.GetPivot().y);
    }
    child.SetAnchoredPosition(position);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size)
{
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

} // namespace korveld::engine
