/*
 * Checks that race type names survive a round trip through text and that only the exact spelling
 * is read.
 */
#include "game/model/ModelEnums.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld
{
namespace
{

TEST(ModelEnums, RaceTypeNamesReadBackAndOtherTextsAreRefused)
{
    for (TrackRaceType type : {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom, TrackRaceType::Free})
    {
        TrackRaceType read = TrackRaceType::Free;
        ASSERT_NE(ToString(type), nullptr);
        EXPECT_TRUE(ParseRaceType(ToString(type), read)) << ToString(type);
        EXPECT_EQ(read, type);
    }
    EXPECT_STREQ(ToString(TrackRaceType::SuperG), "SuperG");
    // A number outside the enumeration has no name, so callers have to be ready for null.
    EXPECT_EQ(ToString(static_cast<TrackRaceType>(7)), nullptr);
    for (const char* text : {"superg", "Super-G", "", "Downhill "})
    {
        // Starts at a value the parser has no reason to write, so a refused text that changed it
        // would show.
        TrackRaceType read = TrackRaceType::Slalom;
        EXPECT_FALSE(ParseRaceType(text, read)) << "'" << text << "'";
        EXPECT_EQ(read, TrackRaceType::Slalom) << "left untouched";
    }
}

} // namespace
} // namespace korveld
