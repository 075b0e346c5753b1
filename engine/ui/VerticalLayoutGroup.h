/*
 * Supplies the layout passes of a column by handing the inherited axis routines 0 for horizontal
 * or 1 for vertical, with the same true flag each time.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace korveld::engine
{

/// Children in a column, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    VerticalLayoutGroup() = default;
    KV_COMPONENT_CLONE(VerticalLayoutGroup)
    std::string TypeName() const override { return "VerticalLayoutGroup"; }

    void CalculateLayoutInputHorizontal() override
    {
        // This override hides LayoutGroup's version, so it is called by name; the vertical
        // calculation makes no such call.
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

} // namespace korveld::engine
