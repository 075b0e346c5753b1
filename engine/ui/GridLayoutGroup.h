#pragma once

#include "engine/math/Vector2.h"
#include "engine/ui/LayoutGroup.h"

namespace korveld::engine
{

/// Children in cells of one size, filled row by row (or column by column) from a start corner. The numbers of
/// the enumerations are stored in scene files.
class GridLayoutGroup : public LayoutGroup
{
public:
    enum class Corner
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class StartAxis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    /// Flexible: as many columns as fit the width; otherwise a fixed number of columns or rows.
    enum class Constraint
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    GridLayoutGroup() = default;
    KV_COMPONENT_CLONE(GridLayoutGroup)
    std::string TypeName() const override { return "GridLayoutGroup"; }

    const Vector2& GetCellSize() const { return mCellSize; }
    void SetCellSize(const Vector2& size) { mCellSize = size; }
    const Vector2& GetSpacing() const { return mSpacing; }
    void SetSpacing(const Vector2& spacing) { mSpacing = spacing; }
    Corner GetStartCorner() const { return mStartCorner; }
    void SetStartCorner(Corner corner) { mStartCorner = corner; }
    StartAxis GetStartAxis() const { return mStartAxis; }
    void SetStartAxis(StartAxis axis) { mStartAxis = axis; }
    Constraint GetConstraint() const { return mConstraint; }
    void SetConstraint(Constraint constraint) { mConstraint = constraint; }
    int GetConstraintCount() const { return mConstraintCount; }
    /// At least 1.
    void SetConstraintCount(int count) { mConstraintCount = count < 1 ? 1 : count; }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    Vector2 mCellSize = Vector2(100.0f, 100.0f);
    Vector2 mSpacing;
    Corner mStartCorner = Corner::UpperLeft;
    StartAxis mStartAxis = StartAxis::Horizontal;
    Constraint mConstraint = Constraint::Flexible;
    int mConstraintCount = 2;
};

} // namespace korveld::engine
