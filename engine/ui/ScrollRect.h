#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/Handle.h"
#include "engine/scene/HookList.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

class Scrollbar;

/// A scroll view: moves its content inside the viewport (a RectMask2D clips it) by dragging, with inertia after
/// the drag, by the wheel, and through scrollbars; past the ends it stretches elastically and springs back, stops
/// hard, or runs free. Pages of a paged list are set through the normalised position (0 = left / bottom, 1 =
/// right / top).
class ScrollRect : public UiBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler
{
public:
    enum class MovementType
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);
    KV_COMPONENT_CLONE(ScrollRect)
    std::string TypeName() const override { return "ScrollRect"; }
    void RemapReferences(const CloneContext& context) override;

    RectTransform* GetContent() const { return mContent.Get(); }
    void SetContent(RectTransform* content) { mContent = content; }
    /// The visible area (its own rectangle when none).
    RectTransform* GetViewport() const;
    void SetViewport(RectTransform* viewport) { mViewport = viewport; }
    bool GetHorizontal() const { return mHorizontal; }
    void SetHorizontal(bool value) { mHorizontal = value; }
    bool GetVertical() const { return mVertical; }
    void SetVertical(bool value) { mVertical = value; }
    MovementType GetMovementType() const { return mMovementType; }
    void SetMovementType(MovementType type) { mMovementType = type; }
    /// Seconds the content takes to spring back after an elastic stretch.
    float GetElasticity() const { return mElasticity; }
    void SetElasticity(float seconds) { mElasticity = seconds; }
    bool GetInertia() const { return mInertia; }
    void SetInertia(bool value) { mInertia = value; }
    /// Share of the speed kept after one second of coasting (0 stops at once).
    float GetDecelerationRate() const { return mDecelerationRate; }
    void SetDecelerationRate(float rate) { mDecelerationRate = rate; }
    /// Canvas units moved per wheel notch.
    float GetScrollSensitivity() const { return mScrollSensitivity; }
    void SetScrollSensitivity(float value) { mScrollSensitivity = value; }
    Scrollbar* GetHorizontalScrollbar() const { return mHorizontalScrollbar.Get(); }
    void SetHorizontalScrollbar(Scrollbar* scrollbar);
    Scrollbar* GetVerticalScrollbar() const { return mVerticalScrollbar.Get(); }
    void SetVerticalScrollbar(Scrollbar* scrollbar);

    /// Canvas units per second the content coasts at.
    const Vector2& GetVelocity() const { return mVelocity; }
    void SetVelocity(const Vector2& velocity) { mVelocity = velocity; }
    void StopMovement() { mVelocity = Vector2(); }

    /// 0..1 per axis (0 = content's left / bottom edge at the viewport's); with content smaller than the
    /// viewport, 0 or 1 by which side it leans to.
    Vector2 GetNormalizedPosition();
    void SetNormalizedPosition(const Vector2& value);
    float GetHorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float GetVerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    /// Fires with the normalised position whenever the content moved.
    UiEvent<Vector2>& OnValueChanged() { return mOnValueChanged; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class UiComponentFields;

    void UpdateBounds();
    Vector2 CalculateOffset(const Vector2& delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPosition(float value, int axis);
    float NormalizedPosition(int axis) const;
    void UpdateScrollbars(const Vector2& offset);
    void ConnectScrollbars();
    void DisconnectScrollbars();

    Handle<RectTransform> mContent;
    Handle<RectTransform> mViewport;
    bool mHorizontal = true;
    bool mVertical = true;
    MovementType mMovementType = MovementType::Elastic;
    float mElasticity = 0.1f;
    bool mInertia = true;
    float mDecelerationRate = 0.135f;
    float mScrollSensitivity = 40.0f;
    Handle<Scrollbar> mHorizontalScrollbar;
    Handle<Scrollbar> mVerticalScrollbar;

    Vector2 mVelocity;
    bool mDragging = false;
    bool mScrolling = false;
    Vector2 mPointerStartLocal;
    Vector2 mContentStartPosition;
    /// Viewport and content bounds in the viewport's local coordinates.
    Rect mViewBounds;
    Rect mContentBounds;
    Rect mPrevViewBounds;
    Rect mPrevContentBounds;
    Vector2 mPrevPosition;
    bool mHasPrevious = false;
    HookId mHorizontalListener = 0;
    HookId mVerticalListener = 0;
    UiEvent<Vector2> mOnValueChanged;
};

} // namespace korveld::engine
