/*
 * Checks how anchors, pivot, anchored position and size delta turn into a rectangle, and how a
 * canvas derives its scale from the screen. Placement is read back as world corners, which here
 * equal screen pixels, or as a local rectangle measured from the pivot. The canvas test changes
 * the shared screen object between checks, so its steps depend on their order.
 */
#include "engine/ui/RectTransform.h"

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiTestHost;

namespace
{
// Compares field by field with a small tolerance, since the values come out of float arithmetic.
void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}
} // namespace

TEST(RectTransform, AnchorsPivotAndSizeDeltaPlaceTheRectangle)
{
    UiTestHost host(800, 600);
    Canvas& canvas = host.MakeCanvas();
    RectTransform& parent = host.MakeRect(*canvas.GetGameObject(), "Parent", Vector2(400.0f, 200.0f));
    struct Case
    {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect expectedWorld; // screen pixels of the corners
    };
    // The parent spans 200..600 x 200..400 on the 800 x 600 screen.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, Rect(350, 275, 100, 50)},
        {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, Rect(210, 210, 380, 180)},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -5}, {60, 30}, Rect(210, 365, 60, 30)},
        {"bottom stripe", {0, 0}, {1, 0}, {0.5f, 0}, {0, 4}, {0, 20}, Rect(200, 204, 400, 20)},
        {"pivot right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {50, 10}, Rect(542, 295, 50, 10)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform& rt = host.MakeRect(*parent.GetGameObject(), c.name);
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetAnchoredPosition(c.position);
        rt.SetSizeDelta(c.sizeDelta);
        const auto corners = rt.GetWorldCorners();
        ExpectRect(Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y), c.expectedWorld);
        EXPECT_TRUE(rt.ContainsWorldPoint(c.expectedWorld.Center()));
    }
}

TEST(RectTransform, OffsetsAndEdgeInsetsKeepTheirMeaning)
{
    UiTestHost host(800, 600);
    Canvas& canvas = host.MakeCanvas();
    RectTransform& parent = host.MakeRect(*canvas.GetGameObject(), "Parent", Vector2(400.0f, 200.0f));
    RectTransform& rt = host.MakeRect(*parent.GetGameObject(), "Child");
    rt.Stretch();
    rt.SetOffsetMin(Vector2(10.0f, 20.0f));
    rt.SetOffsetMax(Vector2(-30.0f, -40.0f));
    // The insets leave 400 - 10 - 30 = 360 by 200 - 20 - 40 = 140. The local rectangle is measured
    // from the central pivot, hence -180 and -70.
    ExpectRect(rt.GetRect(), Rect(-180.0f, -70.0f, 360.0f, 140.0f));
    EXPECT_EQ(rt.GetOffsetMin(), Vector2(10.0f, 20.0f));
    EXPECT_EQ(rt.GetOffsetMax(), Vector2(-30.0f, -40.0f));

    // The anchors still span the parent's 400, so a width of 100 means a size delta of -300, not
    // 100.
    rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100.0f);
    EXPECT_NEAR(rt.GetRect().width, 100.0f, 1e-3f);

    rt.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15.0f, 50.0f);
    const auto corners = rt.GetWorldCorners();
    // Corner 1 is the upper left and corner 0 the lower left. The parent's top is at y = 400, so
    // the child spans 335 to 385.
    EXPECT_NEAR(corners[1].y, 400.0f - 15.0f, 1e-3f);
    EXPECT_NEAR(corners[1].y - corners[0].y, 50.0f, 1e-3f);
}

TEST(RectTransform, CanvasScaleFollowsTheScreenAndTheDensity)
{
    UiTestHost host(1920, 1080);
    Canvas& canvas = host.MakeCanvas();
    canvas.SetScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    canvas.SetReferenceResolution(Vector2(1280.0f, 720.0f));
    canvas.SetMatchWidthOrHeight(0.5f);
    // Both ratios, 1920 / 1280 and 1080 / 720, are 1.5, so the match value has no influence yet.
    EXPECT_NEAR(canvas.GetScaleFactor(), 1.5f, 1e-4f);
    canvas.ApplyTargetSize();
    // In canvas units the screen is 1920 / 1.5 by 1080 / 1.5, the reference size again, centred on
    // the pivot.
    ExpectRect(canvas.GetRectTransform()->GetRect(), Rect(-640.0f, -360.0f, 1280.0f, 720.0f));

    // A wider window: width and height ratios meet halfway in log space.
    Screen::Get().SetSize(2560, 720);
    // The ratios are now 2 and 1. Their mean in log space is the square root of 2, about 1.414,
    // where a plain average would give 1.5.
    EXPECT_NEAR(canvas.GetScaleFactor(), std::sqrt(2.0f), 1e-4f);

    canvas.SetScaleMode(CanvasScaleMode::ConstantPhysicalSize);
    Screen::Get().SetDpi(192.0f);
    EXPECT_NEAR(canvas.GetScaleFactor(), 2.0f, 1e-4f);
    Screen::Get().SetDpi(0.0f);
    EXPECT_NEAR(canvas.GetScaleFactor(), 1.0f, 1e-4f); // fallback 96 over reference 96
}
