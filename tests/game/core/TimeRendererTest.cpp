/*
 * Checks that a time span is split into three zero-padded, two-digit texts. The test hangs three
 * Text components under a clock rect, hands them to the renderer, then feeds a table of spans
 * through UpdateTime and reads the texts back. One renderer serves the whole table, so every row
 * must overwrite what the row before it left.
 */
#include "game/core/TimeRenderer.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld;
using namespace korveld::engine;
using namespace std::chrono_literals;
using korveld::uitest::UiTestHost;

TEST(TimeRenderer, ShowsMinutesSecondsAndHundredthsOfTheSpan)
{
    UiTestHost host;
    Canvas& canvas = host.MakeCanvas();
    RectTransform& clock = host.MakeRect(*canvas.GetGameObject(), "Clock");
    auto* renderer = clock.GetGameObject()->AddComponent<TimeRenderer>();
    auto text = [&](const char* name)
    { return host.MakeRect(*clock.GetGameObject(), name).GetGameObject()->AddComponent<Text>(); };
    renderer->MinutesText = text("Minutes");
    renderer->SecondsText = text("Seconds");
    renderer->MillisecText = text("Hundredths");

    struct Case
    {
        const char* name;
        std::chrono::milliseconds span;
        const char *minutes, *seconds, *hundredths;
    };
    // Hundredths are cut, not rounded: 67 ms gives 06 and 999 ms gives 99. Minutes wrap at the
    // hour, so 75 min shows 75 - 60 = 15.
    const Case cases[] = {
        {"1 min 5 s 67 ms", 1min + 5s + 67ms, "01", "05", "06"},
        {"75 minutes drop the hour", 75min, "15", "00", "00"},
        {"last hundredth", 59min + 59s + 999ms, "59", "59", "99"},
        {"negative shows zeros", -1500ms, "00", "00", "00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderer->UpdateTime(c.span);
        EXPECT_EQ(renderer->MinutesText->GetText(), c.minutes);
        EXPECT_EQ(renderer->SecondsText->GetText(), c.seconds);
        EXPECT_EQ(renderer->MillisecText->GetText(), c.hundredths);
    }
}
