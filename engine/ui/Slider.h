#pragma once

#include "engine/scene/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

/// Which way a slider or scrollbar grows. The numbers are stored in scene files.
enum class BarDirection
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
/// 0 for the horizontal directions, 1 for the vertical ones.
inline int AxisOf(BarDirection direction)
{
    return direction == BarDirection::LeftToRight || direction == BarDirection::RightToLeft ? 0 : 1;
}
/// Whether the value grows towards the start of its axis (right to left, top to bottom).
inline bool IsReversed(BarDirection direction)
{
    return direction == BarDirection::RightToLeft || direction == BarDirection::TopToBottom;
}

/// A value between min and max set by dragging the handle or pressing on the track, or by arrow keys and the
/// gamepad along its direction (a tenth of the range, or 1 for whole numbers, per step). The fill rectangle
/// grows from the start edge to the value and the handle sits at it. A slider that is not interactable and has no
/// transition is a progress bar.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler
{
public:
    using Direction = BarDirection;

    Slider() = default;
    Slider(const Slider& other);
    KV_COMPONENT_CLONE(Slider)
    std::string TypeName() const override { return "Slider"; }
    void RemapReferences(const CloneContext& context) override;

    float GetMinValue() const { return mMinValue; }
    float GetMaxValue() const { return mMaxValue; }
    /// Sets the range (swapped when given the wrong way round); the value is clamped into it, notified.
    void SetRange(float minValue, float maxValue);
    bool GetWholeNumbers() const { return mWholeNumbers; }
    void SetWholeNumbers(bool value);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction direction);

    float GetValue() const { return mValue; }
    /// Clamped into the range (and rounded for whole numbers); fires onValueChanged when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// The value as 0..1 of the range (0 for an empty range).
    float GetNormalizedValue() const;
    void SetNormalizedValue(float value);
    UiEvent<float>& OnValueChanged() { return mOnValueChanged; }

    RectTransform* GetFillRect() const { return mFillRect.Get(); }
    void SetFillRect(RectTransform* rect);
    RectTransform* GetHandleRect() const { return mHandleRect.Get(); }
    void SetHandleRect(RectTransform* rect);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnMove(AxisEventData& data) override;

protected:
    void OnEnable() override;

private:
    friend class UiComponentFields;
    void Set(float value, bool notify);
    float Clamp(float value) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& data);
    int Axis() const { return AxisOf(mDirection); }
    bool Reversed() const { return IsReversed(mDirection); }

    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
    bool mWholeNumbers = false;
    float mValue = 0.0f;
    Direction mDirection = Direction::LeftToRight;
    Handle<RectTransform> mFillRect;
    Handle<RectTransform> mHandleRect;
    /// Where on the handle the drag grabbed it (local to the handle), so the handle does not jump.
    Vector2 mGrabOffset;
    UiEvent<float> mOnValueChanged;
};

} // namespace korveld::engine
