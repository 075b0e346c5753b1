/*
 * Checks a table of ready-made number strings, from zero up to a given maximum, and the call that
 * hands such a string to a text component. The first test looks strings up directly, the second
 * goes through a real text on a canvas.
 */
#include "engine/ui/IntToCachedString.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiTestHost;

TEST(IntToCachedString, FormatsAndClampsToTheTable)
{
    const IntToCachedString twoDigits(99, "D2");
    EXPECT_EQ(twoDigits.Get(0), "00");
    EXPECT_EQ(twoDigits.Get(7), "07");
    EXPECT_EQ(twoDigits.Get(42), "42");
    // Values outside the table take the nearest end: -3 reads entry 0 and 250 reads entry 99.
    EXPECT_EQ(twoDigits.Get(-3), "00");
    EXPECT_EQ(twoDigits.Get(250), "99");

    const IntToCachedString plain(120, "");
    EXPECT_EQ(plain.Get(7), "7");
    // The maximum itself has an entry, so 120 is still exact and 121 is the first value to be
    // clamped.
    EXPECT_EQ(plain.Get(120), "120");
    EXPECT_EQ(plain.Get(121), "120");

    // The padding comes from the format, not from the digits of the maximum: 5 needs one digit but
    // gets three.
    const IntToCachedString three(5, "D3");
    EXPECT_EQ(three.Get(5), "005");
}

TEST(IntToCachedString, UpdateTextWritesOnlyAChangedText)
{
    UiTestHost host;
    Canvas& canvas = host.MakeCanvas();
    RectTransform& rt = host.MakeRect(*canvas.GetGameObject(), "Number");
    auto* text = rt.GetGameObject()->AddComponent<Text>();
    const IntToCachedString cache(99, "D2");

    cache.UpdateText(*text, 5);
    ASSERT_EQ(text->GetText(), "05");
    // The table's own string is handed over: an unchanged value leaves the text's storage alone.
    const char* storage = text->GetText().data();
    cache.UpdateText(*text, 5);
    EXPECT_EQ(text->GetText().data(), storage);
    cache.UpdateText(*text, 6);
    EXPECT_EQ(text->GetText(), "06");
}
