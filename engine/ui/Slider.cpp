/*
 * Keeps a number within a range and shows it by anchoring a fill and a handle along one axis.
 * Setters, drags and arrow moves all change the value through Set, which clamps it, lays out the
 * visuals and then notifies. OnPointerDown has to come before OnDrag, because it stores the grab
 * offset that UpdateDrag subtracts.
 */
#include "engine/ui/Slider.h"

#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

// The value-changed event and the grab offset are not taken over from the source.
Slider::Slider(const Slider& other)
    : Selectable(other), IDragHandler(other), IInitializePotentialDragHandler(other), mMinValue(other.mMinValue),
      mMaxValue(other.mMaxValue), mWholeNumbers(other.mWholeNumbers), mValue(other.mValue),
      mDirection(other.mDirection), mFillRect(other.mFillRect), mHandleRect(other.mHandleRect)
{
}

void Slider::RemapReferences(const CloneContext& context)
{
    Selectable::RemapReferences(context);
    context.Remap(mFillRect);
    context.Remap(mHandleRect);
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // Assigned directly rather than through Set, so enabling a slider corrects its value without
    // raising the event.
    mValue = Clamp(mValue);
    UpdateVisuals();
}

float Slider::Clamp(float value) const
{
    // NaN and infinities fall back to the minimum; std::clamp would let a NaN through.
    if (!std::isfinite(value))
    {
        value = mMinValue;
    }
    value = std::clamp(value, mMinValue, mMaxValue);
    if (mWholeNumbers)
    {
        value = std::round(value);
    }
    return value;
}

void Slider::SetRange(float minValue, float maxValue)
{
    // std::clamp requires its lower bound not to exceed the upper one, so a reversed pair is
    // swapped.
    if (minValue > maxValue)
    {
        std::swap(minValue, maxValue);
    }
    mMinValue = minValue;
    mMaxValue = maxValue;
    Set(mValue, true);
    // Set returns early when the value is unchanged, yet its place on the track can move: 5 sits
    // at 0.5 in 0..10 but at 0.25 in 0..20.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value)
{
    mWholeNumbers = value;
    Set(mValue, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction direction)
{
    mDirection = direction;
    UpdateVisuals();
}

void Slider::SetValue(float value)
{
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value)
{
    Set(value, false);
}

void Slider::Set(float value, bool notify)
{
    const float clamped = Clamp(value);
    // Also ends the recursion when a listener sets the same value again.
    if (clamped == mValue)
    {
        return;
    }
    mValue = clamped;
    // Done before the event, so listeners find the slider already laid out.
    UpdateVisuals();
    if (notify)
    {
        mOnValueChanged.Invoke(mValue);
    }
}

float Slider::GetNormalizedValue() const
{
    // An empty range counts as position 0, which avoids dividing by its zero length.
    return mMaxValue > mMinValue ? Mathf::InverseLerp(mMinValue, mMaxValue, mValue) : 0.0f;
}

void Slider::SetNormalizedValue(float value)
{
    SetValue(Mathf::Lerp(mMinValue, mMaxValue, value));
}

void Slider::SetFillRect(RectTransform* rect)
{
    mFillRect = rect;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect)
{
    mHandleRect = rect;
    UpdateVisuals();
}

void Slider::UpdateVisuals()
{
    const float t = GetNormalizedValue();
    const int axis = Axis();
    if (RectTransform* fill = mFillRect.Get())
    {
        // The fill spans its parent across the axis and is cut along it. At t = 0.3 it covers 0 to
        // 0.3, or 0.7 to 1 when reversed.
        Vector2 min(0.0f, 0.0f);
        Vector2 max(1.0f, 1.0f);
        if (Reversed())
        {
            (axis == 0 ? min.x : min.y) = 1.0f - t;
        }
        else
        {
            (axis == 0 ? max.x : max.y) = t;
        }
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = mHandleRect.Get())
    {
        Vector2 min(0.0f, 0.0f);
        Vector2 max(1.0f, 1.0f);
        // Both anchors get the same value along the axis, so the handle sits at a point and is not
        // stretched.
        const float at = Reversed() ? 1.0f - t : t;
        (axis == 0 ? min.x : min.y) = at;
        (axis == 0 ? max.x : max.y) = at;
        handle->SetAnchors(min, max);
    }
}

void Slider::UpdateDrag(const PointerEventData& data)
{
    // The handle moves within its parent (the handle area), the fill within its own parent otherwise.
    RectTransform* handle = mHandleRect.Get();
    RectTransform* area = handle != nullptr ? handle->GetParentRect()
                                            : (mFillRect.Get() != nullptr ? mFillRect->GetParentRect() : nullptr);
    if (area == nullptr)
    {
        area = GetRectTransform();
    }
    const Rect rect = area->GetRect();
    const Vector2 local = area->WorldToLocal(data.position) - mGrabOffset;
    const int axis = Axis();
    const float size = axis == 0 ? rect.width : rect.height;
    if (size <= 0.0f)
    {
        return;
    }
    // The rect's origin need not be 0: with x = -100, width 200 and local x = 50, t is 150 / 200 =
    // 0.75, or 0.25 when reversed.
    float t = ((axis == 0 ? local.x - rect.x : local.y - rect.y)) / size;
    t = Mathf::Clamp01(t);
    SetNormalizedValue(Reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& data)
{
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    // The base class takes the selection and the pressed state from this press.
    Selectable::OnPointerDown(data);
    mGrabOffset = Vector2();
    RectTransform* handle = mHandleRect.Get();
    if (handle != nullptr && handle->ContainsWorldPoint(data.position))
    {
        // Grabbed on the handle: keep the grip point under the pointer.
        mGrabOffset = handle->WorldToLocal(data.position);
        // Only the part along the axis matters to the value.
        mGrabOffset = Vector2(Axis() == 0 ? mGrabOffset.x : 0.0f, Axis() == 1 ? mGrabOffset.y : 0.0f);
    }
    else
    {
        // A press off the handle moves the value there at once.
        UpdateDrag(data);
    }
}

void Slider::OnDrag(PointerEventData& data)
{
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    UpdateDrag(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data)
{
    // A slider follows the pointer from the first pixel.
    data.useDragThreshold = false;
}

void Slider::OnMove(AxisEventData& data)
{
    if (!IsActiveAndEnabled() || !IsInteractable())
    {
        Selectable::OnMove(data);
        return;
    }
    const bool horizontalMove = data.moveDir == MoveDirection::Left || data.moveDir == MoveDirection::Right;
    // Moves across the slider's axis stay ordinary navigation.
    if ((Axis() == 0) != horizontalMove)
    {
        Selectable::OnMove(data);
        return;
    }
    const float step = mWholeNumbers ? 1.0f : (mMaxValue - mMinValue) * 0.1f;
    const bool increase = data.moveDir == MoveDirection::Right || data.moveDir == MoveDirection::Up;
    // On a reversed horizontal slider Left raises the value: increase is false, Reversed() is
    // true, so the sign is +1.
    const float sign = (increase != Reversed()) ? 1.0f : -1.0f;
    SetValue(mValue + sign * step);
    // Consumed even when the value is already at its limit.
    data.Use();
}

} // namespace korveld::engine
