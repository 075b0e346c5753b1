/*
 * Hands the shared row-or-column code axis 0 for widths and axis 1 for heights, with isVertical
 * false throughout, so child widths add up along the row while the largest child height decides
 * the height of the row.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace korveld::engine
{

/// Children in a row, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    HorizontalLayoutGroup() = default;
    KV_COMPONENT_CLONE(HorizontalLayoutGroup)
    std::string TypeName() const override { return "HorizontalLayoutGroup"; }

    void CalculateLayoutInputHorizontal() override
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

} // namespace korveld::engine
