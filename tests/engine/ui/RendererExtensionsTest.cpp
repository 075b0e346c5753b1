/*
 * Checks a visibility test that looks at a rectangle's corners against the screen. Rectangles are
 * placed around the centre of an 800 x 600 screen, inside, across and beyond its edges.
 */
#include "engine/ui/RendererExtensions.h"

#include "engine/ui/Canvas.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiTestHost;

TEST(RendererExtensions, VisibleWhenAtLeastOneCornerIsOnScreen)
{
    UiTestHost host(800, 600);
    Canvas& canvas = host.MakeCanvas();
    struct Case
    {
        const char* name;
        Vector2 size, position; // position relative to the screen's centre
        bool visible;
    };
    // The centre is (400, 300). The second case spans 790 to 890 by 590 to 690, so its lower left
    // corner alone is on screen. The last spans -100 to 900 by -100 to 700 and counts as not
    // visible, because corners decide and not overlap.
    const Case cases[] = {
        {"inside", {100, 50}, {0, 0}, true},
        {"one corner on screen", {100, 100}, {440, 340}, true},
        {"right of the screen", {100, 100}, {500, 0}, false},
        {"below the screen", {100, 100}, {0, -400}, false},
        {"covers the screen, every corner outside", {1000, 800}, {0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform& rt = host.MakeRect(*canvas.GetGameObject(), c.name, c.size, c.position);
        EXPECT_EQ(RendererExtensions::IsVisible(rt), c.visible);
    }
}
