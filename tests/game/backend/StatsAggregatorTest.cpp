/*
 * Checks the collection of measured values by name and the minimum, maximum and average over the
 * last values of a series. AddValue opens a series at its first value, and GetAll returns the
 * series in that order.
 */
#include "game/backend/StatsAggregator.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld
{
namespace
{

TEST(StatsAggregatorTest, GlidingStatisticsUseTheLastValuesOnly)
{
    StatsAggregator stats;
    for (int i = 1; i <= 25; ++i)
    {
        // Values 1..25 with the extremes at the start, outside the window of 20.
        stats.AddValue("rpc", i == 1 ? -100.0f : i == 2 ? 100.0f : static_cast<float>(i));
    }
    stats.AddValue("few", 3.0f);
    stats.AddValue("few", 1.0f);
    stats.AddValue("few", 2.0f);

    const auto all = stats.GetAll();
    ASSERT_EQ(all.size(), 2u);
    const auto& rpc = all[0];
    // Of 25 values the last 20 are 6 to 25, so the average is 15.5. A window of 25 reaches back to
    // the -100.
    EXPECT_EQ(rpc.GlidingMin(20), 6.0f);
    EXPECT_EQ(rpc.GlidingMax(20), 25.0f);
    EXPECT_FLOAT_EQ(rpc.GlidingAvg(20), (6.0f + 25.0f) / 2.0f);
    EXPECT_EQ(rpc.GlidingMin(25), -100.0f);

    // A window larger than the series uses what is there: (3 + 1 + 2) / 3 = 2.
    const auto& few = all[1];
    EXPECT_EQ(few.GlidingMin(20), 1.0f);
    EXPECT_EQ(few.GlidingMax(20), 3.0f);
    EXPECT_FLOAT_EQ(few.GlidingAvg(20), 2.0f);

    // An empty window answers the start values, and no division by zero.
    EXPECT_EQ(few.GlidingMin(0), std::numeric_limits<float>::max());
    EXPECT_EQ(few.GlidingMax(0), -std::numeric_limits<float>::max());
    EXPECT_EQ(few.GlidingAvg(0), 0.0f);
}

TEST(StatsAggregatorTest, SeriesKeepTheOrderOfTheirFirstValueAndTheirExactName)
{
    StatsAggregator stats;
    stats.AddValue("track_get", 1.0f);
    stats.AddValue("login", 1.0f);
    stats.AddValue("Track_Get", 1.0f);
    stats.AddValue("track_get", 2.0f);
    const auto all = stats.GetAll();
    // Names differing in case are separate series, so four values make three series.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Name, "track_get");
    EXPECT_EQ(all[0].Values().size(), 2u);
    EXPECT_EQ(all[1].Name, "login");
    EXPECT_EQ(all[2].Name, "Track_Get");
    EXPECT_TRUE(StatsAggregator().GetAll().empty());
}

} // namespace
} // namespace korveld
