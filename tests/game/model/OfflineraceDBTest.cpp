/*
 * Checks the catalogues that live as components in a scene: finding them, looking up their items,
 * and merging challenge data into the race schedule. Each Get searches the current scenes and
 * remembers what it found, so the tests add the component first and reset all three catalogues
 * around every test. The merge takes a qualification and a competition and joins their events to
 * the schedule by course id.
 */
#include "game/model/OfflineraceDB.h"

#include "game/model/ChallengeData.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

class SceneCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScenes.MakeCurrent();
        ResetAll();
    }
    void TearDown() override { ResetAll(); }
    // Runs before and after each test, because the remembered instances are static and would
    // outlast the fixture's scenes.
    static void ResetAll()
    {
        OfflineraceDB::ResetInstance();
        StoreDB::ResetInstance();
        ServerDB::ResetInstance();
    }

    template <class T> T* Add()
    {
        return mScenes.CreateScene("scene").CreateGameObject("catalogue")->AddComponent<T>();
    }

    static DateTime Day(int day) { return DateTime::FromParts(2026, 1, day).Value(); }

    static ChallengeEvent Event(int eventId, int day, std::initializer_list<const char*> tracks)
    {
        ChallengeEvent event;
        event.EventId = eventId;
        event.Start = Day(day);
        // An event lasts one day, so day + 1 has to be a January day too and day can be at most
        // 30.
        event.End = Day(day + 1);
        for (const char* track : tracks)
        {
            event.AddRaceEntry("race", track, std::string("Name of ") + track, TrackRaceType::Downhill, 0, 0);
        }
        return event;
    }

    engine::SceneManager mScenes;
};

TEST_F(SceneCatalogueTest, MissingCataloguesAreLogged)
{
    // Has to exist before the lookups, since it checks the lines they log.
    LogCapture log;
    EXPECT_EQ(OfflineraceDB::Get(), nullptr);
    EXPECT_EQ(StoreDB::Get(), nullptr);
    EXPECT_EQ(ServerDB::Get(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find OfflineraceDB"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find StoreDB"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find ServerDB"));
    // The failed lookup above is not remembered: once the component exists, the next Get finds it.
    StoreDB* store = Add<StoreDB>();
    EXPECT_EQ(StoreDB::Get(), store);
    ServerDB* servers = Add<ServerDB>();
    EXPECT_EQ(ServerDB::Get(), servers);
    // Found once, then remembered while it lives; a destroyed catalogue is looked for again.
    engine::SceneManager::DestroyImmediate(servers->GetGameObject());
    EXPECT_EQ(ServerDB::Get(), nullptr);
}

TEST_F(SceneCatalogueTest, StoreItemsById)
{
    StoreDB* store = Add<StoreDB>();
    StoreItem item;
    item.Id = "area.pack";
    store->Items.push_back(item);
    // Ids are compared with their case, and an unknown one gives null.
    EXPECT_NE(StoreDB::Get()->GetItemById("area.pack"), nullptr);
    EXPECT_EQ(StoreDB::Get()->GetItemById("AREA.PACK"), nullptr);
    EXPECT_EQ(StoreDB::Get()->GetItemById("unknown"), nullptr);
}

TEST_F(SceneCatalogueTest, UpdateFromChallengeData)
{
    OfflineraceDB* schedule = Add<OfflineraceDB>();
    schedule->QualiChallengeId = "q";
    schedule->CompChallengeId = "c";
    OfflineraceDB::RaceItem authored;
    authored.TrackId = "a";
    authored.Name = "Authored";
    authored.BackgroundImgName = "a.png";
    // Set on purpose to a day other than the event's, so the check for day 1 proves that the merge
    // overwrites authored times.
    authored.QualiStartTime = Day(20);
    schedule->RaceItems.push_back(authored);

    ChallengeData quali;
    quali.Id = "q";
    quali.Events = {Event(11, 1, {"a"})};
    ChallengeData comp;
    // Does not match CompChallengeId "c". The mismatch is only logged; the competition's events
    // are merged all the same, as event 21 on both courses shows.
    comp.Id = "other";
    comp.Events = {Event(21, 5, {"a", "b"})};

    LogCapture log;
    OfflineraceDB::Get()->UpdateFromChallengeData(quali, comp);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Competition Id does not match"));
    EXPECT_FALSE(log.Contains("Qualification Id does not match."));

    // Course "a" was updated in place and "b" appended. The references are taken after the merge,
    // because growing the vector can move its items.
    ASSERT_EQ(schedule->RaceItems.size(), 2u);
    const OfflineraceDB::RaceItem& a = schedule->RaceItems[0];
    EXPECT_EQ(a.Name, "Authored");
    EXPECT_EQ(a.CompEventId, 21);
    EXPECT_EQ(a.CompStartTime, Day(5));
    EXPECT_EQ(a.QualiEventId, 11);
    EXPECT_EQ(a.QualiStartTime, Day(1));

    // "b" is in the competition only, so its name comes from the race entry, the picture is a
    // placeholder and the qualification id stays -1. Its event starts on day 5 and so ends on day
    // 6.
    const OfflineraceDB::RaceItem& b = *schedule->GetByTrackId("b");
    EXPECT_EQ(b.Name, "Name of b");
    EXPECT_EQ(b.BackgroundImgName, "unknown-preview");
    EXPECT_EQ(b.CompEndTime, Day(6));
    EXPECT_EQ(b.QualiEventId, -1);
}

} // namespace
} // namespace korveld
