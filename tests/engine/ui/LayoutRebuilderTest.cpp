/*
 * Runs forced layout passes over small trees and compares the resulting rectangles with sums
 * worked out by hand. The trees combine layout groups, child elements, size fitters and text, with
 * sizes, padding and spacing set before the rebuild because the checks follow straight after it.
 * Positions are compared in world space, so that a child can be measured against its parent
 * whatever their pivots and anchors are.
 */
#include "engine/ui/LayoutRebuilder.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiTestHost;

namespace
{
// Builds the rectangle from two opposite corners: 0 is the lower left, 2 the upper right. This
// holds for rectangles that are not rotated, as in these tests.
Rect WorldRect(const RectTransform& rt)
{
    const auto c = rt.GetWorldCorners();
    return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

// The host must stay declared before the canvas: members are initialised in declaration order, and
// the canvas reference comes from a call on the host.
struct Fixture
{
    UiTestHost host{1000, 1000};
    Canvas& canvas = host.MakeCanvas();
    RectTransform& MakeBox(const std::string& name, const Vector2& size)
    {
        return host.MakeRect(*canvas.GetGameObject(), name, size);
    }
    // Adds a child with the given width wishes and a fixed preferred height of 20. The rectangle
    // starts at 10 x 10, so a size the layout has set can be told from one it left alone.
    LayoutElement& Child(RectTransform& parent, const std::string& name, float minW, float prefW, float flexW)
    {
        RectTransform& rt = host.MakeRect(*parent.GetGameObject(), name, Vector2(10.0f, 10.0f));
        LayoutElement* e = rt.GetGameObject()->AddComponent<LayoutElement>();
        e->SetMinWidth(minW);
        e->SetPreferredWidth(prefW);
        e->SetFlexibleWidth(flexW);
        e->SetPreferredHeight(20.0f);
        return *e;
    }
};
} // namespace

TEST(LayoutRebuilder, RowSharesWidthByMinPreferredAndFlexibleSizes)
{
    struct Case
    {
        const char* name;
        float rowWidth;
        float expectedA, expectedB;
    };
    // A: min 50, preferred 100, flexible 0; B: min 50, preferred 100, flexible 1; spacing 10, padding 5 + 5.
    const Case cases[] = {
        {"below min", 80.0f, 50.0f, 50.0f},
        {"between min and preferred", 160.0f, 70.0f, 70.0f},
        {"preferred", 220.0f, 100.0f, 100.0f},
        {"surplus goes to the flexible child", 320.0f, 100.0f, 200.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        RectTransform& row = f.MakeBox("Row", Vector2(c.rowWidth, 40.0f));
        auto* group = row.GetGameObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetPadding(RectOffset{5.0f, 5.0f, 0.0f, 0.0f});
        group->SetSpacing(10.0f);
        // Switched off so that the flexible widths alone share out the surplus; A has 0 and must
        // stay at 100 in the widest row.
        group->SetChildForceExpandWidth(false);
        LayoutElement& a = f.Child(row, "A", 50.0f, 100.0f, 0.0f);
        LayoutElement& b = f.Child(row, "B", 50.0f, 100.0f, 1.0f);
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        const Rect ra = WorldRect(*a.GetRectTransform());
        const Rect rb = WorldRect(*b.GetRectTransform());
        EXPECT_NEAR(ra.width, c.expectedA, 0.01f);
        EXPECT_NEAR(rb.width, c.expectedB, 0.01f);
        EXPECT_NEAR(ra.x, WorldRect(row).x + 5.0f, 0.01f);
        EXPECT_NEAR(rb.x, ra.XMax() + 10.0f, 0.01f);
        // Force-expanded height: the whole row minus nothing (no vertical padding).
        EXPECT_NEAR(ra.height, 40.0f, 0.01f);
    }
}

TEST(LayoutRebuilder, ColumnWithFitterGrowsWithItsRowsAndSkipsIgnoredOnes)
{
    Fixture f;
    RectTransform& column = f.MakeBox("Column", Vector2(200.0f, 10.0f));
    auto* group = column.GetGameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetSpacing(4.0f);
    group->SetPadding(RectOffset{0.0f, 0.0f, 8.0f, 8.0f});
    // The column's height is to follow from its rows, so they keep their preferred 20 and are not
    // stretched.
    group->SetChildForceExpandHeight(false);
    auto* fitter = column.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 3; ++i)
    {
        f.Child(column, "Row" + std::to_string(i), -1.0f, -1.0f, -1.0f);
    }
    LayoutElement& ignored = f.Child(column, "Overlay", -1.0f, -1.0f, -1.0f);
    // This child has the same preferred height as the rows; if it were counted, the column would
    // grow by 20 plus another gap of 4.
    ignored.SetIgnoreLayout(true);
    RectTransform* hiddenRow = &f.host.MakeRect(*column.GetGameObject(), "Hidden");
    hiddenRow->GetGameObject()->SetActive(false);

    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    // Top padding 8, three rows of 20, two gaps of 4 and bottom padding 8 make 84, up from the
    // initial 10. Neither the ignored nor the inactive child adds a row or a gap.
    EXPECT_NEAR(column.GetRect().height, 8.0f + 3 * 20.0f + 2 * 4.0f + 8.0f, 0.01f);
    const Rect top = WorldRect(*RectTransform::Of(*korveld::uitest::FindByPath(*column.GetGameObject(), "Row0")));
    // World y points up, so the first row hangs 8 below the column's upper edge.
    EXPECT_NEAR(top.YMax(), WorldRect(column).YMax() - 8.0f, 0.01f);
    EXPECT_NEAR(ignored.GetRectTransform()->GetSizeDelta().x, 10.0f, 0.01f); // untouched
}

TEST(LayoutRebuilder, TextReportsItsSizeAndGridPlacesCells)
{
    Fixture f;
    RectTransform& label = f.MakeBox("Label", Vector2(10.0f, 10.0f));
    Text* text = label.GetGameObject()->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText("Slalom");
    auto* fitter = label.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    LayoutRebuilder::ForceRebuildLayoutImmediate(label);
    // The bounds are loose because the width depends on the font's glyphs; they still rule out the
    // initial width of 10.
    EXPECT_GT(label.GetRect().width, 50.0f);
    EXPECT_LT(label.GetRect().width, 90.0f);
    EXPECT_NEAR(label.GetRect().height, 24.0f, 3.0f);

    RectTransform& grid = f.MakeBox("Grid", Vector2(220.0f, 300.0f));
    auto* layout = grid.GetGameObject()->AddComponent<GridLayoutGroup>();
    layout->SetCellSize(Vector2(50.0f, 40.0f));
    layout->SetSpacing(Vector2(10.0f, 5.0f));
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i)
    {
        cells.push_back(&f.host.MakeRect(*grid.GetGameObject(), "Cell" + std::to_string(i)));
    }
    // Three columns need 3 * 50 + 2 * 10 = 170, a fourth would need 230. Seven cells therefore
    // fill rows of three, three and one, with a row step of 40 + 5 = 45.
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // 220 wide fits three 50 + 10 columns: cell 3 starts the second row.
    const Rect g = WorldRect(grid);
    EXPECT_NEAR(WorldRect(*cells[0]).x, g.x, 0.01f);
    EXPECT_NEAR(WorldRect(*cells[2]).x, g.x + 120.0f, 0.01f);
    // Cell 3 returns to the left edge one step down, and cell 6 stands alone two steps down, at
    // 90.
    EXPECT_NEAR(WorldRect(*cells[3]).x, g.x, 0.01f);
    EXPECT_NEAR(WorldRect(*cells[3]).YMax(), g.YMax() - 45.0f, 0.01f);
    EXPECT_NEAR(WorldRect(*cells[6]).YMax(), g.YMax() - 90.0f, 0.01f);
    EXPECT_NEAR(layout->GetPreferredHeight(), 3 * 40.0f + 2 * 5.0f, 0.01f);
}
