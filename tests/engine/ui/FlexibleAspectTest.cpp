/*
 * Checks a component that derives a rectangle's width from its parent's width-to-height ratio,
 * held between two bounds. Both tests build a canvas, a parent and a panel, set the bounds before
 * the first update, and compare the panel's width with a hand-worked value. The first goes through
 * the three outcomes of the ratio, the second through resizing and disabling.
 */
#include "engine/ui/FlexibleAspect.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiTestHost;

TEST(FlexibleAspect, ClampsTheParentsRatioOrTakesTheParentsWidth)
{
    struct Case
    {
        const char* name;
        Vector2 parentSize;
        float ownHeight;
        float expectedWidth;
        float expectedRatio;
        bool drives;
    };
    // With bounds 1.0 and 1.5, ratio 2.0 is cut to 1.5 and gives 600 * 1.5 = 900; ratio 0.5 is
    // raised to 1.0 and gives 400. Ratio 1.2 passes, and then the panel's own height plays no part
    // in its width.
    const Case cases[] = {
        {"too wide: height times the upper bound", {2000, 1000}, 600, 900, 1.5f, true},
        {"within the bounds: the parent's width", {1200, 1000}, 600, 1200, 1.2f, false},
        {"too narrow: height times the lower bound", {500, 1000}, 400, 400, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UiTestHost host(2000, 1000);
        Canvas& canvas = host.MakeCanvas();
        RectTransform& parent = host.MakeRect(*canvas.GetGameObject(), "Parent", c.parentSize);
        RectTransform& panel = host.MakeRect(*parent.GetGameObject(), "Panel", Vector2(100.0f, c.ownHeight));
        auto* aspect = panel.GetGameObject()->AddComponent<FlexibleAspect>();
        aspect->MinAspect = 1.0f;
        aspect->MaxAspect = 1.5f;
        aspect->UpdateRect();
        EXPECT_NEAR(panel.GetRect().width, c.expectedWidth, 1e-3f);
        EXPECT_NEAR(panel.GetRect().height, c.ownHeight, 1e-3f);
        EXPECT_NEAR(aspect->GetAspectRatio(), c.expectedRatio, 1e-4f);
        EXPECT_EQ(aspect->DrivesWidth(), c.drives);
    }
}

TEST(FlexibleAspect, FollowsAResizedParentAndStopsWhenDisabled)
{
    UiTestHost host(2000, 1000);
    Canvas& canvas = host.MakeCanvas();
    RectTransform& parent = host.MakeRect(*canvas.GetGameObject(), "Parent", Vector2(1200.0f, 1000.0f));
    RectTransform& panel = host.MakeRect(*parent.GetGameObject(), "Panel", Vector2(100.0f, 600.0f));
    auto* aspect = panel.GetGameObject()->AddComponent<FlexibleAspect>();
    aspect->MinAspect = 1.0f;
    aspect->MaxAspect = 1.5f;
    aspect->UpdateRect();
    ASSERT_NEAR(panel.GetRect().width, 1200.0f, 1e-3f);

    // The ratio goes from 1.2 to 2.0, and the frame alone must bring the width to 900, without a
    // call to UpdateRect.
    parent.SetSizeDelta(Vector2(2000.0f, 1000.0f));
    host.Frame();
    EXPECT_NEAR(panel.GetRect().width, 900.0f, 1e-3f);

    aspect->SetEnabled(false);
    EXPECT_FALSE(aspect->DrivesWidth());
    // Ratio 1.3 lies within the bounds, so an enabled component would widen the panel to 1300;
    // staying at 900 shows it has let go.
    parent.SetSizeDelta(Vector2(1300.0f, 1000.0f));
    host.Frame();
    EXPECT_NEAR(panel.GetRect().width, 900.0f, 1e-3f);
}
