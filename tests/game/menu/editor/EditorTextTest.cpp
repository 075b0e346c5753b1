// The editor page's number texts: one decimal with thousands separators, and the "{0}" formats.
#include "game/menu/editor/EditorText.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

TEST(EditorTextTest, OneDecimalAsAnEnglishNumberFormat)
{
    // The interesting values are those where rounding changes the leading digits: 999.96 rounds to
    // 1000.0 before grouping, so the text gains a separator.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {{12.34f, "12.3"}, {0.96f, "1.0"}, {5.0f, "5.0"},        {0.04f, "0.0"},
                 {-0.26f, "-0.3"}, {999.96f, "1,000.0"}, {1234567.0f, "1,234,567.0"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatOneDecimal(c.value), c.text) << c.value;
    }
}

TEST(EditorTextTest, FormatFillsTheFirstPlaceholderOnly)
{
    EXPECT_EQ(FillFormat("Width: {0}m", "12.3"), "Width: 12.3m");
    // Only one place is filled per call: the second {0} stays as literal text, and a format
    // without one comes back unchanged.
    EXPECT_EQ(FillFormat("{0} of {0}", "6"), "6 of {0}");
    EXPECT_EQ(FillFormat("no placeholder", "6"), "no placeholder");
}

} // namespace
} // namespace korveld::menu
