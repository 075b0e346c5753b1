/*
 * Checks what a challenge event works out from its race entries, and the containers around it.
 * With one entry the event passes on that race's course, type, time and rank and derives the
 * player's level from the time; with several it gives neutral values and its own rank instead.
 * Competitions look up events by course, and the challenge list ties ids to records that may
 * arrive later.
 */
#include "game/model/ChallengeEvent.h"

#include "game/model/ChallengeData.h"
#include "game/model/ChallengeList.h"
#include "game/model/ChallengeOverview.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(ChallengeEventTest, LevelsOfASingleRaceEvent)
{
    struct Case
    {
        int level2, level3, time;
        int maxLevel, playerLevel;
    };
    // A level exists when its limit is above 0, and a time has to be strictly below the limit to
    // reach it. A time of 65000 is under 70000 but not under 60000, so it gives level 2 of 3. In
    // the second row level 2 has no limit, so missing level 3 drops the player straight to 1,
    // which any time above 0 earns.
    const Case cases[] = {
        {0, 60000, 59999, 3, 3},
        {0, 60000, 60000, 3, 1}, // not strictly below
        {0, 0, 1, 1, 1},
        {0, 0, 0, 1, 0}, // no time
        {70000, 60000, 65000, 3, 2},
        {70000, 0, 69999, 2, 2},
        {70000, 0, 90000, 2, 1},
        {-5, -5, 10, 1, 1}, // 0 or less: no such level
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level2 << "/" << c.level3 << " time " << c.time);
        ChallengeEvent event;
        event.Level2MinTime = c.level2;
        event.Level3MinTime = c.level3;
        event.AddRaceEntry("r", "t", "Track", TrackRaceType::SuperG, c.time, 4);
        EXPECT_EQ(event.MaxLevel(), c.maxLevel);
        EXPECT_EQ(event.PlayerLevel(), c.playerLevel);
    }
}

TEST(ChallengeEventTest, SingleRaceViews)
{
    ChallengeEvent event;
    EXPECT_EQ(event.EventScore, -1);
    EXPECT_EQ(event.RaceCount(), 0);
    // Differs from the entry's rank 3, so the checks show which one is read: 3 while there is one
    // race, 9 once there are two.
    event.EventRank = 9;
    EventRaceEntry& entry = event.AddRaceEntry("r1", "t1", "Hill", TrackRaceType::Slalom, 61000, 3);
    EXPECT_EQ(entry.TrackName, "Hill");
    EXPECT_EQ(event.TrackId(), "t1");
    EXPECT_EQ(event.RaceType(), TrackRaceType::Slalom);
    EXPECT_EQ(event.PlayerTime(), 61000);
    EXPECT_EQ(event.PlayerRank(), 3);

    // From the second race on no single course or time stands for the event, so the views fall
    // back to empty texts, Downhill and 0, and the entries are reached by course id.
    event.AddRaceEntry("r2", "t2", "Valley", TrackRaceType::SuperG, 50000, 1);
    EXPECT_EQ(event.RaceCount(), 2);
    EXPECT_EQ(event.TrackId(), "");
    EXPECT_EQ(event.TrackName(), "");
    EXPECT_EQ(event.RaceType(), TrackRaceType::Downhill);
    EXPECT_EQ(event.PlayerTime(), 0);
    EXPECT_EQ(event.PlayerLevel(), 0);
    EXPECT_EQ(event.PlayerRank(), 9);
    EXPECT_EQ(event.GetRaceEntryByTrackId("t2")->RaceId, "r2");
    // Course ids are compared with their case.
    EXPECT_EQ(event.GetRaceEntryByTrackId("T2"), nullptr);
}

TEST(ChallengeEventTest, CompetitionDefaultsAndEventLookup)
{
    ChallengeData data;
    EXPECT_TRUE(data.ShowWeather);
    EXPECT_TRUE(data.IsPublished);
    EXPECT_EQ(data.State, ChallengeState::Active);
    EXPECT_EQ(data.Admission, ChallengeAdmissionType::Public);

    ChallengeEvent first;
    first.Id = "e1";
    first.AddRaceEntry("r", "a", "A", TrackRaceType::Downhill, 0, 0);
    ChallengeEvent second;
    second.Id = "e2";
    second.AddRaceEntry("r", "b", "B", TrackRaceType::Downhill, 0, 0);
    // Course "a" is now in both events; the lookup goes by the order of Events and answers e1.
    second.AddRaceEntry("r", "a", "A", TrackRaceType::Downhill, 0, 0);
    data.Events = {first, second};
    EXPECT_EQ(data.GetEventByTrackId("a")->Id, "e1");
    EXPECT_EQ(data.GetEventByTrackId("b")->Id, "e2");
    EXPECT_EQ(data.GetEventByTrackId("c"), nullptr);
}

TEST(ChallengeListTest, SetDataAppendsUnknownIds)
{
    ChallengeList list;
    list.Add("a");
    auto record = std::make_shared<ChallengeData>();
    // "b" is not in the list yet, so it is appended with its record, while "a" keeps its place and
    // still has none.
    list.SetData("b", record);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->Id, "b");
    EXPECT_EQ(list.Get(1)->ChallengeData, record);
    EXPECT_EQ(list.Get(std::string_view("a"))->ChallengeData, nullptr);
    // The index equal to the count and the index -1 both give null.
    EXPECT_EQ(list.Get(list.Count()), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    // A known id gets its record in place, so the count stays 2.
    list.SetData("a", record);
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);

    ChallengeOverview overview;
    overview.Official.push_back({});
    overview.Tutorials.push_back({});
    overview.Clear();
    EXPECT_TRUE(overview.Official.empty() && overview.Tutorials.empty());
}

} // namespace
} // namespace korveld
