// Figures and texts of the course screens: whole metres with halves to the even neighbour, length and drop of an
// encoded course, and the search text as it is sent.

#include "game/menu/courses/CourseTexts.h"
#include "game/model/TrackData.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

TEST(CourseTextsTest, WholeMetresRoundHalvesToTheEvenNeighbour)
{
    const std::pair<double, const char*> cases[] = {{2.5, "2"},    {3.5, "4"},       {12.49, "12"}, {-0.5, "0"},
                                                    {-1.5, "-2"},  {1234.5, "1234"}, {0.0, "0"},    {99.51, "100"}};
    for (const auto& [metres, text] : cases)
    {
        EXPECT_EQ(CourseTexts::WholeMetres(metres), text) << metres;
    }
}

TEST(CourseTextsTest, LengthIsTheSumOfTheLegsAndDropIsFirstMinusLastHeight)
{
    TrackData track;
    track.Data = menutest::ThreePointCourse();
    double length = 0.0;
    double drop = 0.0;
    ASSERT_TRUE(CourseTexts::LengthAndDrop(track, length, drop));
    EXPECT_NEAR(length, 50.0 + 51.5388, 1e-3);
    EXPECT_DOUBLE_EQ(drop, 12.5);
    track.Data = "not a course";
    EXPECT_FALSE(CourseTexts::LengthAndDrop(track, length, drop));
}

TEST(CourseTextsTest, OnlyTextsOfTheSearchRulesBecomeAPattern)
{
    const std::pair<const char*, const char*> cases[] = {
        {"anna", "%anna%"},     {"Birch Glade-2", "%Birch Glade-2%"}, {"", ""},   {"a%", ""},
        {"under_score", ""},    {"two  blanks", ""},                  {"x'--", ""}, {"abcdefghijklmnopqrstu", ""},
        {"abcdefghijklmnopqrst", "%abcdefghijklmnopqrst%"}};
    for (const auto& [text, pattern] : cases)
    {
        EXPECT_EQ(CourseTexts::SearchPattern(text), pattern) << text;
    }
}

} // namespace
} // namespace korveld::menu
