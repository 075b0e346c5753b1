/*
 * Moves a content rectangle inside a viewport and keeps the scrollbars in step with it. Input
 * handlers and the normalised-position setters move the content at once; LateUpdate then springs
 * or coasts it, samples the drag speed, and reports changes to the scrollbars and mOnValueChanged.
 * All of them work from mViewBounds and mContentBounds, both in the viewport's local space, so
 * UpdateBounds has to run before CalculateOffset or NormalizedPosition reads them. Changes made on
 * a scrollbar come back through listeners that OnEnable adds and OnDisable removes.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
/// How far content follows a pull past its end: less and less the further it goes, never more than the view.
float RubberDelta(float overStretching, float viewSize)
{
    // The sign of the pull is kept. A pull of 100 in a view of 100 gives (1 - 1 / 1.55) * 100,
    // about 35.5.
    return (1.0f - 1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f)) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}

/// Critically damped spring towards `target` (the usual game smooth-damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime)
{
    // The floor keeps omega finite when the elasticity is set to 0.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        // output has just become target, so this sets the velocity to zero. deltaTime must be
        // above zero, which LateUpdate checks before it calls.
        velocity = (output - target) / deltaTime;
    }
    return output;
}

float Along(const Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

float& Along(Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

// Copies settings and references only. Velocity, drag state, event listeners and listener ids
// start fresh: the ids belong to callbacks that captured the other object, and a copy holding them
// could remove listeners it never added.
ScrollRect::ScrollRect(const ScrollRect& other)
    : UiBehaviour(other), IInitializePotentialDragHandler(other), IBeginDragHandler(other), IDragHandler(other),
      IEndDragHandler(other), IScrollHandler(other), mContent(other.mContent), mViewport(other.mViewport),
      mHorizontal(other.mHorizontal), mVertical(other.mVertical), mMovementType(other.mMovementType),
      mElasticity(other.mElasticity), mInertia(other.mInertia), mDecelerationRate(other.mDecelerationRate),
      mScrollSensitivity(other.mScrollSensitivity), mHorizontalScrollbar(other.mHorizontalScrollbar),
      mVerticalScrollbar(other.mVerticalScrollbar)
{
}

// The copied handles still name what the source refers to, so each one goes through the context
// after cloning.
void ScrollRect::RemapReferences(const CloneContext& context)
{
    context.Remap(mContent);
    context.Remap(mViewport);
    context.Remap(mHorizontalScrollbar);
    context.Remap(mVerticalScrollbar);
}

RectTransform* ScrollRect::GetViewport() const
{
    RectTransform* viewport = mViewport.Get();
    return viewport != nullptr ? viewport : GetRectTransform();
}

void ScrollRect::OnEnable()
{
    ConnectScrollbars();
    // Makes the next LateUpdate refresh the scrollbars and fire the event even if nothing has
    // moved.
    mHasPrevious = false;
}

void ScrollRect::OnDisable()
{
    // The listeners capture this, so they must not stay on the bars while the component is off.
    // Clearing mDragging also makes OnDrag ignore the rest of a drag in progress until a new
    // OnBeginDrag.
    DisconnectScrollbars();
    mDragging = false;
    mScrolling = false;
    mVelocity = Vector2();
}

void ScrollRect::ConnectScrollbars()
{
    // Removing first makes a repeated call harmless; otherwise one bar change would run two
    // callbacks.
    DisconnectScrollbars();
    if (Scrollbar* bar = mHorizontalScrollbar.Get())
    {
        mHorizontalListener = bar->OnValueChanged().AddListener([this](float v) { SetNormalizedPosition(v, 0); });
    }
    if (Scrollbar* bar = mVerticalScrollbar.Get())
    {
        mVerticalListener = bar->OnValueChanged().AddListener([this](float v) { SetNormalizedPosition(v, 1); });
    }
}

void ScrollRect::DisconnectScrollbars()
{
    // An id of 0 means no listener was added.
    if (Scrollbar* bar = mHorizontalScrollbar.Get(); bar != nullptr && mHorizontalListener != 0)
    {
        bar->OnValueChanged().RemoveListener(mHorizontalListener);
    }
    if (Scrollbar* bar = mVerticalScrollbar.Get(); bar != nullptr && mVerticalListener != 0)
    {
        bar->OnValueChanged().RemoveListener(mVerticalListener);
    }
    mHorizontalListener = mVerticalListener = 0;
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar)
{
    // Must come before the handle changes, because the old bar is found through it. It drops the
    // listeners of both bars, so ConnectScrollbars below adds both again.
    DisconnectScrollbars();
    mHorizontalScrollbar = scrollbar;
    if (IsActiveAndEnabled())
    {
        ConnectScrollbars();
    }
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar)
{
    DisconnectScrollbars();
    mVerticalScrollbar = scrollbar;
    if (IsActiveAndEnabled())
    {
        ConnectScrollbars();
    }
}

void ScrollRect::UpdateBounds()
{
    RectTransform* viewport = GetViewport();
    RectTransform* content = mContent.Get();
    mViewBounds = viewport != nullptr ? viewport->GetRect() : Rect();
    if (content == nullptr || viewport == nullptr)
    {
        mContentBounds = Rect();
        return;
    }
    // Goes from content space to world space and then into the viewport's local space, so a scale
    // or offset between the two is accounted for.
    const UiMatrix toViewport = viewport->GetLocalToWorld().Inverse() * content->GetLocalToWorld();
    Rect bounds = toViewport.MapBounds(content->GetRect());
    // Content smaller than the view leans to its pivot's side, so it does not spring to one edge.
    for (int axis = 0; axis < 2; ++axis)
    {
        const float viewSize = axis == 0 ? mViewBounds.width : mViewBounds.height;
        const float size = axis == 0 ? bounds.width : bounds.height;
        // Bounds smaller than the view are widened to its size. In a view 100 wide, content 60
        // wide has an excess of 40: pivot 0 leaves x alone, pivot 0.5 moves it down by 20, pivot 1
        // by 40.
        const float excess = viewSize - size;
        if (excess > 0.0f)
        {
            const float pivot = Along(content->GetPivot(), axis);
            if (axis == 0)
            {
                bounds = Rect(bounds.x - excess * pivot, bounds.y, viewSize, bounds.height);
            }
            else
            {
                bounds = Rect(bounds.x, bounds.y - excess * pivot, bounds.width, viewSize);
            }
        }
    }
    mContentBounds = bounds;
}

// Returns the shift that would bring the content back to the view's edge if it first moved by
// delta from where the bounds were measured. Zero means no gap opens on that axis, or that the
// axis is locked or the movement unrestricted.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const
{
    Vector2 offset;
    if (mMovementType == MovementType::Unrestricted)
    {
        return offset;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!(axis == 0 ? mHorizontal : mVertical))
        {
            continue;
        }
        const float d = Along(delta, axis);
        const float min = (axis == 0 ? mContentBounds.XMin() : mContentBounds.YMin()) + d;
        const float max = (axis == 0 ? mContentBounds.XMax() : mContentBounds.YMax()) + d;
        const float maxOffset = (axis == 0 ? mViewBounds.XMax() : mViewBounds.YMax()) - max;
        const float minOffset = (axis == 0 ? mViewBounds.XMin() : mViewBounds.YMin()) - min;
        // A negative value means a gap at the left or bottom, a positive maxOffset one at the
        // right or top. With the view starting at 0 and the content at 30, the offset is -30. The
        // small tolerance keeps rounding errors from counting as a gap.
        if (minOffset < -0.001f)
        {
            Along(offset, axis) = minOffset;
        }
        else if (maxOffset > 0.001f)
        {
            Along(offset, axis) = maxOffset;
        }
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    RectTransform* content = mContent.Get();
    if (content == nullptr)
    {
        return;
    }
    const Vector2 current = content->GetAnchoredPosition();
    // A locked axis keeps its present coordinate, whatever the caller worked out.
    if (!mHorizontal)
    {
        position.x = current.x;
    }
    if (!mVertical)
    {
        position.y = current.y;
    }
    if (!(position == current))
    {
        content->SetAnchoredPosition(position);
        // The bounds describe the old position until they are measured again.
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data)
{
    if (data.button == PointerButton::Left)
    {
        // Stops coasting before a drag starts. An elastic stretch still springs back, since
        // LateUpdate also acts on a non-zero offset.
        mVelocity = Vector2();
    }
}

void ScrollRect::OnBeginDrag(PointerEventData& data)
{
    RectTransform* viewport = GetViewport();
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || mContent.Get() == nullptr || viewport == nullptr)
    {
        return;
    }
    UpdateBounds();
    // Both starting points are kept so that OnDrag works from the total pointer movement instead
    // of adding up steps. Viewport space is used because it does not move with the content.
    mPointerStartLocal = viewport->WorldToLocal(data.position);
    mContentStartPosition = mContent->GetAnchoredPosition();
    mDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data)
{
    RectTransform* viewport = GetViewport();
    if (!mDragging || data.button != PointerButton::Left || !IsActiveAndEnabled() || mContent.Get() == nullptr ||
        viewport == nullptr)
    {
        return;
    }
    UpdateBounds();
    const Vector2 delta = viewport->WorldToLocal(data.position) - mPointerStartLocal;
    Vector2 position = mContentStartPosition + delta;
    // The bounds belong to the current position, so the proposed move is passed relative to that,
    // not to the drag's start.
    const Vector2 offset = CalculateOffset(position - mContent->GetAnchoredPosition());
    // This puts the content exactly at the edge, which is the final result for Clamped movement.
    position = position + offset;
    if (mMovementType == MovementType::Elastic)
    {
        if (offset.x != 0.0f)
        {
            // Elastic movement gives part of the overshoot back. Pulled 100 past the left edge of
            // a view 100 wide, offset.x is -100 and the content rests about 35.5 past the edge.
            position.x -= RubberDelta(offset.x, mViewBounds.width);
        }
        if (offset.y != 0.0f)
        {
            position.y -= RubberDelta(offset.y, mViewBounds.height);
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data)
{
    if (data.button == PointerButton::Left)
    {
        mDragging = false;
    }
}

void ScrollRect::OnScroll(PointerEventData& data)
{
    if (!IsActiveAndEnabled() || mContent.Get() == nullptr)
    {
        return;
    }
    UpdateBounds();
    // The wheel turned away from the user shows what lies above: the content moves down.
    Vector2 delta(data.scrollDelta.x, -data.scrollDelta.y);
    // With one free axis the stronger wheel direction drives it, so a sideways wheel can scroll a
    // vertical list: (3, 1) becomes (0, 3).
    if (mVertical && !mHorizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
        {
            delta.y = delta.x;
        }
        delta.x = 0.0f;
    }
    if (mHorizontal && !mVertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
        {
            delta.x = delta.y;
        }
        delta.y = 0.0f;
    }
    if (data.IsScrolling())
    {
        // Read by the next LateUpdate to soften the spring, then cleared there.
        mScrolling = true;
    }
    Vector2 position = mContent->GetAnchoredPosition() + delta * mScrollSensitivity;
    // Only Clamped stops at the edge here; Elastic may go past it and is pulled back in
    // LateUpdate.
    if (mMovementType == MovementType::Clamped)
    {
        position = position + CalculateOffset(position - mContent->GetAnchoredPosition());
    }
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate()
{
    RectTransform* content = mContent.Get();
    if (content == nullptr)
    {
        return;
    }
    UpdateBounds();
    const float dt = Time::Current().UnscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2());
    // A drag owns the position, so spring and inertia wait until it ends. A zero dt is left out
    // because SmoothDamp may divide by it.
    if (dt > 0.0f && !mDragging && (!(offset == Vector2()) || !(mVelocity == Vector2())))
    {
        Vector2 position = content->GetAnchoredPosition();
        for (int axis = 0; axis < 2; ++axis)
        {
            if (mMovementType == MovementType::Elastic && Along(offset, axis) != 0.0f)
            {
                float speed = Along(mVelocity, axis);
                // Three times the usual time in a frame with wheel input, so the spring does not
                // fight the wheel so hard.
                const float smoothTime = mScrolling ? mElasticity * 3.0f : mElasticity;
                Along(position, axis) = SmoothDamp(Along(position, axis),
                                                       Along(position, axis) + Along(offset, axis), speed,
                                                       smoothTime, dt);
                // Speeds under one unit per second are cut to zero; otherwise the ever smaller
                // remainder would keep the movement going.
                if (std::fabs(speed) < 1.0f)
                {
                    speed = 0.0f;
                }
                Along(mVelocity, axis) = speed;
            }
            else if (mInertia)
            {
                float& speed = Along(mVelocity, axis);
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a
                // speed of 1000 is down to 135 after one second, however many frames that took.
                speed *= std::pow(mDecelerationRate, dt);
                if (std::fabs(speed) < 1.0f)
                {
                    speed = 0.0f;
                }
                Along(position, axis) += speed * dt;
            }
            else
            {
                Along(mVelocity, axis) = 0.0f;
            }
        }
        if (mMovementType == MovementType::Clamped)
        {
            // The earlier offset was for the position before coasting, so it is worked out again
            // for the proposed one.
            offset = CalculateOffset(position - content->GetAnchoredPosition());
            position = position + offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (mDragging && mInertia && dt > 0.0f)
    {
        // Has to run before mPrevPosition is updated below, or the difference would be zero.
        // Blending by dt * 10, which is 0.2 at 0.02 seconds, evens out jerky pointer movement; the
        // result is the speed the content coasts at after release.
        const Vector2 newVelocity = (content->GetAnchoredPosition() - mPrevPosition) * (1.0f / dt);
        mVelocity = Vector2::Lerp(mVelocity, newVelocity, dt * 10.0f);
    }
    // A resized view or content also counts as a change, since either alters the normalised
    // position and the bar's size.
    if (!mHasPrevious || !(mViewBounds == mPrevViewBounds) || !(mContentBounds == mPrevContentBounds) ||
        !(content->GetAnchoredPosition() == mPrevPosition))
    {
        UpdateScrollbars(offset);
        mOnValueChanged.Invoke(GetNormalizedPosition());
        // Recorded after the event, so a move made by a listener is already part of what the next
        // frame compares with.
        mPrevViewBounds = mViewBounds;
        mPrevContentBounds = mContentBounds;
        mPrevPosition = content->GetAnchoredPosition();
        mHasPrevious = true;
    }
    mScrolling = false;
}

void ScrollRect::UpdateScrollbars(const Vector2& offset)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        Scrollbar* bar = axis == 0 ? mHorizontalScrollbar.Get() : mVerticalScrollbar.Get();
        if (bar == nullptr)
        {
            continue;
        }
        const float contentSize = axis == 0 ? mContentBounds.width : mContentBounds.height;
        const float viewSize = axis == 0 ? mViewBounds.width : mViewBounds.height;
        // The handle shows the visible share and shrinks while stretched: a view of 100 over
        // content of 400 gives 0.25, and with a stretch of 20 it gives 0.2.
        bar->SetSize(contentSize > 0.0f ? Mathf::Clamp01((viewSize - std::fabs(Along(offset, axis))) / contentSize)
                                        : 1.0f);
        // Without notification, because the bar's listener would otherwise call
        // SetNormalizedPosition and move the content again.
        bar->SetValueWithoutNotify(NormalizedPosition(axis));
    }
}

float ScrollRect::NormalizedPosition(int axis) const
{
    const float contentMin = axis == 0 ? mContentBounds.XMin() : mContentBounds.YMin();
    const float viewMin = axis == 0 ? mViewBounds.XMin() : mViewBounds.YMin();
    const float contentSize = axis == 0 ? mContentBounds.width : mContentBounds.height;
    const float viewSize = axis == 0 ? mViewBounds.width : mViewBounds.height;
    // Nothing is hidden here, and the division below would be by zero or nearly so.
    if (contentSize <= viewSize + 0.001f)
    {
        return viewMin > contentMin ? 1.0f : 0.0f;
    }
    // Content of 400 in a view of 100 hides 300; with its start 150 before the view's, the result
    // is 0.5. It is not clamped, so a stretch can give values below 0 or above 1.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

Vector2 ScrollRect::GetNormalizedPosition()
{
    UpdateBounds();
    return Vector2(NormalizedPosition(0), NormalizedPosition(1));
}

void ScrollRect::SetNormalizedPosition(const Vector2& value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

float ScrollRect::GetHorizontalNormalizedPosition()
{
    UpdateBounds();
    return NormalizedPosition(0);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    SetNormalizedPosition(value, 0);
}

float ScrollRect::GetVerticalNormalizedPosition()
{
    UpdateBounds();
    return NormalizedPosition(1);
}

void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    SetNormalizedPosition(value, 1);
}

// Moves one axis even if dragging is switched off for it, since it bypasses
// SetContentAnchoredPosition. Listeners of mOnValueChanged hear of the move in the next
// LateUpdate, not from here.
void ScrollRect::SetNormalizedPosition(float value, int axis)
{
    RectTransform* content = mContent.Get();
    // NaN or infinity would otherwise end up in the content's position.
    if (content == nullptr || !std::isfinite(value))
    {
        return;
    }
    UpdateBounds();
    const float contentSize = axis == 0 ? mContentBounds.width : mContentBounds.height;
    const float viewSize = axis == 0 ? mViewBounds.width : mViewBounds.height;
    const float hidden = contentSize - viewSize;
    // The reverse of NormalizedPosition: with 300 hidden, a value of 0.5 puts the content's start
    // 150 before the view's.
    const float contentMinTarget = (axis == 0 ? mViewBounds.XMin() : mViewBounds.YMin()) - value * hidden;
    const float contentMin = axis == 0 ? mContentBounds.XMin() : mContentBounds.YMin();
    Vector2 position = content->GetAnchoredPosition();
    const float moved = Along(position, axis) + contentMinTarget - contentMin;
    // Tiny differences are skipped, so rounding does not cause a move or cancel the velocity.
    if (std::fabs(Along(position, axis) - moved) > 0.01f)
    {
        Along(position, axis) = moved;
        content->SetAnchoredPosition(position);
        // Only the axis that was set stops coasting.
        mVelocity = axis == 0 ? Vector2(0.0f, mVelocity.y) : Vector2(mVelocity.x, 0.0f);
        UpdateBounds();
    }
}

} // namespace korveld::engine
