/*
 * Arranges children in a grid of equally sized cells. The two Calculate passes turn the child
 * count and the constraint into the size the grid asks for; the two SetLayout passes give the
 * children their sizes and positions. Without a fixed count, the number of columns comes from the
 * actual width, so the horizontal passes must be finished before the vertical ones run.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
int CeilDiv(int a, int b)
{
    // Rounds up without floating point: 7 children in rows of 3 give (7 + 2) / 3 = 3 rows.
    return b > 0 ? (a + b - 1) / b : a;
}
} // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(mRectChildren.size());
    int minColumns = 0;
    int preferredColumns = 0;
    if (mConstraint == Constraint::FixedColumnCount)
    {
        minColumns = preferredColumns = mConstraintCount;
    }
    else if (mConstraint == Constraint::FixedRowCount)
    {
        minColumns = preferredColumns = CeilDiv(n, mConstraintCount);
    }
    else
    {
        minColumns = 1;
        // Aims at a roughly square grid: 5 children give a root of about 2.24, so 3 columns.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    // Each column brings one spacing, and the last one has no gap after it, so one is taken off.
    // With padding 10, cells of 100 and spacing 5, three columns need 10 + 315 - 5 = 320.
    const auto width = [this](int columns)
    { return mPadding.Horizontal() + (mCellSize.x + mSpacing.x) * static_cast<float>(columns) - mSpacing.x; };
    SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int n = static_cast<int>(mRectChildren.size());
    int rows = 0;
    if (mConstraint == Constraint::FixedColumnCount)
    {
        rows = CeilDiv(n, mConstraintCount);
    }
    else if (mConstraint == Constraint::FixedRowCount)
    {
        rows = mConstraintCount;
    }
    else
    {
        const float width = SizeOf(0);
        // Inverts the width formula: 320 wide with padding 10, cells of 100 and spacing 5 gives
        // 315.001 / 105, so 3 columns. The 0.001 keeps a rounding error from losing a column that
        // fits exactly, and a grid too narrow for one cell still gets one column.
        const int columns = std::max(
            1, static_cast<int>(std::floor((width - mPadding.Horizontal() + mSpacing.x + 0.001f) / (mCellSize.x + mSpacing.x))));
        rows = CeilDiv(n, columns);
    }
    // Minimum and preferred height are equal because the row count is already settled here.
    const float height = mPadding.Vertical() + (mCellSize.y + mSpacing.y) * static_cast<float>(rows) - mSpacing.y;
    SetLayoutInputForAxis(height, height, -1.0f, 1);
}

void GridLayoutGroup::SetLayoutHorizontal()
{
    // Sizes first; positions follow in the vertical pass, once the grid's own height is known.
    for (RectTransform* child : mRectChildren)
    {
        SetChildAlongAxis(*child, 0, 0.0f, mCellSize.x);
    }
}

void GridLayoutGroup::SetLayoutVertical()
{
    const int n = static_cast<int>(mRectChildren.size());
    // Beyond this point n is at least 1, which the clamps below need for their upper limit not to
    // fall under 1.
    if (n == 0)
    {
        return;
    }
    const float width = SizeOf(0);
    const float height = SizeOf(1);
    int cellCountX = 1;
    int cellCountY = 1;
    if (mConstraint == Constraint::FixedColumnCount)
    {
        cellCountX = mConstraintCount;
        cellCountY = CeilDiv(n, cellCountX);
    }
    else if (mConstraint == Constraint::FixedRowCount)
    {
        cellCountY = mConstraintCount;
        cellCountX = CeilDiv(n, cellCountY);
    }
    else
    {
        cellCountX = std::max(1, static_cast<int>(std::floor((width - mPadding.Horizontal() + mSpacing.x + 0.001f) /
                                                             (mCellSize.x + mSpacing.x))));
        cellCountY = std::max(1, static_cast<int>(std::floor((height - mPadding.Vertical() + mSpacing.y + 0.001f) /
                                                             (mCellSize.y + mSpacing.y))));
    }
    // Splits the corner into two flags: 1 mirrors x, 2 mirrors y, 3 mirrors both.
    const int cornerX = static_cast<int>(mStartCorner) % 2;
    const int cornerY = static_cast<int>(mStartCorner) / 2;
    int cellsPerMainAxis = 0;
    int actualX = 0;
    int actualY = 0;
    if (mStartAxis == StartAxis::Horizontal)
    {
        cellsPerMainAxis = cellCountX;
        // Counts the cells really occupied, so alignment works on the visible block: 2 children
        // with 3 fixed columns give actualX 2, and with cells of 100 and spacing 5 requiredX is
        // 205, not 310.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, CeilDiv(n, cellsPerMainAxis));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, CeilDiv(n, cellsPerMainAxis));
    }
    const float requiredX = static_cast<float>(actualX) * mCellSize.x + static_cast<float>(actualX - 1) * mSpacing.x;
    const float requiredY = static_cast<float>(actualY) * mCellSize.y + static_cast<float>(actualY - 1) * mSpacing.y;
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < n; ++i)
    {
        int x = 0;
        int y = 0;
        if (mStartAxis == StartAxis::Horizontal)
        {
            // With 3 cells per row, child 3 lands at x 0, y 1; mirroring x with actualX 3 then
            // moves it to x 2.
            x = i % cellsPerMainAxis;
            y = i / cellsPerMainAxis;
        }
        else
        {
            x = i / cellsPerMainAxis;
            y = i % cellsPerMainAxis;
        }
        if (cornerX == 1)
        {
            x = actualX - 1 - x;
        }
        if (cornerY == 1)
        {
            y = actualY - 1 - y;
        }
        RectTransform& child = *mRectChildren[static_cast<std::size_t>(i)];
        // Replaces the provisional offset of 0 set by the horizontal pass.
        SetChildAlongAxis(child, 0, startX + (mCellSize.x + mSpacing.x) * static_cast<float>(x), mCellSize.x);
        SetChildAlongAxis(child, 1, startY + (mCellSize.y + mSpacing.y) * static_cast<float>(y), mCellSize.y);
    }
}

} // namespace korveld::engine
