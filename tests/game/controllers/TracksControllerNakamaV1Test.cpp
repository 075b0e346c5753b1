// The course-list controller against a scripted backend: the payloads it sends per filter, how it reads the
// replies, the order of overlapping answers, the course cache, bookmarks kept until the server confirms them,
// publishing, and the free-ride start list of a loaded area.
#include "game/controllers/TracksControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/ProcessReset.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "game/model/TrackCache.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/backend/ScriptedBackend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
using testing::ScriptedBackend;
using Json = nlohmann::json;

// The fixture's player state and the creator in Record share this id, so a listing record belongs
// to the player unless a test overrides "creatoruserid", as the "theirs" course of the publish
// checks does.
constexpr const char* PLAYER_ID = "0b7c6a38-0c56-4a53-9c3b-0d9a6e1d6f11";
/// A course text (format version 4, no control points) and its MD5 as the server writes it (lower case).
constexpr const char* COURSE_TEXT = "BAAAAAEAAAABAAAAAAAAAAAAAAA=";

/// One listing record as "track_getlistdata" answers it.
Json Record(const std::string& id, Json extra = Json::object())
{
    // Numbers and flags are written as strings, the form the reader parses. The hash is that of
    // COURSE_TEXT, so a cache entry holding that text matches by default, and an entry holding
    // other text counts as outdated.
    Json record = {{"id", id},
                   {"areaid", "0"},
                   {"creatoruserid", PLAYER_ID},
                   {"username", "anna"},
                   {"flags", "0"},
                   {"name", "Run " + id},
                   {"published", "1"},
                   {"racecount", "3"},
                   {"racetype", "0"},
                   {"version", "4"},
                   {"score", "4.50"},
                   {"bookmarked", "0"},
                   {"hash", TrackCache::GetMd5Hash(COURSE_TEXT)}};
    // A key that exists is replaced and a new one is added: {"published", "0"} turns the default
    // "1" into "0", while {"data", COURSE_TEXT} adds a course text that the default record does
    // not have.
    for (auto& [key, value] : extra.items())
    {
        record[key] = value;
    }
    return record;
}

// The vector converts to a JSON array, so a single record still gives a list of one. The course
// request reads the same list form and takes two records for one course as a failure.
std::string Records(std::vector<Json> records)
{
    return Json(std::move(records)).dump();
}

std::string IdList(const std::vector<std::string>& ids)
{
    // Starting from an explicit array makes an empty id list dump as "[]"; a default-constructed
    // value would dump as "null".
    Json list = Json::array();
    for (const auto& id : ids)
    {
        list.push_back({{"id", id}});
    }
    return list.dump();
}

/// Sets `done` once `task` has ended.
engine::Task<void> Flag(engine::Task<void> task, bool* done)
{
    // The task is moved into this coroutine and awaited there. The flag is written through a raw
    // pointer after the task ends, so the bool must live that long; the tests keep it as a local
    // and pump frames until it is set.
    co_await std::move(task);
    *done = true;
}

/// Answers of one callback form: every call recorded.
struct Answers
{
    // The size tells how often the callback ran and the pair what it was given, so a test can
    // check both that an answer came and that it came once.
    std::vector<std::pair<bool, std::string>> results;
    std::vector<std::pair<std::shared_ptr<TrackData>, std::string>> records;

    ITracksController::ResultCallback Result()
    {
        // The callback holds a pointer to this object, so an Answers must stay where it is until
        // the answer has arrived. That is why the tests declare it before the request and pump
        // before it goes out of scope.
        return [this](bool ok, const std::string& text) { results.emplace_back(ok, text); };
    }
    ITracksController::TrackDataCallback Data()
    {
        return [this](std::shared_ptr<TrackData> record, const std::string& text)
        { records.emplace_back(std::move(record), text); };
    }
};

// Connects one controller to a headless host, a scripted backend and a fresh state. Requests make
// progress while frames are stepped, so a test queues the replies, calls the controller, pumps
// until the answer is there and then looks at the list, the cache and the recorded calls.
class TracksControllerNakamaV1Test : public ::testing::Test
{
protected:
    TracksControllerNakamaV1Test()
    {
        // The process-wide singletons are reset before the state is built and again after it is
        // gone, so nothing left by another test reaches this one and nothing from this one stays
        // behind.
        ResetProcessSingletons();
        mState = std::make_unique<StateService>();
        mState->PlayerState.PlayerId = PLAYER_ID;
        mState->PlayerState.Name = "anna";
        mController = std::make_unique<TracksControllerNakamaV1>(&mHost.GetScheduler());
        mController->Init(&mBackend, mState.get());
    }
    ~TracksControllerNakamaV1Test() override
    {
        // The controller was given a raw pointer to the state, so it goes first. The host and the
        // backend it also points to are members and are destroyed after this body has run.
        mController.reset();
        mState.reset();
        ResetProcessSingletons();
    }

    /// Steps frames of 20 ms until `done` holds (at most `frames`).
    bool PumpUntil(const std::function<bool()>& done, int frames = 500)
    {
        // The condition is tested before a step, so one that already holds costs no frame. The
        // default limit of 500 frames of 0.02 s is 10 s of game time, after which the caller gets
        // false instead of a hang.
        for (int i = 0; i < frames && !done(); ++i)
        {
            mHost.Step(0.02);
        }
        return done();
    }
    // Steps a fixed number of frames without a condition, for checks that something has not
    // happened yet or does not happen twice.
    void Pump(int frames) { mHost.StepFrames(frames, 0.02); }
    template <class T> std::optional<T> Run(engine::Task<T> task)
    {
        // The result slot is shared with the capturing coroutine, so it stays valid even if the
        // task is still running when the frame limit is reached. In that case the returned
        // optional is empty.
        auto out = std::make_shared<std::optional<T>>();
        mHost.GetScheduler().Start(Capture(std::move(task), out));
        PumpUntil([&] { return out->has_value(); });
        return *out;
    }
    // A void task has no value to put into an optional, so it is wrapped into one returning true.
    // The outcome is discarded here, and the caller checks the effects of the task instead.
    void RunVoid(engine::Task<void> task) { (void)Run(Wrap(std::move(task))); }

    /// A list of `ids` as the course browser would have it after UpdateTrackList.
    void List(const std::vector<std::string>& ids)
    {
        // The entries carry an id and no listing record, the state in which publishing answers "no
        // track data available". Listed attaches a record to an entry afterwards.
        TrackList& list = mController->GetTrackList();
        list.Clear();
        for (const auto& id : ids)
        {
            list.Add(id);
        }
    }
    /// Entry `id` with its listing record read from `record`.
    std::shared_ptr<TrackData> Listed(const std::string& id, Json record)
    {
        // The record goes through the controller's own reader, which takes both the parsed object
        // and its text because it logs the full text when the score cannot be read. The returned
        // pointer is the object held by the list, so a test can watch it change, as the publish
        // test does with IsPublished.
        const std::string text = record.dump();
        auto data = TracksControllerNakamaV1::ReadTrackRecord(JsonHelper::ParseJsonObject(text), text);
        mController->GetTrackList().SetTrackData(id, data);
        return data;
    }
    std::vector<std::string> ListIds()
    {
        std::vector<std::string> ids;
        for (const auto& entry : mController->GetTrackList().Data)
        {
            ids.push_back(entry.Id);
        }
        return ids;
    }
    // Parsing throws on malformed text, so a payload that is not valid JSON fails the test by
    // itself.
    static Json Payload(const ScriptedBackend::Call& call) { return Json::parse(call.Payload); }

    // Members are destroyed in reverse order, so the host with its scheduler and scenes outlives
    // the backend, the state and the controller declared below it.
    engine::HeadlessHost mHost;
    ScriptedBackend mBackend;
    std::unique_ptr<StateService> mState;
    std::unique_ptr<TracksControllerNakamaV1> mController;

private:
    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::shared_ptr<std::optional<T>> out)
    {
        // Filling the optional is what ends the pumping in Run, and it happens after the awaited
        // task has delivered its value.
        out->emplace(co_await std::move(task));
    }
    static engine::Task<bool> Wrap(engine::Task<void> task)
    {
        co_await std::move(task);
        co_return true;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Course list

TEST_F(TracksControllerNakamaV1Test, ListRequestSendsTheFilterMembersInOrder)
{
    // The extra members are those sent after the five common ones. The rows with "ignored" as
    // search text and no extra member show that the text is not sent for those filters, and the
    // quotes and comma in the Search row show that it is escaped properly.
    const struct
    {
        TrackFilter filter;
        const char* search;
        std::vector<std::pair<std::string, std::string>> extra;
    } cases[] = {
        {TrackFilter::Popularity, "ignored", {}},
        {TrackFilter::Rating, "", {}},
        {TrackFilter::Date, "", {}},
        {TrackFilter::Favourites, "ignored", {}},
        {TrackFilter::Own, "", {{"userid", PLAYER_ID}}},
        {TrackFilter::Search, "steep \"icy\", long", {{"searchstring", "steep \"icy\", long"}}},
        {TrackFilter::Challenge,
         "7c1d2e3f-4a5b-4c6d-8e7f-000000000101",
         {{"challengeid", "7c1d2e3f-4a5b-4c6d-8e7f-000000000101"}}},
    };
    for (const auto& c : cases)
    {
        mBackend.Reply("track_getlist", true, "[]");
        Answers answers;
        mController->UpdateTrackList(2, c.filter, TrackRaceType::Slalom, c.search, answers.Result());
        ASSERT_TRUE(PumpUntil([&] { return !answers.results.empty(); }));
        const auto calls = mBackend.CallsOf("track_getlist");
        ASSERT_FALSE(calls.empty());
        // The raw text is kept because the order of the members is under test: nlohmann's default
        // object sorts its keys, while Entries gives them as they stand in the text.
        const std::string text = calls.back().Payload;
        std::vector<std::pair<std::string, std::string>> expected = {
            {"areaid", "2"}, {"filter", ""}, {"count", "100"}, {"offset", "0"}, {"racetype", "2"}};
        // The filter name is copied from the payload itself, so the comparison below checks its
        // position but not its value. The values are compared with the list of names after the
        // loop.
        expected[1].second = Payload(calls.back())["filter"];
        for (const auto& member : c.extra)
        {
            expected.push_back(member);
        }
        EXPECT_EQ(JsonHelper::ParseJsonObject(text).Entries(), expected) << text;
    }
    // The backend has recorded the calls of all seven rounds in order, so this list must follow
    // the order of the cases above.
    const std::vector<std::string> names = {"Popularity", "Rating", "Date", "Favourites", "Own", "Search", "Challenge"};
    const auto calls = mBackend.CallsOf("track_getlist");
    ASSERT_EQ(calls.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(Payload(calls[i])["filter"], names[i]);
    }
}

TEST_F(TracksControllerNakamaV1Test, ListReplyReplacesTheListAndFailuresKeepIt)
{
    // An element without an id keeps its place with an empty id, so three elements still give
    // three entries. An empty array is a valid answer and clears the list, while an error, text
    // that is not JSON and an object instead of an array leave "keep" in place.
    const struct
    {
        bool success;
        std::string reply;
        bool answered;
        std::vector<std::string> ids;
    } cases[] = {
        {true, IdList({"a", "b", "c"}), true, {"a", "b", "c"}},
        {true, R"([{"id":"d"},{"name":"no id"},{"id":"e"}])", true, {"d", "", "e"}},
        {true, "[ ]", true, {}},
        {false, "Internal network error", false, {"keep"}},
        {true, "<html>gateway</html>", false, {"keep"}},
        {true, R"({"id":"x"})", false, {"keep"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        // Refilled in each round, so that the result of the previous case cannot pass for a list
        // that was kept.
        List({"keep"});
        mBackend.Reply("track_getlist", c.success, c.reply);
        Answers answers;
        mController->UpdateTrackList(0, TrackFilter::Rating, TrackRaceType::Downhill, "", answers.Result());
        ASSERT_TRUE(PumpUntil([&] { return !answers.results.empty(); }));
        ASSERT_EQ(answers.results.size(), 1u);
        EXPECT_EQ(answers.results[0].first, c.answered);
        if (!c.success)
        {
            EXPECT_EQ(answers.results[0].second, c.reply);
        }
        EXPECT_EQ(ListIds(), c.ids);
    }
}

TEST_F(TracksControllerNakamaV1Test, AnOlderAnswerNeverOverwritesANewerList)
{
    // The first request's answer comes last; the list is the second request's and stays so.
    mBackend.Reply("track_getlist", true, IdList({"old1", "old2"}), 10);
    // Replies are handed out in the order they were queued, and the last argument delays them: the
    // first request waits 10, the second 2, so the newer list arrives while the older is still on
    // its way.
    mBackend.Reply("track_getlist", true, IdList({"new"}), 2);
    Answers first;
    Answers second;
    mController->UpdateTrackList(0, TrackFilter::Rating, TrackRaceType::Downhill, "", first.Result());
    mController->UpdateTrackList(0, TrackFilter::Date, TrackRaceType::Downhill, "", second.Result());
    ASSERT_TRUE(PumpUntil([&] { return !first.results.empty() && !second.results.empty(); }));
    EXPECT_EQ(second.results, (std::vector<std::pair<bool, std::string>>{{true, "ok"}}));
    // An overtaken request is still answered, with a failure and its own reason, so its caller is
    // not left waiting.
    EXPECT_EQ(first.results, (std::vector<std::pair<bool, std::string>>{{false, ITracksController::LIST_SUPERSEDED}}));
    EXPECT_EQ(ListIds(), std::vector<std::string>{"new"});

    // A request made while an earlier one waits for its bookmark sync sends nothing once overtaken; and a
    // free-ride list asked for later wins over a server list still on its way.
    List({"b1"});
    // A bookmark that is still pending makes the next list request sync first. The sync reply is
    // delayed by 5, which gives the fourth request time to overtake the third before that one has
    // asked for its list.
    Listed("b1", Record("b1"));
    mController->SetBookmark("b1", true);
    mBackend.Reply("track_syncbookmarks", true, "{}", 5);
    mBackend.Reply("track_getlist", true, IdList({"late"}), 1);
    Answers third;
    Answers fourth;
    mController->UpdateTrackList(0, TrackFilter::Rating, TrackRaceType::Downhill, "", third.Result());
    mController->UpdateTrackList(0, TrackFilter::Rating, TrackRaceType::SuperG, "", fourth.Result());
    ASSERT_TRUE(PumpUntil([&] { return !third.results.empty() && !fourth.results.empty(); }));
    EXPECT_FALSE(third.results[0].first);
    EXPECT_TRUE(fourth.results[0].first);
    // Two calls come from the first half of the test and one from the fourth request; a fourth
    // call would mean that the third request went on after its sync.
    EXPECT_EQ(mBackend.CallsOf("track_getlist").size(), 3u) << "the overtaken request sent no list request";
    EXPECT_EQ(ListIds(), std::vector<std::string>{"late"});
}

TEST_F(TracksControllerNakamaV1Test, FreeRideListComesFromTheLoadedAreasEnabledStartsWithoutAServerCall)
{
    engine::Scene& scene = mHost.GetScenes().CreateScene("Area_core");
    // The ids are out of order on purpose of the check: the expected list has 2 before 1, so it is
    // not sorted by ascending id, and the disabled start 5 between them must be missing.
    const struct
    {
        std::int32_t id;
        const char* name;
        bool disabled;
    } starts[] = {{2, "Summit", false}, {5, "Closed hut", true}, {1, "Shoulder", false}};
    for (const auto& s : starts)
    {
        auto* start = scene.CreateGameObject(s.name)->AddComponent<StartPosition>();
        start->Id = s.id;
        start->Name = s.name;
        start->Disabled = s.disabled;
    }
    auto* terrain = scene.CreateGameObject("Terrain")->AddComponent<TerrainManager>();
    auto* setup = scene.CreateGameObject("Setup")->AddComponent<CoreSceneSetup>();
    setup->TerrainManager = terrain;
    terrain->Init();

    // The list waits for the area; the request answers once its core scene setup is known.
    mState->GameStateData->CurrentAreaId = 3;
    Answers answers;
    // The area 99 and the search text have no effect on a free-ride list: the ids below begin with
    // 3, the current area from the state.
    mController->UpdateTrackList(99, TrackFilter::Search, TrackRaceType::Free, "ignored", answers.Result());
    Pump(5);
    EXPECT_TRUE(answers.results.empty());
    EXPECT_TRUE(ListIds().empty());
    // Setting this handle is the one thing that changes between the frames without an answer and
    // the frames that bring it.
    mState->GameStateData->CoreSceneSetup = engine::Handle<CoreSceneSetup>(setup);
    ASSERT_TRUE(PumpUntil([&] { return !answers.results.empty(); }));
    EXPECT_EQ(answers.results[0], std::make_pair(true, std::string("ok")));
    // Without a name CallsOf covers calls of any kind, so this shows that the list was built with
    // no request at all.
    EXPECT_TRUE(mBackend.CallsOf().empty());
    // An id is made of the area and the start, so start 2 in area 3 becomes "3_2".
    EXPECT_EQ(ListIds(), (std::vector<std::string>{"3_2", "3_1"}));
    const TrackData& record = *mController->GetTrackList().Get(0)->TrackData;
    EXPECT_EQ(record.TrackName, "Summit");
    EXPECT_EQ(record.AreaId, 3);
    EXPECT_EQ(record.RaceType, TrackRaceType::Free);
    EXPECT_TRUE(record.IsPublished);
    EXPECT_EQ(record.Rating, 5.0f);
    // A free-ride record has the start id where a course has its text. Its definition starts at
    // the same anchor and has no control points, so no course has to be fetched for it.
    EXPECT_EQ(record.Data, "2");
    EXPECT_EQ(record.StartId, 2);
    EXPECT_EQ(record.Version, 1);
    EXPECT_TRUE(record.CreatorUserId.empty());
    EXPECT_TRUE(record.Hash.empty());
    auto definition = record.TrackDefinition();
    ASSERT_TRUE(definition && definition.Value() != nullptr);
    EXPECT_EQ(definition.Value()->StartAnchorId, 2);
    EXPECT_TRUE(definition.Value()->ControlPoints().empty());

    EXPECT_EQ(mController->GetMaxStartAnchorId(), 2) << "the disabled start 5 is not registered";
    EXPECT_EQ(mController->GetStartAnchor(1)->Name, "Shoulder");
    EXPECT_EQ(mController->GetStartAnchor(5), nullptr);
    EXPECT_EQ(mController->GetPreviewTrackData(7)->Id, "3_0");
    EXPECT_EQ(mController->GetPreviewTrackData(7)->TrackName, "Preview");

    // The anchors are reached through the scene setup. Once its handle is empty the highest id is
    // -1, which is below any start used here, instead of a value remembered from the old area.
    mState->GameStateData->CoreSceneSetup.Reset();
    EXPECT_EQ(mController->GetMaxStartAnchorId(), -1);
}

// ---------------------------------------------------------------------------------------------------------------
// Listing data and course data

TEST_F(TracksControllerNakamaV1Test, ListingDataForRangesAndPositions)
{
    // The range asked for below runs past the eight entries and is cut at the end of the list,
    // which leaves t5, t6 and t7.
    List({"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"});
    mState->TrackCache.Set("t6", COURSE_TEXT, false);
    mBackend.Reply("track_getlistdata", true, Records({Record("t5"), Record("t6"), Record("other"), Record("t7")}));
    Answers range;
    mController->GetTracks(5, 10, range.Result());
    ASSERT_TRUE(PumpUntil([&] { return !range.results.empty(); }));
    EXPECT_EQ(range.results[0], std::make_pair(true, std::string("ok")));
    ASSERT_EQ(mBackend.CallsOf("track_getlistdata").size(), 1u);
    EXPECT_EQ(Payload(mBackend.CallsOf("track_getlistdata")[0])["ids"], Json({"t5", "t6", "t7"}));
    TrackList& list = mController->GetTrackList();
    // The entry just before the range keeps its missing record, so the range starts exactly at 5.
    EXPECT_EQ(list.Get(4)->TrackData, nullptr);
    ASSERT_NE(list.Get(5)->TrackData, nullptr);
    EXPECT_TRUE(list.Get(5)->TrackData->Data.empty());
    EXPECT_EQ(list.Get(6)->TrackData->Data, COURSE_TEXT) << "the cached text matched the server's hash";
    EXPECT_EQ(list.Count(), 8) << "a record of a course not listed is dropped";

    Answers none;
    // The explicit vector type selects the overload taking positions. No positions is a success
    // with nothing to do, and the total of two calls at the end of the test shows that it sent
    // nothing.
    mController->GetTracks(std::vector<int>{}, none.Result());
    ASSERT_TRUE(PumpUntil([&] { return !none.results.empty(); }));
    EXPECT_EQ(none.results[0], std::make_pair(true, std::string("ok")));

    mBackend.Reply("track_getlistdata", false, "track list unavailable");
    Answers failed;
    mController->GetTracks(std::vector<int>{2, 0}, failed.Result());
    ASSERT_TRUE(PumpUntil([&] { return !failed.results.empty(); }));
    EXPECT_EQ(failed.results[0], std::make_pair(false, std::string("track list unavailable")));
    // Positions are turned into ids in the order given, so {2, 0} asks for t2 before t0.
    EXPECT_EQ(Payload(mBackend.CallsOf("track_getlistdata").back())["ids"], Json({"t2", "t0"}));
    EXPECT_EQ(mBackend.CallsOf("track_getlistdata").size(), 2u);
}

TEST_F(TracksControllerNakamaV1Test, RecordReaderDefaultsAndScores)
{
    // The capture has to exist before the record is read, because the missing score is reported
    // during the read.
    LogCapture log;
    const std::string empty = "{}";
    auto defaults = TracksControllerNakamaV1::ReadTrackRecord(JsonHelper::ParseJsonObject(empty), empty);
    EXPECT_EQ(defaults->CreatorUserName, "unknown");
    EXPECT_EQ(defaults->TrackName, "-");
    EXPECT_EQ(defaults->Rating, 0.0f);
    EXPECT_FALSE(defaults->IsPublished);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "could not parse score for track '-', score string: "));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "complete json string: {}"));

    // A JSON null and the text "null" both count as missing, so the name becomes "-" and the user
    // name "unknown". Published accepts "true" as well as "1". The hash "ab" cannot be the MD5 of
    // the data, yet both are taken over: the reader does not compare them.
    const std::string text = R"({"id":"t","areaid":"4","username":null,"name":"null","flags":"1","published":"true",
        "racecount":"12","racetype":"2","version":"3","data":"QUJD","score":"3.25","bookmarked":"1","hash":"ab"})";
    auto record = TracksControllerNakamaV1::ReadTrackRecord(JsonHelper::ParseJsonObject(text), text);
    EXPECT_EQ(record->Id, "t");
    EXPECT_EQ(record->AreaId, 4);
    EXPECT_EQ(record->CreatorUserName, "unknown");
    EXPECT_EQ(record->TrackName, "-");
    EXPECT_EQ(record->Flags, TrackFlags::HadTrialRun);
    EXPECT_TRUE(record->IsPublished);
    EXPECT_EQ(record->RaceCount, 12);
    EXPECT_EQ(record->RaceType, TrackRaceType::Slalom);
    EXPECT_EQ(record->Version, 3);
    EXPECT_EQ(record->Data, "QUJD");
    EXPECT_EQ(record->Rating, 3.25f);
    EXPECT_TRUE(record->IsBookmarked);
    EXPECT_EQ(record->Hash, "ab");
    EXPECT_TRUE(record->Description.empty());
}

TEST_F(TracksControllerNakamaV1Test, CourseDataComesFromTheRecordTheCacheOrTheServer)
{
    // The four entries cover the places a course text can come from, in the order the loop visits
    // them: the record itself, the cache, a cache entry with the wrong hash, and the server.
    List({"has-data", "cached", "damaged", "uncached"});
    Listed("has-data", Record("has-data", {{"data", COURSE_TEXT}}));
    Listed("cached", Record("cached"));
    Listed("damaged", Record("damaged"));
    Listed("uncached", Record("uncached"));
    mState->TrackCache.Set("cached", COURSE_TEXT, false);
    // A cached text that no longer matches the server's hash is fetched again and replaced.
    mState->TrackCache.Set("damaged", "BAAAAAEAAAABAAAAAAAAAAAAAAB=", false);
    // The replies are used in request order, and the loop reaches "damaged" at index 2 before
    // "uncached" at index 3, so they must be queued this way round.
    mBackend.Reply("track_get", true, Records({Record("damaged", {{"data", COURSE_TEXT}})}));
    mBackend.Reply("track_get", true, Records({Record("uncached", {{"data", COURSE_TEXT}})}));

    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        Answers answers;
        mController->GetTrackData(index, answers.Data());
        ASSERT_TRUE(PumpUntil([&] { return !answers.records.empty(); }));
        ASSERT_EQ(answers.records.size(), 1u);
        ASSERT_NE(answers.records[0].first, nullptr) << answers.records[0].second;
        EXPECT_EQ(answers.records[0].first->Data, COURSE_TEXT);
        EXPECT_EQ(answers.records[0].second, "");
    }
    const auto fetched = mBackend.CallsOf("track_get");
    // Four courses but two requests: the text in the record and the matching cached text were used
    // without asking the server.
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(Payload(fetched[0])["id"], "damaged");
    EXPECT_EQ(Payload(fetched[1])["id"], "uncached");
    // Asking with the server's hash shows that the entry which differed in one character has been
    // replaced by the fetched text.
    EXPECT_EQ(mState->TrackCache.Get("damaged", TrackCache::GetMd5Hash(COURSE_TEXT)), COURSE_TEXT);
    EXPECT_EQ(mState->TrackCache.Get("uncached", ""), COURSE_TEXT);
    EXPECT_FALSE(mState->TrackCache.Find("uncached")->Bookmarked);
}

TEST_F(TracksControllerNakamaV1Test, CourseDataFailuresAnswerOnceWithAReason)
{
    List({"a", "two", "newer"});
    Listed("a", Record("a"));
    Listed("two", Record("two"));
    Listed("newer", Record("newer", {{"data", "BQAAAAEAAAACAAAAAwAAAA=="}}));
    // These go to index 0 and index 1. The second reply is a success with two records for a single
    // course, which is treated like a failed request.
    mBackend.Reply("track_get", false, "Internal network error");
    mBackend.Reply("track_get", true, Records({Record("two", {{"data", COURSE_TEXT}}), Record("x")}));
    LogCapture log;
    // Index 2 has its text already but in a newer format, so it fails without a request. Index 3
    // equals the number of entries and -1 lies below the first, so the bounds are tested on both
    // sides.
    const struct
    {
        int index;
        std::string message;
    } cases[] = {
        {0, TracksControllerNakamaV1::TRACK_DATA_FAILED}, {1, TracksControllerNakamaV1::TRACK_DATA_FAILED},
        {2, TracksControllerNakamaV1::NEWER_VERSION},     {3, "index 3 out of track list bounds (3)"},
        {-1, "index -1 out of track list bounds (3)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        Answers answers;
        mController->GetTrackData(c.index, answers.Data());
        ASSERT_TRUE(PumpUntil([&] { return !answers.records.empty(); }));
        // Further frames after the answer would let a second call of the callback show up before
        // the count is checked.
        Pump(3);
        ASSERT_EQ(answers.records.size(), 1u);
        EXPECT_EQ(answers.records[0].first, nullptr);
        EXPECT_EQ(answers.records[0].second, c.message);
    }
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "index 3 out of track list bounds (3)"));
    EXPECT_EQ(mBackend.CallsOf("track_get").size(), 2u);
    EXPECT_EQ(mState->TrackCache.Find("two"), nullptr) << "a malformed reply is not cached";
}

TEST_F(TracksControllerNakamaV1Test, CourseDataByIdFetchesListingDataOnceForAnUnknownId)
{
    List({"listed"});
    // The server knows this course, but a record is attached only to an entry of the list, so the
    // lookup still ends with the "not in list" answer after its one fetch.
    mBackend.Reply("track_getlistdata", true, Records({Record("elsewhere")}));
    LogCapture log;
    Answers answers;
    mController->GetTrackData(std::string("elsewhere"), answers.Data());
    ASSERT_TRUE(PumpUntil([&] { return !answers.records.empty(); }));
    EXPECT_EQ(answers.records[0].first, nullptr);
    EXPECT_EQ(answers.records[0].second, TracksControllerNakamaV1::NOT_IN_LIST);
    EXPECT_EQ(mBackend.CallsOf("track_getlistdata").size(), 1u);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find trackId elsewhere in track list"));
    // The form that returns a task reports the same failure as a null record instead of calling
    // back.
    EXPECT_FALSE(Run(mController->GetTrackData(std::string("elsewhere"))).value_or(nullptr));

    // A listed entry without its record: the batch fetch under way attaches it within the wait, and the cached
    // text matches, so no separate course request is sent.
    mState->TrackCache.Set("listed", COURSE_TEXT, false);
    mBackend.Reply("track_getlistdata", true, Records({Record("listed")}), 10);
    Answers batch;
    // The batch has to be under way before the single lookup starts. Its reply is delayed by 10,
    // so the lookup finds the entry without a record and must wait for it.
    mController->GetTracks(0, 1, batch.Result());
    auto record = Run(mController->GetTrackData(std::string("listed")));
    ASSERT_TRUE(record.has_value() && *record != nullptr);
    EXPECT_EQ((*record)->Data, COURSE_TEXT);
    EXPECT_TRUE(mBackend.CallsOf("track_get").empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Bookmarks

TEST_F(TracksControllerNakamaV1Test, BookmarkChangesCancelOutAndGoInOneBatch)
{
    List({"a", "b", "c", "d", "bare"});
    for (const char* id : {"a", "b", "c"})
    {
        Listed(id, Record(id));
    }
    Listed("d", Record("d", {{"bookmarked", "1"}}));
    LogCapture log;
    // The records of a, b and c start without a bookmark and d starts with one. A change is
    // pending while it differs from what the server has, so setting b and clearing it again leaves
    // nothing.
    mController->SetBookmark("a", true);
    mController->SetBookmark("b", true);
    mController->SetBookmark("b", false); // back to the server's state
    mController->SetBookmark("c", false); // already so
    mController->SetBookmark("d", false);
    mController->SetBookmark("c", true);
    mController->SetBookmark("missing", true);
    mController->SetBookmark("bare", true);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "SetBookmark: error, track missing not in list"));
    using Changes = std::vector<std::pair<std::string, bool>>;
    // The order is that of the changes still open. Clearing c was no change, so c enters with its
    // later call and comes after d; the unlisted course and the entry without a record add
    // nothing.
    EXPECT_EQ(mController->PendingBookmarkChanges(), (Changes{{"a", true}, {"d", false}, {"c", true}}));
    // The record shows the new state at once, before the server has been told.
    EXPECT_TRUE(mController->GetTrackList().Get(std::string_view("a"))->TrackData->IsBookmarked);

    mBackend.Reply("track_syncbookmarks", true, R"({"added":"2","removed":"1"})");
    RunVoid(mController->ApplyBookmarkChanges());
    ASSERT_EQ(mBackend.CallsOf("track_syncbookmarks").size(), 1u);
    // The three pending changes travel in one request, split by direction: a and c as added, d as
    // removed.
    const Json sent = Payload(mBackend.CallsOf("track_syncbookmarks")[0]);
    EXPECT_EQ(sent["added"], Json({"a", "c"}));
    EXPECT_EQ(sent["removed"], Json({"d"}));
    EXPECT_TRUE(mController->PendingBookmarkChanges().empty());

    RunVoid(mController->ApplyBookmarkChanges());
    EXPECT_EQ(mBackend.CallsOf("track_syncbookmarks").size(), 1u) << "nothing pending, nothing sent";
}

TEST_F(TracksControllerNakamaV1Test, ABookmarkChangeTheServerDidNotConfirmIsSentAgain)
{
    using Changes = std::vector<std::pair<std::string, bool>>;
    List({"a", "b", "c"});
    for (const char* id : {"a", "b", "c"})
    {
        Listed(id, Record(id));
    }
    mController->SetBookmark("a", true);
    mController->SetBookmark("b", true);

    // The sync fails; meanwhile the player takes b back and bookmarks c.
    mBackend.Reply("track_syncbookmarks", false, "Timout", 5);
    LogCapture log;
    RunVoid(mController->ApplyBookmarkChanges());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not sync bookmarks, error: Timout"));
    // A failed sync puts its changes back in their old order, so the next call sends them again.
    EXPECT_EQ(mController->PendingBookmarkChanges(), (Changes{{"a", true}, {"b", true}}));

    mBackend.Reply("track_syncbookmarks", false, "Timout", 5);
    bool done = false;
    // Started on the scheduler instead of run to its end, because the test has to change bookmarks
    // while the request is on its way: the reply is delayed by 5 and two frames are pumped first.
    mHost.GetScheduler().Start(Flag(mController->ApplyBookmarkChanges(), &done));
    Pump(2);
    EXPECT_TRUE(mController->PendingBookmarkChanges().empty()) << "being sent";
    mController->SetBookmark("b", false);
    mController->SetBookmark("c", true);
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    // The failed changes are merged with those made meanwhile: a stays, b on and then off cancel
    // out, and c is added behind them.
    EXPECT_EQ(mController->PendingBookmarkChanges(), (Changes{{"a", true}, {"c", true}}))
        << "b was never set on the server, so taking it back leaves nothing to send";

    // A list fetched while changes are pending shows the player's choice, not the server's older state.
    mBackend.Reply("track_getlistdata", true, Records({Record("a"), Record("b")}));
    // Both records say "bookmarked" is "0". The pending change to a overrides that, while b has
    // nothing pending and takes the server's value.
    Answers fetched;
    mController->GetTracks(0, 2, fetched.Result());
    ASSERT_TRUE(PumpUntil([&] { return !fetched.results.empty(); }));
    EXPECT_TRUE(mController->GetTrackList().Get(0)->TrackData->IsBookmarked);
    EXPECT_FALSE(mController->GetTrackList().Get(1)->TrackData->IsBookmarked);

    // Guests never send; the next real player's sync sends what is pending, and the server's confirmation ends it.
    mState->PlayerState.Name = "Guest";
    RunVoid(mController->ApplyBookmarkChanges());
    // The two calls are the failed syncs from before, so the guest's attempt added none, and the
    // changes of a and c are still there for the next player.
    EXPECT_EQ(mBackend.CallsOf("track_syncbookmarks").size(), 2u);
    mState->PlayerState.Name = "anna";
    mBackend.Reply("track_syncbookmarks", true, "{}");
    RunVoid(mController->ApplyBookmarkChanges());
    ASSERT_EQ(mBackend.CallsOf("track_syncbookmarks").size(), 3u);
    EXPECT_EQ(Payload(mBackend.CallsOf("track_syncbookmarks")[2])["added"], Json({"a", "c"}));
    EXPECT_TRUE(mController->PendingBookmarkChanges().empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Publishing and deleting

TEST_F(TracksControllerNakamaV1Test, PublishChecksComeBeforeAnyServerCall)
{
    List({"bare", "done", "theirs", "mine"});
    // The records are chosen so that a single check can refuse each: "done" is the player's but
    // published, "theirs" is unpublished but of another creator, and "mine" passes both and fails
    // for the guest alone.
    Listed("done", Record("done"));
    Listed("theirs", Record("theirs", {{"published", "0"}, {"creatoruserid", "someone-else"}}));
    Listed("mine", Record("mine", {{"published", "0"}}));
    const struct
    {
        const char* id;
        bool guest;
        const char* message;
    } cases[] = {
        {"missing", false, "track not in list"},
        {"bare", false, "no track data available"},
        {"done", false, "track already published"},
        {"theirs", false, "track not owned by player"},
        {"mine", true, "tracks cannot be published by guest players"},
    };
    for (const auto& c : cases)
    {
        // The name decides who counts as a guest; the player id stays the same in all rows.
        mState->PlayerState.Name = c.guest ? "Guest" : "anna";
        Answers answers;
        mController->PublishTrack(c.id, answers.Result());
        ASSERT_TRUE(PumpUntil([&] { return !answers.results.empty(); }));
        EXPECT_EQ(answers.results[0], std::make_pair(false, std::string(c.message)));
    }
    EXPECT_TRUE(mBackend.CallsOf().empty());
}

TEST_F(TracksControllerNakamaV1Test, OnlyAConfirmedPublishMarksTheCoursePublished)
{
    List({"mine"});
    // This is the object in the list, so the flag can be read here without looking the entry up
    // again. It carries its course text, which goes into the cache when publishing succeeds.
    auto record = Listed("mine", Record("mine", {{"published", "0"}, {"data", COURSE_TEXT}}));
    mBackend.Reply("track_publish", false, "track not found");
    Answers refused;
    mController->PublishTrack("mine", refused.Result());
    ASSERT_TRUE(PumpUntil([&] { return !refused.results.empty(); }));
    EXPECT_EQ(refused.results[0], std::make_pair(false, std::string("track not found")));
    EXPECT_FALSE(record->IsPublished);
    // A refused publish leaves both the flag and the cache as they were, so the same course can be
    // published again below.
    EXPECT_EQ(mState->TrackCache.Find("mine"), nullptr);

    mBackend.Reply("track_publish", true, R"({"id":"mine","published":"1"})");
    Answers published;
    mController->PublishTrack("mine", published.Result());
    ASSERT_TRUE(PumpUntil([&] { return !published.results.empty(); }));
    // On success the server's reply text is handed on unchanged as the message.
    EXPECT_EQ(published.results[0], std::make_pair(true, std::string(R"({"id":"mine","published":"1"})")));
    EXPECT_TRUE(record->IsPublished);
    EXPECT_EQ(mState->TrackCache.Get("mine", ""), COURSE_TEXT);
    EXPECT_EQ(Payload(mBackend.CallsOf("track_publish")[1])["trackid"], "mine");
}

TEST_F(TracksControllerNakamaV1Test, DeletingIsRefusedAfterAFrame)
{
    Answers answers;
    mController->DeleteTrack("any", answers.Result());
    // The refusal must not arrive from inside the call; the caller gets it in a later frame, as
    // with an answer from the server.
    EXPECT_TRUE(answers.results.empty());
    ASSERT_TRUE(PumpUntil([&] { return !answers.results.empty(); }));
    EXPECT_EQ(answers.results[0], std::make_pair(false, std::string("operation not permitted")));
    EXPECT_TRUE(mBackend.CallsOf().empty());
}

TEST_F(TracksControllerNakamaV1Test, BusyWhileLoadingOrBuildingAPreview)
{
    EXPECT_FALSE(mController->IsBusy());
    mState->GameStateData->IsLoading = true;
    EXPECT_TRUE(mController->IsLoading());
    EXPECT_TRUE(mController->IsBusy());
    bool done = false;
    // The wait runs on the scheduler so that the test can change the loading flag while it is
    // waiting. Three frames show that it holds, and clearing the flag lets it end.
    mHost.GetScheduler().Start(Flag(mController->WaitWhileBusy(), &done));
    Pump(3);
    EXPECT_FALSE(done);
    mState->GameStateData->IsLoading = false;
    ASSERT_TRUE(PumpUntil([&] { return done; }));

    // Without a loaded area a preview ends at once, with its answer, and leaves nothing busy.
    Answers answers;
    auto record = std::make_shared<TrackData>();
    record->Id = "p";
    // No area is loaded in this test, so the preview cannot be built. The callback must still run
    // exactly once, with false, before the task ends.
    RunVoid(mController->CreateTrackPreview(record, answers.Result()));
    EXPECT_EQ(answers.results.size(), 1u);
    EXPECT_FALSE(answers.results.at(0).first);
    EXPECT_FALSE(mController->IsBusy());
    // The preview id is cleared as well, so the failed attempt does not look like a preview still
    // being built.
    EXPECT_TRUE(mState->GameStateData->CurrentPreviewTrackId.empty());
}

} // namespace
} // namespace korveld
