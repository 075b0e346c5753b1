#pragma once

#include "engine/scene/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

/// A scroll position 0..1 shown by a handle whose length is the visible share (`size`): dragging the handle, or
/// pressing on the track beside it (one page towards the press), or arrow keys along its direction change it.
/// Scroll views drive their scrollbars and follow them.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler
{
public:
    using Direction = BarDirection;

    Scrollbar() = default;
    Scrollbar(const Scrollbar& other);
    KV_COMPONENT_CLONE(Scrollbar)
    std::string TypeName() const override { return "Scrollbar"; }
    void RemapReferences(const CloneContext& context) override;

    float GetValue() const { return mValue; }
    /// Clamped to 0..1 (and to the steps when numberOfSteps > 1); fires onValueChanged when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// The handle's share of the track, 0..1.
    float GetSize() const { return mSize; }
    void SetSize(float size);
    /// Discrete positions (0 or 1 = continuous).
    int GetNumberOfSteps() const { return mNumberOfSteps; }
    void SetNumberOfSteps(int steps);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction direction);
    RectTransform* GetHandleRect() const { return mHandleRect.Get(); }
    void SetHandleRect(RectTransform* rect);
    UiEvent<float>& OnValueChanged() { return mOnValueChanged; }

    void OnPointerDown(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnMove(AxisEventData& data) override;

protected:
    void OnEnable() override;

private:
    friend class UiComponentFields;
    void Set(float value, bool notify);
    void UpdateVisuals();
    int Axis() const { return AxisOf(mDirection); }
    bool Reversed() const { return IsReversed(mDirection); }
    /// Pointer position along the track as a value, with the grab offset.
    float ValueAt(const Vector2& screenPoint) const;

    float mValue = 0.0f;
    float mSize = 0.2f;
    int mNumberOfSteps = 0;
    Direction mDirection = Direction::LeftToRight;
    Handle<RectTransform> mHandleRect;
    float mGrabOffset = 0.0f;
    bool mDragging = false;
    UiEvent<float> mOnValueChanged;
};

} // namespace korveld::engine
