/*
 * Keeps a value and a handle size, both from 0 to 1, and shows them through the handle's anchors
 * along one axis of its track. Presses, drags and directional moves all end in Set, which clamps,
 * snaps to steps and fires the event only on a real change. UpdateVisuals turns the value into a
 * handle position and ValueAt turns a pointer position back into a value, so the two must stay
 * exact opposites.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

// The event's listeners and the drag state are not copied.
Scrollbar::Scrollbar(const Scrollbar& other)
    : Selectable(other), IBeginDragHandler(other), IDragHandler(other), IInitializePotentialDragHandler(other),
      mValue(other.mValue), mSize(other.mSize), mNumberOfSteps(other.mNumberOfSteps), mDirection(other.mDirection),
      mHandleRect(other.mHandleRect)
{
}

void Scrollbar::RemapReferences(const CloneContext& context)
{
    Selectable::RemapReferences(context);
    context.Remap(mHandleRect);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    // Needed here because Set skips the visuals when the value is unchanged.
    UpdateVisuals();
}

void Scrollbar::SetValue(float value)
{
    Set(value, true);
}

void Scrollbar::SetValueWithoutNotify(float value)
{
    Set(value, false);
}

void Scrollbar::Set(float value, bool notify)
{
    float v = std::isfinite(value) ? Mathf::Clamp01(value) : 0.0f;
    if (mNumberOfSteps > 1)
    {
        const float steps = static_cast<float>(mNumberOfSteps - 1);
        // Five steps leave four intervals: 0.6 * 4 is 2.4, rounds to 2 and gives 0.5. With 0 or 1
        // steps the value stays continuous.
        v = std::round(v * steps) / steps;
    }
    // Also ends feedback: a listener that sets the same value again causes no further event.
    if (v == mValue)
    {
        return;
    }
    mValue = v;
    UpdateVisuals();
    if (notify)
    {
        mOnValueChanged.Invoke(mValue);
    }
}

void Scrollbar::SetSize(float size)
{
    mSize = std::isfinite(size) ? Mathf::Clamp01(size) : 1.0f;
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps)
{
    mNumberOfSteps = std::clamp(steps, 0, 11);
    // Snaps the present value to the new steps and notifies if that changes it.
    Set(mValue, true);
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction direction)
{
    mDirection = direction;
    UpdateVisuals();
}

void Scrollbar::SetHandleRect(RectTransform* rect)
{
    mHandleRect = rect;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals()
{
    RectTransform* handle = mHandleRect.Get();
    if (handle == nullptr)
    {
        return;
    }
    // The handle travels only the track left over by its size. Value 0.25 with size 0.2 gives 0.2,
    // so the anchors run from 0.2 to 0.4, or from 0.6 to 0.8 when reversed.
    const float movement = mValue * (1.0f - mSize);
    float start = Reversed() ? 1.0f - mSize - movement : movement;
    float end = start + mSize;
    Vector2 min(0.0f, 0.0f);
    Vector2 max(1.0f, 1.0f);
    (Axis() == 0 ? min.x : min.y) = start;
    (Axis() == 0 ? max.x : max.y) = end;
    handle->SetAnchors(min, max);
}

float Scrollbar::ValueAt(const Vector2& screenPoint) const
{
    RectTransform* handle = mHandleRect.Get();
    const RectTransform* track = handle != nullptr ? handle->GetParentRect() : GetRectTransform();
    if (track == nullptr)
    {
        return mValue;
    }
    const Rect rect = track->GetRect();
    const Vector2 local = track->WorldToLocal(screenPoint);
    const float length = (Axis() == 0 ? rect.width : rect.height) * (1.0f - mSize);
    // A handle that fills the track has no room to move, so the value stays and the division is
    // avoided.
    if (length <= 0.0f)
    {
        return mValue;
    }
    // The handle's start edge follows the pointer minus where the handle was grabbed.
    const float along = (Axis() == 0 ? local.x - rect.x : local.y - rect.y) - mGrabOffset;
    // On a track of 200 with size 0.2, length is 160. A start edge at 120 gives 0.75, or 0.25 when
    // reversed.
    const float t = Mathf::Clamp01(along / length);
    return Reversed() ? 1.0f - t : t;
}

void Scrollbar::OnPointerDown(PointerEventData& data)
{
    Selectable::OnPointerDown(data);
    if (data.button != PointerButton::Left || !IsInteractable())
    {
        return;
    }
    RectTransform* handle = mHandleRect.Get();
    if (handle != nullptr && !handle->ContainsWorldPoint(data.position))
    {
        // A press on the track moves one page (the handle's size) towards it.
        const auto corners = handle->GetWorldCorners();
        const float lowEdge = Axis() == 0 ? corners[0].x : corners[0].y;
        const float pointer = Axis() == 0 ? data.position.x : data.position.y;
        const bool towardsHigh = pointer > lowEdge;
        // Reversing flips the direction: a press above the handle takes 0.5 with size 0.2 to 0.7,
        // or to 0.3 when reversed.
        const bool increase = towardsHigh != Reversed();
        SetValue(mValue + (increase ? mSize : -mSize));
    }
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& data)
{
    // Lets the handle follow the pointer without first crossing a drag threshold.
    data.useDragThreshold = false;
}

void Scrollbar::OnBeginDrag(PointerEventData& data)
{
    // Cleared first, so a drag refused below is ignored by OnDrag too.
    mDragging = false;
    RectTransform* handle = mHandleRect.Get();
    if (data.button != PointerButton::Left || !IsInteractable() || handle == nullptr)
    {
        return;
    }
    const RectTransform* track = handle->GetParentRect();
    if (track == nullptr)
    {
        return;
    }
    // Grab offset: the pointer's distance from the handle's start edge, in the track's units.
    const Vector2 local = track->WorldToLocal(data.pressPosition);
    // Measured from the handle's lower edge in either direction: ValueAt turns that edge back into a value.
    const auto corners = handle->GetWorldCorners();
    const Vector2 handleStart = track->WorldToLocal(Vector2(corners[0].x, corners[0].y));
    // Pressed at 95 with the handle's edge at 80, the offset is 15; ValueAt subtracts it so the
    // handle does not jump to the pointer.
    mGrabOffset = Axis() == 0 ? local.x - handleStart.x : local.y - handleStart.y;
    mDragging = true;
}

void Scrollbar::OnDrag(PointerEventData& data)
{
    if (!mDragging || data.button != PointerButton::Left || !IsInteractable())
    {
        return;
    }
    SetValue(ValueAt(data.position));
}

void Scrollbar::OnMove(AxisEventData& data)
{
    if (!IsInteractable())
    {
        Selectable::OnMove(data);
        return;
    }
    const bool horizontalMove = data.moveDir == MoveDirection::Left || data.moveDir == MoveDirection::Right;
    // Moves across the bar's axis are left to Selectable.
    if ((Axis() == 0) != horizontalMove)
    {
        Selectable::OnMove(data);
        return;
    }
    // One step per move, such as 0.25 with five steps, or a tenth when continuous.
    const float step = mNumberOfSteps > 1 ? 1.0f / static_cast<float>(mNumberOfSteps - 1) : 0.1f;
    const bool increase = data.moveDir == MoveDirection::Right || data.moveDir == MoveDirection::Up;
    SetValue(mValue + ((increase != Reversed()) ? step : -step));
    // The move is used up even at an end of the range, where the value stays put.
    data.Use();
}

} // namespace korveld::engine
