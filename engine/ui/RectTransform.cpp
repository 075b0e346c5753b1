/*
 * Derives an element's rectangle and matrix from its anchors, pivot, position and size delta
 * together with its parent's rectangle. Outside a layout pass GetRect stores nothing and climbs
 * through the parents on each call. During a pass, elements stamped with its number answer from
 * mPassRect, which Changed recomputes after a setter. A parent's change does not reach a child's
 * stored rectangle until the child is refreshed or changed itself, so passes refresh parents
 * first. The pass counters are plain globals shared by all elements, without locking.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"

#include <typeinfo>

namespace korveld::engine
{

namespace
{
/// Stamp of the layout pass running now (0 = none); each pass gets a new one.
std::uint32_t gActivePass = 0;
// Kept after EndPass so that the next pass gets a different number and stamps left by the previous
// one no longer match.
std::uint32_t gLastPass = 0;
} // namespace

void RectTransform::BeginPass()
{
    // When the counter wraps it continues at 1, because 0 means that no pass is running and is
    // also the stamp of an element not yet visited.
    gLastPass = gLastPass + 1 == 0 ? 1 : gLastPass + 1;
    gActivePass = gLastPass;
}

void RectTransform::EndPass()
{
    gActivePass = 0;
}

const Rect& RectTransform::RefreshPassRect()
{
    // A root canvas takes no parent even when its object has one in the hierarchy, so its size
    // comes from its own size delta.
    return RefreshPassRect(mParts.canvas != nullptr && mParts.canvas->IsRootCanvas() ? nullptr : GetParentRect());
}

const Rect& RectTransform::RefreshPassRect(const RectTransform* parent)
{
    mPassParent = parent;
    mPassStamp = gActivePass;
    mPassRect = ComputeRect(parent != nullptr ? parent->GetRect() : Rect());
    return mPassRect;
}

// A cached link counts only while the same Transform sits at this index and the handle still
// resolves, so reordered children and removed components lead to a new lookup. A child without a
// rect transform leaves an empty handle and is looked up each time, which also finds one added
// later.
RectTransform* RectTransform::ChildRect(std::size_t index, const Transform& child)
{
    if (index < mChildLinks.size() && mChildLinks[index].transform == &child)
    {
        if (RectTransform* cached = mChildLinks[index].rect.Get())
        {
            return cached;
        }
    }
    RectTransform* rect = Of(*child.GetGameObject());
    if (mChildLinks.size() <= index)
    {
        mChildLinks.resize(index + 1, ChildLink{nullptr, {}});
    }
    mChildLinks[index] = ChildLink{&child, Handle<RectTransform>(rect)};
    return rect;
}

// Parts, child links and pass state are left at their defaults because in the original they point
// to its own components, children and parent.
RectTransform::RectTransform(const RectTransform& other)
    : Component(other), mAnchorMin(other.mAnchorMin), mAnchorMax(other.mAnchorMax), mPivot(other.mPivot),
      mAnchoredPosition(other.mAnchoredPosition), mSizeDelta(other.mSizeDelta)
{
    // The copy's components register themselves when they awake.
}

RectTransform* RectTransform::Of(const GameObject& object)
{
    // The exact type comparison is enough because the class is final. If the component at this
    // index is another type or no longer alive, the general search below decides.
    if (Component* first = object.ComponentAt(1); first != nullptr && typeid(*first) == typeid(RectTransform) &&
                                                   first->IsAlive())
    {
        return static_cast<RectTransform*>(first);
    }
    return object.GetComponent<RectTransform>();
}

RectTransform* RectTransform::Ensure(GameObject& object)
{
    if (RectTransform* existing = Of(object))
    {
        return existing;
    }
    return object.AddComponent<RectTransform>();
}

void RectTransform::Awake()
{
    SyncTransform(ParentRect());
}

// Runs after the new values are written, since the pass rectangle is computed from them. The
// Transform's local x and y are not updated here; that takes a SyncTransform call.
void RectTransform::Changed()
{
    ++mChangeCount;
    if (gActivePass != 0 && mPassStamp == gActivePass)
    {
        mPassRect = ComputeRect(mPassParent != nullptr ? mPassParent->GetRect() : Rect());
    }
}

void RectTransform::SetAnchorMin(const Vector2& value)
{
    mAnchorMin = value;
    Changed();
}

void RectTransform::SetAnchorMax(const Vector2& value)
{
    mAnchorMax = value;
    Changed();
}

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max)
{
    mAnchorMin = min;
    mAnchorMax = max;
    Changed();
}

void RectTransform::SetPivot(const Vector2& value)
{
    mPivot = value;
    Changed();
}

void RectTransform::SetAnchoredPosition(const Vector2& value)
{
    // Setting an equal value leaves the change count alone, so layout code that writes the same
    // position again does not register as a change.
    if (mAnchoredPosition == value)
    {
        return;
    }
    mAnchoredPosition = value;
    Changed();
}

void RectTransform::SetSizeDelta(const Vector2& value)
{
    if (mSizeDelta == value)
    {
        return;
    }
    mSizeDelta = value;
    Changed();
}

void RectTransform::Stretch()
{
    mAnchorMin = Vector2(0.0f, 0.0f);
    mAnchorMax = Vector2(1.0f, 1.0f);
    mSizeDelta = Vector2(0.0f, 0.0f);
    mAnchoredPosition = Vector2(0.0f, 0.0f);
    Changed();
}

Vector2 RectTransform::GetOffsetMin() const
{
    // The pivot splits the size around the anchored position: with position 10, size 100 and pivot
    // 0.5 the offsets are -40 and 60.
    return Vector2(mAnchoredPosition.x - mSizeDelta.x * mPivot.x, mAnchoredPosition.y - mSizeDelta.y * mPivot.y);
}

Vector2 RectTransform::GetOffsetMax() const
{
    return Vector2(mAnchoredPosition.x + mSizeDelta.x * (1.0f - mPivot.x),
                   mAnchoredPosition.y + mSizeDelta.y * (1.0f - mPivot.y));
}

void RectTransform::SetOffsetMin(const Vector2& value)
{
    // Moves the lower-left corner and keeps the upper-right one. From offsets -40 and 60 with
    // pivot 0.5, a new min of -20 is a change of 20: the size drops from 100 to 80 and the
    // position goes from 10 to 20, so the max is still 60.
    const Vector2 change = value - GetOffsetMin();
    mSizeDelta = mSizeDelta - change;
    mAnchoredPosition = mAnchoredPosition + Vector2(change.x * (1.0f - mPivot.x), change.y * (1.0f - mPivot.y));
    Changed();
}

void RectTransform::SetOffsetMax(const Vector2& value)
{
    // The mirror case: raising the max from 60 to 80 makes the size 120 and the position 20, and
    // the min stays at -40.
    const Vector2 change = value - GetOffsetMax();
    mSizeDelta = mSizeDelta + change;
    mAnchoredPosition = mAnchoredPosition + Vector2(change.x * mPivot.x, change.y * mPivot.y);
    Changed();
}

Rect RectTransform::ComputeRect(const Rect& parentRect) const
{
    // A parent 800 wide, anchors 0 to 1 and a size delta of -20 give a width of 780; with pivot
    // 0.5 the rectangle runs from -390 to 390. The anchored position plays no part, as the origin
    // is the element's own pivot.
    const float width = parentRect.width * (mAnchorMax.x - mAnchorMin.x) + mSizeDelta.x;
    const float height = parentRect.height * (mAnchorMax.y - mAnchorMin.y) + mSizeDelta.y;
    return Rect(-mPivot.x * width, -mPivot.y * height, width, height);
}

// The placement is in the parent's local space, whose origin is the parent's pivot. That is why
// the parent rectangle's x and y enter as well as its size.
UiMatrix RectTransform::ComputeLocalMatrix(const Rect& parentRect) const
{
    // The anchor reference point: the anchors' span in the parent, interpolated by the pivot.
    const float minX = parentRect.x + parentRect.width * mAnchorMin.x;
    const float maxX = parentRect.x + parentRect.width * mAnchorMax.x;
    const float minY = parentRect.y + parentRect.height * mAnchorMin.y;
    const float maxY = parentRect.y + parentRect.height * mAnchorMax.y;
    const Vector2 position(minX + (maxX - minX) * mPivot.x + mAnchoredPosition.x,
                           minY + (maxY - minY) * mPivot.y + mAnchoredPosition.y);
    const Transform* transform = GetTransform();
    return UiMatrix::FromTrs(position, transform->GetLocalRotation(), transform->GetLocalScale());
}

void RectTransform::SyncTransform(const Rect& parentRect)
{
    const UiMatrix local = ComputeLocalMatrix(parentRect);
    Transform* transform = GetTransform();
    const Vector3& current = transform->GetLocalPosition();
    // The Transform is written only when x or y differs, and its z is carried over because the
    // rectangle does not define it.
    if (current.x != local.tx || current.y != local.ty)
    {
        transform->SetLocalPosition(Vector3(local.tx, local.ty, current.z));
    }
}

RectTransform* RectTransform::GetParentRect() const
{
    const Transform* parent = GetTransform()->GetParent();
    return parent != nullptr ? Of(*parent->GetGameObject()) : nullptr;
}

Rect RectTransform::ParentRect() const
{
    // A visited element uses the parent recorded by the pass, where null stands for a zero
    // rectangle, and so skips the hierarchy lookup.
    if (gActivePass != 0 && mPassStamp == gActivePass)
    {
        return mPassParent != nullptr ? mPassParent->GetRect() : Rect();
    }
    if (mParts.canvas != nullptr && mParts.canvas->IsRootCanvas())
    {
        return Rect();
    }
    const RectTransform* parent = GetParentRect();
    return parent != nullptr ? parent->GetRect() : Rect();
}

Rect RectTransform::GetRect() const
{
    if (gActivePass != 0 && mPassStamp == gActivePass)
    {
        return mPassRect;
    }
    return ComputeRect(ParentRect());
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // Solves the size formula of ComputeRect for the size delta: a size of 300 in a parent of 800
    // with an anchor span of 0.5 needs a delta of -100.
    const Rect parent = ParentRect();
    const int i = static_cast<int>(axis);
    const float parentSize = i == 0 ? parent.width : parent.height;
    const float span = i == 0 ? mAnchorMax.x - mAnchorMin.x : mAnchorMax.y - mAnchorMin.y;
    if (i == 0)
    {
        mSizeDelta.x = size - parentSize * span;
    }
    else
    {
        mSizeDelta.y = size - parentSize * span;
    }
    Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    if (vertical)
    {
        // Equal anchors make the span zero, so the size delta is the size. The other axis keeps
        // its anchors, size and position.
        mAnchorMin.y = mAnchorMax.y = anchor;
        mSizeDelta.y = size;
        // The position is that of the pivot, measured from the edge. For inset 10, size 40 and
        // pivot 0.5 it is 30 from the bottom and -30 from the top, which puts the near side 10
        // inside the parent.
        mAnchoredPosition.y = fromEnd ? -inset - size * (1.0f - mPivot.y) : inset + size * mPivot.y;
    }
    else
    {
        mAnchorMin.x = mAnchorMax.x = anchor;
        mSizeDelta.x = size;
        mAnchoredPosition.x = fromEnd ? -inset - size * (1.0f - mPivot.x) : inset + size * mPivot.x;
    }
    Changed();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const
{
    const Rect r = GetRect();
    return {Vector3(r.XMin(), r.YMin(), 0.0f), Vector3(r.XMin(), r.YMax(), 0.0f), Vector3(r.XMax(), r.YMax(), 0.0f),
            Vector3(r.XMax(), r.YMin(), 0.0f)};
}

UiMatrix RectTransform::GetLocalToWorld() const
{
    // The climb ends at the root canvas, whose matrix leads to target pixels; its own anchors and
    // position are not used. A nested canvas is placed like an ordinary element. Matrices are not
    // cached, so each call walks the whole chain, during a pass too.
    if (mParts.canvas != nullptr && mParts.canvas->IsRootCanvas())
    {
        return mParts.canvas->GetRootMatrix();
    }
    const RectTransform* parent = GetParentRect();
    if (parent == nullptr)
    {
        return ComputeLocalMatrix(Rect());
    }
    return parent->GetLocalToWorld() * ComputeLocalMatrix(parent->GetRect());
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const
{
    const UiMatrix world = GetLocalToWorld();
    std::array<Vector3, 4> corners = GetLocalCorners();
    for (Vector3& corner : corners)
    {
        const Vector2 p = world.Apply(Vector2(corner.x, corner.y));
        corner = Vector3(p.x, p.y, 0.0f);
    }
    return corners;
}

bool RectTransform::ContainsWorldPoint(const Vector2& point) const
{
    // Testing in local space keeps the check correct for rotated and scaled elements. All four
    // edges count as inside, so a point on an edge shared by two elements lies in both.
    const Vector2 local = WorldToLocal(point);
    const Rect r = GetRect();
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

Canvas* RectTransform::GetCanvas() const
{
    // Starts with the element itself and stops at the first ancestor without a rect transform, so
    // a canvas above such a gap is not found.
    for (const RectTransform* rt = this; rt != nullptr; rt = rt->GetParentRect())
    {
        if (rt->mParts.canvas != nullptr)
        {
            return rt->mParts.canvas;
        }
    }
    return nullptr;
}

} // namespace korveld::engine
