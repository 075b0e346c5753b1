#pragma once

#include "engine/ui/LayoutGroup.h"

namespace korveld::engine
{

/// Rows or columns: the children one after another along one axis (with spacing), each across the whole other
/// axis or aligned in it. With control of child sizes, children get their layout sizes: min when space is short,
/// up to preferred as it grows, the rest shared by flexible sizes (force-expand makes every child flexible).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    float GetSpacing() const { return mSpacing; }
    void SetSpacing(float spacing) { mSpacing = spacing; }
    bool GetChildControlWidth() const { return mChildControlWidth; }
    bool GetChildControlHeight() const { return mChildControlHeight; }
    void SetChildControlWidth(bool value) { mChildControlWidth = value; }
    void SetChildControlHeight(bool value) { mChildControlHeight = value; }
    bool GetChildForceExpandWidth() const { return mChildForceExpandWidth; }
    bool GetChildForceExpandHeight() const { return mChildForceExpandHeight; }
    void SetChildForceExpandWidth(bool value) { mChildForceExpandWidth = value; }
    void SetChildForceExpandHeight(bool value) { mChildForceExpandHeight = value; }
    /// Last child first.
    bool GetReverseArrangement() const { return mReverseArrangement; }
    void SetReverseArrangement(bool value) { mReverseArrangement = value; }

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;

    float mSpacing = 0.0f;
    bool mChildControlWidth = true;
    bool mChildControlHeight = true;
    bool mChildForceExpandWidth = true;
    bool mChildForceExpandHeight = true;
    bool mReverseArrangement = false;
};

} // namespace korveld::engine
