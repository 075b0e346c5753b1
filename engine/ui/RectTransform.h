#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/UiMatrix.h"

#include <array>
#include <vector>

namespace korveld::engine
{

class Canvas;
class CanvasGroup;
class ContentSizeFitter;
class GameObject;
class Graphic;
class ILayoutElement;
class LayoutElement;
class LayoutGroup;
class RectMask2D;

/// The rectangle of an interface element, placed relative to its parent's rectangle.
///
/// Anchors (normalised points of the parent's rectangle, min and max) and the size delta give the size: each axis
/// is parent size x (anchorMax - anchorMin) + sizeDelta. The pivot (normalised point of the own rectangle) sits at
/// the anchor reference point (the anchors' span interpolated by the pivot) plus the anchored position. The
/// object's Transform adds its local rotation, scale and z; its local x and y are kept in step with the anchored
/// position and are not meant to be set directly.
///
/// "World" coordinates of interface elements are the pixels of the canvas's target (origin bottom-left): the
/// screen for overlay canvases, the camera's target for camera canvases. Units inside a canvas are canvas units
/// (pixels divided by the canvas scale factor).
///
/// Add it before any other interface component of the object (they add one themselves when it is missing).
class RectTransform final : public Component
{
public:
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Edge
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };

    RectTransform() = default;
    RectTransform(const RectTransform& other);
    KV_COMPONENT_CLONE(RectTransform)
    std::string TypeName() const override { return "RectTransform"; }

    /// The rect transform of `object`, or null (the fast path for objects that were built the usual way, with it
    /// as their first component).
    static RectTransform* Of(const GameObject& object);
    /// The rect transform of `object`, added when missing.
    static RectTransform* Ensure(GameObject& object);

    const Vector2& GetAnchorMin() const { return mAnchorMin; }
    const Vector2& GetAnchorMax() const { return mAnchorMax; }
    const Vector2& GetPivot() const { return mPivot; }
    const Vector2& GetAnchoredPosition() const { return mAnchoredPosition; }
    const Vector2& GetSizeDelta() const { return mSizeDelta; }
    void SetAnchorMin(const Vector2& value);
    void SetAnchorMax(const Vector2& value);
    /// Both anchors at once.
    void SetAnchors(const Vector2& min, const Vector2& max);
    void SetPivot(const Vector2& value);
    void SetAnchoredPosition(const Vector2& value);
    void SetSizeDelta(const Vector2& value);
    /// Fills the parent: anchors 0..1, no size delta, no offset.
    void Stretch();

    /// Lower-left and upper-right corners relative to the anchors (canvas units).
    Vector2 GetOffsetMin() const;
    Vector2 GetOffsetMax() const;
    void SetOffsetMin(const Vector2& value);
    void SetOffsetMax(const Vector2& value);

    /// The rectangle in local coordinates (the pivot is the origin), from the parent's rectangle as it is now.
    Rect GetRect() const;
    Vector2 GetSize() const { return GetRect().Size(); }
    /// Sets the size along `axis` to `size` keeping the anchors (the size delta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors to one edge of the parent and places the element `inset` from it with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// Corners in local coordinates: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    /// Corners in target pixels (see class comment), same order.
    std::array<Vector3, 4> GetWorldCorners() const;
    /// Local coordinates to target pixels.
    UiMatrix GetLocalToWorld() const;
    /// Target pixels to local coordinates.
    Vector2 WorldToLocal(const Vector2& world) const { return GetLocalToWorld().Inverse().Apply(world); }
    /// Whether the target pixel `point` lies inside the rectangle.
    bool ContainsWorldPoint(const Vector2& point) const;

    /// The parent's rect transform, or null.
    RectTransform* GetParentRect() const;
    /// The canvas this element is drawn by (its own or the nearest above), or null.
    Canvas* GetCanvas() const;

    /// The parent rectangle a root element measures against: a zero rectangle unless a canvas sets it.
    /// Internal to the toolkit.
    Rect ComputeRect(const Rect& parentRect) const;
    /// Local placement for a parent rectangle: translation to the pivot, then the Transform's rotation and scale.
    UiMatrix ComputeLocalMatrix(const Rect& parentRect) const;

    /// The toolkit's components on this object, registered by themselves (internal to the toolkit).
    struct Parts
    {
        Graphic* graphic = nullptr;
        RectMask2D* mask = nullptr;
        CanvasGroup* group = nullptr;
        Canvas* canvas = nullptr;
        LayoutGroup* layoutGroup = nullptr;
        ContentSizeFitter* fitter = nullptr;
        LayoutElement* layoutElement = nullptr;
        /// Layout sources of this object (graphics and groups), LayoutElement excluded, with their components.
        struct LayoutSource
        {
            ILayoutElement* element;
            const Component* component;
        };
        std::vector<LayoutSource> layoutSources;
    };
    Parts& GetParts() { return mParts; }
    const Parts& GetParts() const { return mParts; }

    /// Bumped by every change of the rectangle's own values (anchors, pivot, position, size).
    std::uint32_t GetChangeCount() const { return mChangeCount; }

    // ---- Layout passes (internal to the toolkit) ----
    /// While a pass runs, elements it visited answer GetRect from the pass's copy, kept up to date as the pass
    /// changes them, so layout reads stay O(1) instead of walking up to the canvas each time.
    static void BeginPass();
    static void EndPass();
    /// Recomputes this element's rectangle from its parent's for the running pass (and marks it visited).
    const Rect& RefreshPassRect();
    /// The same with the parent's rect transform given (null for a root or a canvas root), saving the lookup.
    const Rect& RefreshPassRect(const RectTransform* parent);
    /// The rect transform of child `index` (of this object's transform), cached between calls while the child
    /// stays the same; null when it has none. Internal to the toolkit's passes.
    RectTransform* ChildRect(std::size_t index, const Transform& child);

protected:
    void Awake() override;

private:
    void Changed();
    /// Mirrors the placement into the Transform's local x and y.
    void SyncTransform(const Rect& parentRect);
    Rect ParentRect() const;

    Vector2 mAnchorMin = Vector2(0.5f, 0.5f);
    Vector2 mAnchorMax = Vector2(0.5f, 0.5f);
    Vector2 mPivot = Vector2(0.5f, 0.5f);
    Vector2 mAnchoredPosition;
    Vector2 mSizeDelta = Vector2(100.0f, 100.0f);
    std::uint32_t mChangeCount = 0;
    Parts mParts;
    Rect mPassRect;
    std::uint32_t mPassStamp = 0;
    /// The parent as the running pass found it.
    const RectTransform* mPassParent = nullptr;
    struct ChildLink
    {
        const Transform* transform;
        Handle<RectTransform> rect;
    };
    std::vector<ChildLink> mChildLinks;

    friend class UiSystem;
};

} // namespace korveld::engine
