// The course-list controller against the local game server through the real game-server client: every filter,
// paging of listing data, course texts from the cache by hash or fetched, a damaged cache entry fetched again,
// bookmarks added and removed with the server failing in between, and publishing.
#include "game/controllers/TracksControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/backend/NakamaV2Core.h"
#include "game/core/ProcessReset.h"
#include "game/model/TrackCache.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using testing::BackendRig;
using Json = nlohmann::json;

constexpr const char* EMAIL = "anna.berg@example.com";
constexpr const char* PASSWORD = "s3cretpass";
/// A second course text (an empty downhill course) standing for a cache entry that no longer matches.
constexpr const char* OTHER_COURSE_TEXT = "BAAAAAEAAAABAAAAAAAAAAAAAAA=";

/// The encoded sample course of a discipline.
std::string SampleCourseText(TrackRaceType type)
{
    // The first record of the wanted discipline wins; when none matches, the result is an empty
    // string, so a missing sample shows up later as a course saved with empty data and not as an
    // error here.
    for (const auto& course : test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
    {
        if (course->RaceType == type)
        {
            return course->Data;
        }
    }
    return "";
}

// Joins the controller, the game-server client and a local server into one setup. googletest
// builds a new fixture object for each test, so each test has its own server object, rig, client
// and controller. The controller answers through callbacks or tasks; the helpers below start a
// call, pump the rig until the answer has arrived and hand it back, which lets the tests read as
// plain sequences.
class TracksControllerServerTest : public ::testing::Test
{
protected:
    TracksControllerServerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Runs after the server and rig members are built but before SetUp creates the client and
        // the controller, so those two start from fresh singletons.
        ResetProcessSingletons();
        // The rig's clock is set to the machine's current time in whole seconds, the same clock
        // the local server process runs beside.
        mRig.UnixNow =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
    }
    ~TracksControllerServerTest() override
    {
        // The controller goes first because Init gave it a raw pointer to the client, and the
        // client goes next because it holds on to the rig's state and to mEntry. Resetting both by
        // hand, instead of leaving it to member destruction, makes sure they are gone before the
        // singletons are reset.
        mController.reset();
        mCore.reset();
        ResetProcessSingletons();
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so a server that did not
        // start is reported once, with its log, before its port and keys are used.
        ASSERT_TRUE(mServer.IsRunning()) << mServer.Log();
        mEntry = BackendRig::Entry({"127.0.0.1"}, static_cast<std::uint32_t>(mServer.Port()));
        mEntry.ServerKey = mServer.ServerKey();
        mEntry.HttpKey = mServer.HttpKey();
        mCore = std::make_unique<NakamaV2Core>(mRig.Environment());
        mCore->Init(mRig.State.get(), &mEntry, [](const std::string&) {}, {}, {});
        // Run drives the registration to its end and gives an empty optional if it never ends,
        // which is why the message looks at the optional before the reply.
        std::optional<BackendReply> registered = mRig.Run(mCore->RegisterEmailPassword(EMAIL, PASSWORD, "anna"));
        ASSERT_TRUE(registered && registered->Success()) << (registered ? registered->Message() : "did not end");
        // PlayerId() turns a missing id into an empty string. Save sends it as the owner and the
        // paging test compares creators with it, so a missing id has to stop the test here.
        ASSERT_FALSE(PlayerId().empty());
        // Created only once the player is registered. Init receives plain pointers to the client
        // and the state, both owned by the fixture, which must outlive the controller.
        mController = std::make_unique<TracksControllerNakamaV1>(&mRig.Host.GetScheduler());
        mController->Init(mCore.get(), mRig.State.get());
    }

    /// Saves a course of the player (unpublished) and answers its id.
    std::string Save(const std::string& name, int raceType = 0, const std::string& data = test::GameClient::TestCourse())
    {
        // Numbers travel as strings in this payload: a raceType of 2 is sent as "2", and the
        // version and flags are quoted as well.
        const Json payload = {{"trackid", ""},        {"areaid", "0"},
                              {"userid", PlayerId()}, {"racetype", std::to_string(raceType)},
                              {"name", name},         {"description", ""},
                              {"version", "1"},       {"flags", "0"},
                              {"data", data}};
        std::optional<BackendReply> reply = mRig.Run(mCore->CallRpcAsync("track_update", payload.dump()));
        EXPECT_TRUE(reply && reply->Success()) << (reply ? reply->Message() : "did not end");
        // With exceptions switched off, text that is not JSON parses to a discarded value. That is
        // no object, so a failed save ends as a recorded test failure and an empty id instead of a
        // throw.
        const Json saved = reply ? Json::parse(reply->Message(), nullptr, false) : Json();
        return saved.is_object() ? saved.value("id", "") : "";
    }
    std::string PlayerId() const { return mRig.State->PlayerState.PlayerId.value_or(""); }

    /// UpdateTrackList to its answer.
    std::pair<bool, std::string> List(TrackFilter filter, TrackRaceType raceType, const std::string& search = "")
    {
        std::optional<std::pair<bool, std::string>> done;
        mController->UpdateTrackList(0, filter, raceType, search,
                                     [&](bool ok, const std::string& text) { done.emplace(ok, text); });
        // This has to be EXPECT, since the ASSERT macros only work in functions returning void. If
        // the answer never comes, the failure is recorded and the caller still gets false with
        // "did not end".
        EXPECT_TRUE(mRig.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(std::make_pair(false, std::string("did not end")));
    }
    std::pair<bool, std::string> Fetch(int start, int count)
    {
        // The positions count into the list that the last List call loaded, so List has to come
        // first. The fetched records are attached to the entries of that list.
        std::optional<std::pair<bool, std::string>> done;
        mController->GetTracks(start, count, [&](bool ok, const std::string& text) { done.emplace(ok, text); });
        EXPECT_TRUE(mRig.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(std::make_pair(false, std::string("did not end")));
    }
    std::pair<std::shared_ptr<TrackData>, std::string> CourseData(int index)
    {
        // The index is a position in the current list and loses its meaning once List loads
        // another one. A null record means failure, and the text then gives the reason.
        std::optional<std::pair<std::shared_ptr<TrackData>, std::string>> done;
        mController->GetTrackData(index, [&](std::shared_ptr<TrackData> record, const std::string& text)
                                  { done.emplace(std::move(record), text); });
        EXPECT_TRUE(mRig.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(std::make_pair(nullptr, std::string("did not end")));
    }
    void ApplyBookmarks()
    {
        // The task itself carries no result, so this only waits for its end. Whether the changes
        // got through is read afterwards from PendingBookmarkChanges.
        std::optional<bool> done;
        mRig.Host.GetScheduler().Start(Flag(mController->ApplyBookmarkChanges(), &done));
        EXPECT_TRUE(mRig.PumpUntil([&] { return done.has_value(); }));
    }
    /// Publishes the player's course `id` through the controller, from the player's own list.
    void PublishOwn(const std::string& id)
    {
        // Replaces whatever list the controller held with the player's downhill courses, so a
        // course of another race type cannot be published through this helper, and callers needing
        // another list must load it again. A failed ASSERT here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
        // A count past the end is cut to the list, so 100 covers all the courses that the tests
        // using this helper save.
        ASSERT_TRUE(Fetch(0, 100).first);
        const auto [ok, text] = Publish(id);
        ASSERT_TRUE(ok) << text;
    }
    std::pair<bool, std::string> Publish(const std::string& id)
    {
        // Hands back the outcome without judging it, because the publishing test also expects
        // refusals and compares their text.
        std::optional<std::pair<bool, std::string>> done;
        mController->PublishTrack(id, [&](bool ok, const std::string& text) { done.emplace(ok, text); });
        EXPECT_TRUE(mRig.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(std::make_pair(false, std::string("did not end")));
    }

    std::vector<std::string> ListIds()
    {
        // Keeps the order of the list, so a position found in the result can serve as an index for
        // CourseData.
        std::vector<std::string> ids;
        for (const auto& entry : mController->GetTrackList().Data)
        {
            ids.push_back(entry.Id);
        }
        return ids;
    }
    static bool Has(const std::vector<std::string>& ids, const std::string& id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    /// The server's RPC requests named `rpc` since the last ClearRequests.
    std::vector<Json> Requests(const std::string& rpc) const
    {
        std::vector<Json> out;
        for (const Json& request : mServer.Get("/test/requests").Json.value("requests", Json::array()))
        {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test. The defaults let log entries without a path or an RPC name drop out
            // instead of throwing.
            if (request.value("path", "").rfind("/v2/rpc", 0) == 0 && request.value("rpc", "") == rpc)
            {
                out.push_back(request);
            }
        }
        return out;
    }
    void ClearRequests() { (void)mServer.Delete("/test/requests"); }
    void Fault(Json fault)
    {
        // The target is the RPC to disturb and times is how many calls are hit. The tests use 1,
        // so the next call fails and the one after it goes through.
        test::HttpResult result = mServer.TestControl("fault", fault);
        ASSERT_EQ(result.Status, 200) << result.Body;
    }

    // Taking the task by value keeps it alive in this coroutine's frame while it is suspended. The
    // flag is set after the await, so it marks the end of the work and not its start; the optional
    // behind the pointer must live until then.
    static engine::Task<void> Flag(engine::Task<void> task, std::optional<bool>* done)
    {
        co_await std::move(task);
        done->emplace(true);
    }

    // Members are destroyed in reverse order of declaration, so the server, declared first,
    // outlasts the rig, the client and the controller.
    test::ServerProcess mServer;
    BackendRig mRig;
    // A member and not a local of SetUp, because the client's Init is given its address.
    ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::unique_ptr<TracksControllerNakamaV1> mController;
};

// Two courses tell the filters apart: a published downhill one, and an unpublished slalom one that
// may show up only in the player's own slalom list. The server's sample course stands for a course
// of somebody else.
TEST_F(TracksControllerServerTest, EveryFilterListsItsCourses)
{
    const std::string mine = Save("Glacier Line");
    // The number 2 and the Slalom sample text must name the same discipline, because the "own
    // slalom" case looks for this course under TrackRaceType::Slalom.
    const std::string myOtherType = Save("Bowl Turns", 2, SampleCourseText(TrackRaceType::Slalom));
    // An empty id would be found in no list, and the checks for its absence would then pass
    // without proving anything.
    ASSERT_FALSE(myOtherType.empty());
    PublishOwn(mine);
    const std::string sampleDownhill = test::GameClient::SAMPLE_DOWNHILL;

    // The lists are not compared as a whole. An id named in neither vector is simply not checked,
    // as with the player's course in the rating case.
    struct Case
    {
        const char* name;
        TrackFilter filter;
        TrackRaceType raceType;
        // Search text for the Search filter, but the id of a competition for the Challenge filter.
        std::string search;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"popularity", TrackFilter::Popularity, TrackRaceType::Downhill, "", {sampleDownhill, mine}, {myOtherType}},
        {"rating", TrackFilter::Rating, TrackRaceType::Downhill, "", {sampleDownhill}, {myOtherType}},
        {"date", TrackFilter::Date, TrackRaceType::Downhill, "", {sampleDownhill, mine}, {}},
        {"own downhill", TrackFilter::Own, TrackRaceType::Downhill, "", {mine}, {sampleDownhill, myOtherType}},
        {"own slalom (unpublished)", TrackFilter::Own, TrackRaceType::Slalom, "", {myOtherType}, {mine}},
        {"search", TrackFilter::Search, TrackRaceType::Downhill, "glacier", {mine}, {sampleDownhill}},
        {"challenge", TrackFilter::Challenge, TrackRaceType::Downhill, test::GameClient::SAMPLE_CLASSICS,
         {sampleDownhill}, {mine}},
        {"favourites before any bookmark", TrackFilter::Favourites, TrackRaceType::Downhill, "", {}, {mine}},
    };
    for (const Case& c : cases)
    {
        const auto [ok, text] = List(c.filter, c.raceType, c.search);
        // Fatal, because a refused list leaves the previous one in place, and the ids checked
        // below would then belong to the case before.
        ASSERT_TRUE(ok) << c.name << ": " << text;
        const std::vector<std::string> ids = ListIds();
        for (const std::string& id : c.expected)
        {
            EXPECT_TRUE(Has(ids, id)) << c.name << " lacks " << id;
        }
        for (const std::string& id : c.absent)
        {
            EXPECT_FALSE(Has(ids, id)) << c.name << " holds " << id;
        }
        // Entries come without listing records until they are fetched.
        for (const auto& entry : mController->GetTrackList().Data)
        {
            EXPECT_EQ(entry.TrackData, nullptr) << c.name;
        }
    }

    // A list the server refuses (a competition id that is no id) keeps the previous list.
    const std::vector<std::string> before = ListIds();
    const auto [ok, text] = List(TrackFilter::Challenge, TrackRaceType::Downhill, "not-an-id");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(ListIds(), before);
}

TEST_F(TracksControllerServerTest, ListingDataIsFetchedPageByPage)
{
    std::vector<std::string> saved;
    for (int i = 0; i < 12; ++i)
    {
        saved.push_back(Save("Page Run " + std::to_string(i)));
    }
    ASSERT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
    ASSERT_EQ(mController->GetTrackList().Count(), 12);

    // Emptied after the list was loaded, so that the count further down covers the page requests
    // alone.
    ClearRequests();
    ASSERT_TRUE(Fetch(0, 5).first);
    ASSERT_TRUE(Fetch(10, 5).first); // cut at the end of the list: positions 10 and 11
    const auto& entries = mController->GetTrackList().Data;
    for (int i = 0; i < 12; ++i)
    {
        // The pages (0, 5) and (10, 5) fill positions 0 to 4 and 10 to 11 of the twelve; positions
        // 5 to 9 were never asked for and must still be null.
        const bool fetched = i < 5 || i >= 10;
        const auto& record = entries[static_cast<std::size_t>(i)].TrackData;
        ASSERT_EQ(record != nullptr, fetched) << "position " << i;
        if (record)
        {
            EXPECT_EQ(record->Id, entries[static_cast<std::size_t>(i)].Id);
            EXPECT_EQ(record->CreatorUserId, PlayerId());
            EXPECT_EQ(record->CreatorUserName, "anna");
            EXPECT_FALSE(record->IsPublished);
            // Only the common start of the name is compared, so the test does not depend on the
            // order in which the server lists the twelve courses.
            EXPECT_EQ(record->TrackName.rfind("Page Run ", 0), 0u);
            std::string hash = TrackCache::GetMd5Hash(test::GameClient::TestCourse());
            // The record's hash is expected in lower case, so the local one is lowered before
            // comparing. The unsigned char parameter matters because tolower is undefined for
            // negative values.
            std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(record->Hash, hash);
            // Listing data carries no course text.
            EXPECT_TRUE(record->Data.empty());
        }
    }
    // One "track_getlistdata" per page, none for the positions past the end.
    EXPECT_EQ(Requests("track_getlistdata").size(), 2u);
    // Position 12 is the first one past the end, so nothing is left to ask for: the call still
    // succeeds and the request count stays at 2.
    ASSERT_TRUE(Fetch(12, 5).first);
    EXPECT_EQ(Requests("track_getlistdata").size(), 2u);
}

TEST_F(TracksControllerServerTest, CourseTextsComeFromTheCacheByHashOrAreFetched)
{
    const std::string hit = Save("Cached Run");
    const std::string miss = Save("Fresh Run");
    const std::string damaged = Save("Stale Run");
    TrackCache& cache = mRig.State->TrackCache;
    // All three courses were saved with the same text. The first is cached with exactly that text,
    // the second not at all, and the third with a text whose hash cannot match.
    cache.Set(hit, test::GameClient::TestCourse(), false);
    cache.Set(damaged, OTHER_COURSE_TEXT, false);

    ASSERT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
    ClearRequests();
    // Brings the listing records, which carry the hash that a cached text is compared with.
    ASSERT_TRUE(Fetch(0, 3).first);
    const auto positionOf = [&](const std::string& id)
    {
        const auto ids = ListIds();
        // Looks the position up instead of assuming the order of saving. An id that is not listed
        // would give the size of the list, one past the last valid index.
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };

    struct Case
    {
        const char* name;
        std::string id;
        // How many "track_get" calls the case may cost: 0 when the cached text fits the hash, 1
        // when it is absent or differs.
        std::size_t trackGets;
    };
    const Case cases[] = {{"hit by hash", hit, 0u}, {"miss", miss, 1u}, {"damaged entry", damaged, 1u}};
    for (const Case& c : cases)
    {
        ClearRequests();
        LogCapture log;
        const auto [record, text] = CourseData(positionOf(c.id));
        ASSERT_NE(record, nullptr) << c.name << ": " << text;
        EXPECT_EQ(record->Data, test::GameClient::TestCourse()) << c.name;
        // The text comes out the same in all three cases, so only the number of requests shows
        // whether the cache or the server supplied it.
        EXPECT_EQ(Requests("track_get").size(), c.trackGets) << c.name;
        // What was fetched is cached, the damaged text replaced.
        EXPECT_EQ(cache.Get(c.id, record->Hash), test::GameClient::TestCourse()) << c.name;
    }
    // Asked again, every course is answered without the server.
    ClearRequests();
    for (const Case& c : cases)
    {
        EXPECT_NE(CourseData(positionOf(c.id)).first, nullptr) << c.name;
    }
    EXPECT_TRUE(Requests("track_get").empty());
}

TEST_F(TracksControllerServerTest, BookmarksSurviveAServerFailingInBetween)
{
    const std::string first = Save("Bookmark One");
    const std::string second = Save("Bookmark Two");
    PublishOwn(first);
    PublishOwn(second);
    ASSERT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
    ASSERT_TRUE(Fetch(0, 10).first);

    const auto favourites = [&]
    {
        // Pending changes are sent before the list is replaced; the favourites are read back from the server.
        EXPECT_TRUE(List(TrackFilter::Favourites, TrackRaceType::Downhill).first);
        // Sorted so that the comparison does not rest on the server's order. The player's own list
        // is then loaded and fetched again, because entries of a new list have no records and the
        // tests read IsBookmarked from them.
        std::vector<std::string> ids = ListIds();
        std::sort(ids.begin(), ids.end());
        EXPECT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
        EXPECT_TRUE(Fetch(0, 10).first);
        return ids;
    };

    // Added while the server fails: kept, then sent again.
    const struct
    {
        const char* name;
        Json fault;
    } faults[] = {{"refused", {{"kind", "error"}, {"code", 13}, {"message", "database is busy"}}},
                  {"connection dropped", {{"kind", "drop"}}}};
    for (const auto& f : faults)
    {
        // The table is const, so target and times are added to a copy, which the removal half of
        // the loop uses again.
        Json fault = f.fault;
        fault["target"] = "track_syncbookmarks";
        fault["times"] = 1;
        Fault(fault);
        // Marks the choice locally and queues it; the request goes out with ApplyBookmarks, so the
        // fault has to be in place before that call.
        mController->SetBookmark(first, true);
        mController->SetBookmark(second, true);
        LogCapture log;
        ApplyBookmarks();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not sync bookmarks, error: ")) << f.name;
        // A failed sync drops nothing: both changes stay queued for the next attempt.
        EXPECT_EQ(mController->PendingBookmarkChanges().size(), 2u) << f.name;
        // The records keep the player's choice while the change is pending.
        EXPECT_TRUE(mController->GetTrackList().Get(std::string_view(first))->TrackData->IsBookmarked) << f.name;

        // The single fault is used up, so the same two changes now reach the server and the queue
        // empties.
        ApplyBookmarks();
        EXPECT_TRUE(mController->PendingBookmarkChanges().empty()) << f.name;
        std::vector<std::string> both = {first, second};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(favourites(), both) << f.name;

        // Removed while the server fails, then sent again.
        fault["times"] = 1;
        // The earlier fault was spent on adding the bookmarks, so it is installed anew for the
        // removal.
        Fault(fault);
        mController->SetBookmark(first, false);
        mController->SetBookmark(second, false);
        ApplyBookmarks();
        EXPECT_EQ(mController->PendingBookmarkChanges().size(), 2u) << f.name;
        ApplyBookmarks();
        // Also leaves the server without bookmarks, so the next kind of fault starts from the same
        // state as the first.
        EXPECT_TRUE(favourites().empty()) << f.name;
    }

    // Changes that cancel out reach nobody.
    ClearRequests();
    // The loop ended with this course not bookmarked, so on followed by off is no change at all
    // and must not cost a request.
    mController->SetBookmark(first, true);
    mController->SetBookmark(first, false);
    ApplyBookmarks();
    EXPECT_TRUE(Requests("track_syncbookmarks").empty());
}

TEST_F(TracksControllerServerTest, PublishingMarksTheCourseOnlyWhenTheServerConfirms)
{
    const std::string course = Save("To Publish");
    ASSERT_TRUE(List(TrackFilter::Own, TrackRaceType::Downhill).first);
    ASSERT_TRUE(Fetch(0, 10).first);
    // The player has saved only this course, so it sits at position 0. Its text is loaded first,
    // unlike in the last part of the test, which publishes from a bare listing record.
    ASSERT_TRUE(CourseData(0).first);

    // The server refuses once: the course stays unpublished there and here.
    Fault({{"target", "track_publish"}, {"times", 1}, {"kind", "error"}, {"code", 13}, {"message", "try later"}});
    // The server's own message has to reach the callback unchanged.
    EXPECT_EQ(Publish(course), std::make_pair(false, std::string("try later")));
    EXPECT_FALSE(mController->GetTrackList().Get(std::string_view(course))->TrackData->IsPublished);

    const auto [ok, text] = Publish(course);
    EXPECT_TRUE(ok) << text;
    EXPECT_TRUE(mController->GetTrackList().Get(std::string_view(course))->TrackData->IsPublished);
    // Publishing twice is reported as a failure with its own text, not quietly accepted.
    EXPECT_EQ(Publish(course), std::make_pair(false, std::string("track already published")));

    // Others see it now, with the server's record.
    ASSERT_TRUE(List(TrackFilter::Date, TrackRaceType::Downhill).first);
    EXPECT_TRUE(Has(ListIds(), course));
    ASSERT_TRUE(Fetch(0, 100).first);
    const auto* entry = mController->GetTrackList().Get(std::string_view(course));
    ASSERT_NE(entry->TrackData, nullptr);
    // The Date list brought new entries and records, so this flag comes from the server and is not
    // the one set locally when publishing succeeded.
    EXPECT_TRUE(entry->TrackData->IsPublished);

    // Publishing straight from the list (the listing record carries no course text) keeps the cached text.
    const std::string cached = Save("Cached Before Publishing");
    mRig.State->TrackCache.Set(cached, test::GameClient::TestCourse(), false);
    PublishOwn(cached);
    const auto* published = mController->GetTrackList().Get(std::string_view(cached));
    ASSERT_NE(published->TrackData, nullptr);
    // Looked up with the hash of the published record, so the check fails if publishing overwrote
    // the cached text or left the record with the hash of another text.
    EXPECT_EQ(mRig.State->TrackCache.Get(cached, published->TrackData->Hash), test::GameClient::TestCourse());
}

} // namespace
} // namespace korveld
