/*
 * Sets a panel's width from its parent's size while holding the ratio within two bounds.
 * LateUpdate compares the current sizes of panel and parent with the pair stored by the last
 * UpdateRect and runs it again when either differs. UpdateRect stores that pair after writing the
 * width, so its own change does not set off another round.
 */
#include "engine/ui/FlexibleAspect.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
// Null for a root transform and for a parent without a RectTransform; callers then take the
// parent's size as zero.
RectTransform* ParentRect(const RectTransform& rt)
{
    Transform* parent = rt.GetTransform()->GetParent();
    return parent != nullptr ? parent->GetGameObject()->GetComponent<RectTransform>() : nullptr;
}
} // namespace

void FlexibleAspect::UpdateRect()
{
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr || !IsActiveAndEnabled())
    {
        return;
    }
    mDrivesWidth = false;
    RectTransform* parent = ParentRect(*rt);
    const Vector2 parentSize = parent != nullptr ? Vector2(parent->GetRect().width, parent->GetRect().height)
                                                 : Vector2();
    // A parent without height has no ratio to speak of; it counts as the widest possible one.
    const float aspect = parentSize.y > 0.0f ? parentSize.x / parentSize.y : MaxAspect + 1.0f;
    float width = parentSize.x;
    if (aspect < MinAspect || aspect > MaxAspect)
    {
        // The inner max keeps the bounds in order, which std::clamp requires, when MaxAspect lies
        // below MinAspect. With bounds 1 and 2, a 2400 by 1000 parent has ratio 2.4, clamped to 2,
        // so a panel 900 high becomes 1800 wide.
        mAspectRatio = std::clamp(aspect, MinAspect, std::max(MinAspect, MaxAspect));
        mDrivesWidth = true;
        width = rt->GetRect().height * mAspectRatio;
    }
    else
    {
        mAspectRatio = aspect;
    }
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    mSeenOwnSize = Vector2(rt->GetRect().width, rt->GetRect().height);
    mSeenParentSize = parentSize;
}

void FlexibleAspect::OnEnable()
{
    UpdateRect();
}

void FlexibleAspect::OnDisable()
{
    mDrivesWidth = false;
    if (RectTransform* rt = GetRectTransform())
    {
        LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
    }
}

void FlexibleAspect::LateUpdate()
{
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr)
    {
        return;
    }
    RectTransform* parent = ParentRect(*rt);
    const Vector2 own(rt->GetRect().width, rt->GetRect().height);
    const Vector2 parentSize = parent != nullptr ? Vector2(parent->GetRect().width, parent->GetRect().height)
                                                 : Vector2();
    if (own != mSeenOwnSize || parentSize != mSeenParentSize)
    {
        UpdateRect();
    }
}

} // namespace korveld::engine
