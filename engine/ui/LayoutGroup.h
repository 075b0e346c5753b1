#pragma once

#include "engine/ui/ILayoutElement.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiBehaviour.h"

#include <vector>

namespace korveld::engine
{

/// Space kept free inside a rectangle's edges, canvas units.
struct RectOffset
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    float Horizontal() const { return left + right; }
    float Vertical() const { return top + bottom; }
};

/// Base of the layout groups: places and sizes the active children that do not ignore layout (the "rect
/// children", in child order) inside the padding, and reports the space they need as its own layout sizes.
/// The layout pass calls the Calculate functions bottom-up and the Set functions top-down, every frame.
class LayoutGroup : public UiBehaviour, public ILayoutElement
{
public:
    const RectOffset& GetPadding() const { return mPadding; }
    void SetPadding(const RectOffset& padding) { mPadding = padding; }
    /// Where children sit when they leave space over.
    TextAnchor GetChildAlignment() const { return mChildAlignment; }
    void SetChildAlignment(TextAnchor alignment) { mChildAlignment = alignment; }

    void CalculateLayoutInputHorizontal() override;
    float GetMinWidth() const override { return mTotalMin[0]; }
    float GetPreferredWidth() const override { return mTotalPreferred[0]; }
    float GetFlexibleWidth() const override { return mTotalFlexible[0]; }
    float GetMinHeight() const override { return mTotalMin[1]; }
    float GetPreferredHeight() const override { return mTotalPreferred[1]; }
    float GetFlexibleHeight() const override { return mTotalFlexible[1]; }

    /// Places the children along x / along y (the layout pass calls these after the inputs).
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

    /// The children this group arranges, as of the latest CalculateLayoutInputHorizontal.
    const std::vector<RectTransform*>& RectChildren() const { return mRectChildren; }

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other);

    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    /// Offset of content `requiredSpaceWithoutPadding` long along `axis` from the start edge (left, top) by the
    /// child alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    /// Alignment along `axis` as 0 (left/top), 0.5 or 1 (right/bottom).
    float GetAlignmentOnAxis(int axis) const;
    /// Places `child` at `pos` from the start edge along `axis` (its anchors move to the top-left corner); with a
    /// size, sizes it too.
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos);
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    /// The own rectangle's size along `axis`.
    float SizeOf(int axis) const;
    void RegisterParts(RectTransform::Parts& parts, bool add) override;

    RectOffset mPadding;
    TextAnchor mChildAlignment = TextAnchor::UpperLeft;
    std::vector<RectTransform*> mRectChildren;

private:
    float mTotalMin[2] = {0.0f, 0.0f};
    float mTotalPreferred[2] = {0.0f, 0.0f};
    float mTotalFlexible[2] = {0.0f, 0.0f};
};

} // namespace korveld::engine
