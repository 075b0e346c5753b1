/*
 * Checks how an ad image is picked for a slot, course, challenge, area and country. Each test gets
 * its own scene with one catalogue component, whose single default entry fits any request. The
 * first Get turns Defaults into the working data, so a test that changes Defaults does it before
 * that call. Further entries go in through AddEntry, and GetMatch answers with the file of the
 * fitting entry that has the highest DataCount, the number of criteria the entry sets.
 */
#include "game/model/AdDefinitionDB.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

constexpr const char* TRACK_X = "11111111-2222-3333-4444-555555555555";
constexpr const char* TRACK_Y = "aaaaaaaa-2222-3333-4444-555555555555";
constexpr const char* NIL = "00000000-0000-0000-0000-000000000000";

class AdDefinitionDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScenes.MakeCurrent();
        // The instance is remembered statically, while the scenes belong to the fixture and end
        // with each test. Without the reset here and in TearDown, Get could answer with a
        // component of an earlier test.
        AdDefinitionDB::ResetInstance();
        mDb = mScenes.CreateScene("race").CreateGameObject("ads")->AddComponent<AdDefinitionDB>();
        // Nothing but the file and an unreadable course id is set. The id becomes the nil one when
        // the data is initialised, so the entry counts 0 criteria and loses to any more specific
        // match.
        AdDefinitionDB::AdDefinitionItem anySlot;
        anySlot.FileUrl = "default.png";
        anySlot.TrackId = "not a uuid";
        mDb->Defaults.push_back(anySlot);
    }
    void TearDown() override { AdDefinitionDB::ResetInstance(); }

    engine::SceneManager mScenes;
    AdDefinitionDB* mDb = nullptr;
};

TEST_F(AdDefinitionDBTest, GetInitialisesTheDefaults)
{
    ASSERT_EQ(AdDefinitionDB::Get(), mDb);
    ASSERT_EQ(mDb->Data().size(), 1u);
    EXPECT_EQ(mDb->Data()[0].TrackId, NIL);
    EXPECT_EQ(mDb->Data()[0].DataCount, 0);
}

TEST_F(AdDefinitionDBTest, TheMostSpecificMatchWins)
{
    AdDefinitionDB* db = AdDefinitionDB::Get();
    // Slot and course are set, while the empty ids, the area -1 and the empty country count as
    // unset: DataCount 2. For slot 3 with TRACK_X this beats the default's 0; with another course
    // or slot the entry is ruled out altogether, not just ranked lower.
    db->AddEntry(3, TRACK_X, "", -1, "", "slot3-x.png");
    EXPECT_EQ(db->Data().back().DataCount, 2);
    struct Case
    {
        int slot;
        const char* track;
        const char* expected;
    };
    const Case cases[] = {
        {3, TRACK_X, "slot3-x.png"},
        {3, TRACK_Y, "default.png"},
        {4, TRACK_X, "default.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.track);
        EXPECT_EQ(db->GetMatch(c.slot, c.track, NIL, 2, "AT"), c.expected);
    }
}

TEST_F(AdDefinitionDBTest, EqualCountsKeepTheEarlierEntry)
{
    AdDefinitionDB* db = AdDefinitionDB::Get();
    // DataCount 1, the slot alone. The request below fits all three entries, and of the two with
    // count 2 the one added first stays, because a later entry has to count strictly more to
    // replace it.
    db->AddEntry(1, "", "", -1, "", "first.png");
    db->AddEntry(1, "", "", 5, "", "area.png");  // DataCount 2
    db->AddEntry(1, "", "", -1, "DE", "de.png"); // DataCount 2, later
    EXPECT_EQ(db->GetMatch(1, "", "", 5, "DE"), "area.png");
}

TEST_F(AdDefinitionDBTest, CountryAndAreaFilters)
{
    AdDefinitionDB* db = AdDefinitionDB::Get();
    // Both entries count 2, so where both fit, at.png wins by coming first. For area 8 and DE each
    // fails on its own criterion, which leaves the default.
    db->AddEntry(2, "", "", -1, "AT", "at.png");
    db->AddEntry(2, "", "", 7, "", "area7.png");
    EXPECT_EQ(db->GetMatch(2, "", "", -1, "AT"), "at.png");
    EXPECT_EQ(db->GetMatch(2, "", "", -1, ""), "at.png"); // a request without country takes any
    // Asking for area -1 keeps every area's entries.
    EXPECT_EQ(db->GetMatch(2, "", "", -1, "DE"), "area7.png");
    EXPECT_EQ(db->GetMatch(2, "", "", 7, "DE"), "area7.png");
    EXPECT_EQ(db->GetMatch(2, "", "", 8, "DE"), "default.png");
}

TEST_F(AdDefinitionDBTest, AddEntryUpdatesOrIgnores)
{
    AdDefinitionDB* db = AdDefinitionDB::Get();
    db->AddEntry(5, TRACK_X, "", 1, "AT", "a.png");
    // The same five criteria again replace the file of the existing entry, so the size stays 2:
    // the default and this one.
    db->AddEntry(5, TRACK_X, "", 1, "AT", "b.png");
    EXPECT_EQ(db->Data().size(), 2u);
    EXPECT_EQ(db->Data().back().FileUrl, "b.png");
    // A negative slot or an empty file leaves the data as it was.
    db->AddEntry(-1, TRACK_X, "", 1, "AT", "c.png");
    db->AddEntry(5, TRACK_X, "", 1, "AT", "");
    EXPECT_EQ(db->Data().size(), 2u);
    EXPECT_EQ(db->Data().back().FileUrl, "b.png");

    // An upper-case id is not a valid UUID: stored as an entry for any course.
    db->AddEntry(6, "11111111-2222-3333-4444-55555555555A", "", -1, "", "upper.png");
    EXPECT_EQ(db->Data().back().TrackId, NIL);
    EXPECT_EQ(db->Data().back().DataCount, 1);
    EXPECT_EQ(db->GetMatch(6, TRACK_Y, "", -1, ""), "upper.png");
}

TEST_F(AdDefinitionDBTest, NothingMatchingIsLogged)
{
    // Has to come before Get, or the catch-all default would be taken over and answer the request.
    mDb->Defaults.clear();
    AdDefinitionDB* db = AdDefinitionDB::Get();
    LogCapture log;
    EXPECT_EQ(db->GetMatch(1, TRACK_X, NIL, 3, "AT"), "");
    EXPECT_TRUE(
        log.HasLine(LogLevel::Error, std::string("no ad definition matching search criteria: slot=1, trackId=") +
                                         TRACK_X + ", challengeId=" + NIL + ", areaId=3, countryCode=AT"));
}

} // namespace
} // namespace korveld
