/*
 * Fetches course lists, course data and bookmarks over RPC, and drives area switches and the map
 * preview. The callback methods start a coroutine in mTasks and answer a failure themselves when
 * it cannot start. A list is first filled with ids, then GetTracks attaches records, and course
 * text is taken from the record, the cache or the server, in that order. Overlapping work is kept
 * apart by shared state: the list generation retires older list requests, IsLoading and
 * mIsCreatingPreview make area and preview work wait, and mBookmarkSync lets one bookmark sync run
 * at a time. Init must come first.
 */
#include "game/controllers/TracksControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/AreaDB.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/LoadingScope.h"
#include "game/core/ResourceService.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/model/util/DateTime.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>

namespace korveld
{

using engine::Log;
using engine::Task;
using engine::Vector3;

namespace
{
/// The filter's name as the server knows it.
const char* FilterName(TrackFilter filter)
{
    switch (filter)
    {
    case TrackFilter::Popularity:
        return "Popularity";
    case TrackFilter::Rating:
        return "Rating";
    case TrackFilter::Date:
        return "Date";
    case TrackFilter::Own:
        return "Own";
    case TrackFilter::Favourites:
        return "Favourites";
    case TrackFilter::Search:
        return "Search";
    case TrackFilter::Challenge:
        return "Challenge";
    }
    // Reached only by a value outside the cases above; the switch has no default, so such a value
    // is listed by popularity.
    return "Popularity";
}

/// True when `text` is a JSON array with no elements ("[]", blanks allowed).
bool IsEmptyArray(std::string_view text)
{
    // Tells a valid empty list from a reply that could not be parsed, as RunUpdateTrackList gets
    // no objects in either case. "[ ]" followed by a line break is reduced to "[]" and counts as
    // empty.
    std::string compact;
    for (char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
        {
            compact.push_back(c);
        }
    }
    return compact == "[]";
}

/// A decimal number in invariant notation as a 32-bit float; none when `text` is not one.
std::optional<float> ParseScore(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars does not skip leading blanks itself.
    while (begin < end && *begin == ' ')
    {
        ++begin;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text has to be a number: "4.5" passes, while an empty text and "4.5x" fail. The
    // finite test is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc{} || ptr != end || !std::isfinite(value))
    {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

void Answer(const ITracksController::ResultCallback& callback, bool success, const std::string& message)
{
    // Callers may pass an empty callback; the answer is then dropped.
    if (callback)
    {
        callback(success, message);
    }
}

void Answer(const ITracksController::TrackDataCallback& callback, std::shared_ptr<TrackData> record,
            const std::string& message)
{
    // A null record means failure and the message says why.
    if (callback)
    {
        callback(std::move(record), message);
    }
}

/// Sets a loading flag for the life of the scope and clears it in the same state object however the scope ends.
class FlagScope
{
public:
    FlagScope(std::shared_ptr<GameStateData> game, bool GameStateData::*flag) : mGame(std::move(game)), mFlag(flag)
    {
        (*mGame).*mFlag = true;
    }
    ~FlagScope() { (*mGame).*mFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // Shared ownership keeps the state object alive until the destructor has written to it, even
    // if the state service has been given another one during a wait.
    std::shared_ptr<GameStateData> mGame;
    bool GameStateData::*mFlag;
};

/// Clears a member flag when the scope ends.
class ClearOnExit
{
public:
    // Sets the flag as well as clearing it later. It holds a plain pointer, so the object with the
    // flag must outlive the scope.
    explicit ClearOnExit(bool& flag) : mFlag(&flag) { *mFlag = true; }
    ~ClearOnExit() { *mFlag = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    bool* mFlag;
};

double NowMilliseconds()
{
    // Kept as a double, so the differences taken for the timing logs do not lose precision as the
    // running time grows.
    return engine::Time::Current().RealtimeSinceStartupAsDouble() * 1000.0;
}

std::string Milliseconds(double ms)
{
    return std::to_string(static_cast<long long>(ms));
}
} // namespace

// The scene service may be null; Scenes() then looks it up in the service manager on each use.
TracksControllerNakamaV1::TracksControllerNakamaV1(engine::Scheduler* scheduler, SceneService* sceneService)
    : mSceneService(sceneService), mTasks(scheduler)
{
}

TracksControllerNakamaV1::~TracksControllerNakamaV1() = default;

void TracksControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
    mIsCreatingPreview = false;
}

GameStateData& TracksControllerNakamaV1::Game() const
{
    // Neither pointer is tested here. Methods that may run before Init, such as IsLoading, Setup
    // and ClearTrackPreview, test mState first.
    return *mState->GameStateData;
}

CoreSceneSetup* TracksControllerNakamaV1::Setup() const
{
    // The state holds a handle, so the result is null once the scene setup is gone. Ask again
    // after each co_await instead of keeping the pointer over it.
    return mState != nullptr ? Game().CoreSceneSetup.Get() : nullptr;
}

SceneService* TracksControllerNakamaV1::Scenes() const
{
    return mSceneService != nullptr ? mSceneService : ServiceManager::TryGet<SceneService>();
}

bool TracksControllerNakamaV1::IsGuest() const
{
    return mState != nullptr && mState->PlayerState.IsGuest();
}

float TracksControllerNakamaV1::FocusedTime()
{
    // The deadlines for area changes and previews are measured on this clock. The resource
    // service's clock is preferred, and the engine's is used when there is no such service.
    if (const ResourceService* resources = ResourceService::Instance())
    {
        return resources->FocusedTime();
    }
    return engine::Time::Current().FocusedTime();
}

TrackList& TracksControllerNakamaV1::GetTrackList()
{
    return Game().TrackList;
}

bool TracksControllerNakamaV1::IsLoading() const
{
    return mState != nullptr && Game().IsLoading;
}

bool TracksControllerNakamaV1::IsBusy() const
{
    // Covers the preview build too, which does not set the IsLoading flag.
    return IsLoading() || mIsCreatingPreview;
}

// ---------------------------------------------------------------------------------------------------------------
// Course list

void TracksControllerNakamaV1::UpdateTrackList(int areaId, TrackFilter trackFilter, TrackRaceType raceType,
                                               std::string searchString, ResultCallback callback)
{
    // Each list request takes a new number, and a running one compares its own after every wait.
    // If request 4 is still waiting when request 5 starts, 4 finds the mismatch, answers
    // LIST_SUPERSEDED and leaves the list to 5.
    const std::uint64_t generation = ++mListGeneration;
    if (!mTasks.Start(RunUpdateTrackList(generation, areaId, trackFilter, raceType, std::move(searchString), callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunUpdateTrackList(std::uint64_t generation, int areaId, TrackFilter trackFilter,
                                                        TrackRaceType raceType, std::string searchString,
                                                        ResultCallback callback)
{
    // Pending bookmark changes go out before the list is asked for, so the server can take them
    // into account in its answer. A failed sync is logged there and does not stop the list
    // request.
    co_await ApplyBookmarkChanges();
    // The sync may have taken several frames, so the request can be outdated before it has asked
    // anything.
    if (generation != mListGeneration)
    {
        Answer(callback, false, LIST_SUPERSEDED);
        co_return;
    }
    // Free-ride entries are made from the start positions of the loaded area, without a server
    // list. The area, filter and search arguments have no effect on this path.
    if (raceType == TrackRaceType::Free)
    {
        const bool current = co_await StartHutList(generation);
        Answer(callback, current, current ? "ok" : LIST_SUPERSEDED);
        co_return;
    }

    // One page is requested, starting at offset 0. The race type travels as text, unlike the area
    // id, count and offset.
    RpcParams params = RpcParams::Create()
                           .Add("areaid", static_cast<std::int32_t>(areaId))
                           .Add("filter", FilterName(trackFilter))
                           .Add("count", static_cast<std::int32_t>(LIST_COUNT))
                           .Add("offset", static_cast<std::int32_t>(0))
                           .Add("racetype", std::to_string(static_cast<int>(raceType)));
    // The search string has two uses: the text to look for with Search, and the challenge's id
    // with Challenge. The remaining filters ignore it.
    switch (trackFilter)
    {
    case TrackFilter::Own:
        params.Add("userid", mState->PlayerState.PlayerId.value_or(""));
        break;
    case TrackFilter::Search:
        params.Add("searchstring", searchString);
        break;
    case TrackFilter::Challenge:
        params.Add("challengeid", searchString);
        break;
    default:
        break;
    }
    const BackendReply reply = co_await mBackend->CallRpcAsync("track_getlist", std::move(params));
    if (generation != mListGeneration)
    {
        // A later request owns the list now; this answer is of an older question.
        Answer(callback, false, LIST_SUPERSEDED);
        co_return;
    }
    if (!reply.Success())
    {
        Answer(callback, false, reply.Message());
        co_return;
    }
    const std::vector<JsonHelper::ParsedObject> objects = JsonHelper::ParseJsonObjectArray(reply.Message());
    // No objects is a valid answer only when the reply really is an empty array. Any other text is
    // reported as a failure, and the old list stays as it was.
    if (objects.empty() && !IsEmptyArray(reply.Message()))
    {
        Log::Error("track list reply is not a list of courses");
        Answer(callback, false, "the server's course list could not be read");
        co_return;
    }
    TrackList& list = Game().TrackList;
    // The old entries are kept up to this point, so a failed request does not empty the list. The
    // new entries hold ids alone; their records arrive through GetTracks.
    list.Clear();
    for (const JsonHelper::ParsedObject& object : objects)
    {
        list.Add(object.Get("id", ""));
    }
    Answer(callback, true, "ok");
}

void TracksControllerNakamaV1::GetTracks(int startIdx, int count, ResultCallback callback)
{
    std::vector<int> positions;
    // Clips the range to the list. Start -2 with count 5 and 20 entries gives end 3 and positions
    // 0, 1 and 2. A negative count counts as 0, and an empty range ends in success without a call.
    const int end = std::min(startIdx + std::max(count, 0), Game().TrackList.Count());
    for (int i = std::max(startIdx, 0); i < end; ++i)
    {
        positions.push_back(i);
    }
    GetTracks(std::move(positions), std::move(callback));
}

void TracksControllerNakamaV1::GetTracks(std::vector<int> indexList, ResultCallback callback)
{
    if (!mTasks.Start(RunGetTracks(std::move(indexList), callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunGetTracks(std::vector<int> indexList, ResultCallback callback)
{
    // Positions are turned into ids before the first wait, because the list may be refilled
    // meanwhile and a position would then mean another course. A position out of bounds is logged
    // and skipped without failing the rest.
    std::vector<std::string> ids;
    TrackList& list = Game().TrackList;
    for (int index : indexList)
    {
        if (const TrackList::Entry* entry = list.Get(index))
        {
            ids.push_back(entry->Id);
        }
        else
        {
            Log::Error("index " + std::to_string(index) + " out of track list bounds (" + std::to_string(list.Count()) +
                       ")");
        }
    }
    const DefaultResult result = co_await GetTracksAsync(std::move(ids));
    Answer(callback, result.Success, result.Success ? "ok" : result.Message);
}

Task<DefaultResult> TracksControllerNakamaV1::GetTracksAsync(std::vector<std::string> ids)
{
    // Nothing to ask for is a success and saves the call.
    if (ids.empty())
    {
        co_return DefaultResult{true, "empty list"};
    }
    const BackendReply reply =
        co_await mBackend->CallRpcAsync("track_getlistdata", RpcParams::Create().Add("ids", std::move(ids)));
    if (!reply.Success())
    {
        co_return DefaultResult{false, reply.Message()};
    }
    for (const std::string& element : JsonHelper::SplitJsonArray(reply.Message()))
    {
        std::shared_ptr<TrackData> record = ReadTrackRecord(JsonHelper::ParseJsonObject(element), element);
        // The cache is asked with the hash the server just sent along with the id. A hit puts the
        // course text on the record, so opening the course later needs no further request; a miss
        // leaves the text from the reply, if any.
        std::string cached = mState->TrackCache.Get(record->Id, record->Hash);
        if (!cached.empty())
        {
            record->Data = std::move(cached);
        }
        Attach(record);
    }
    co_return DefaultResult{true, "ok"};
}

void TracksControllerNakamaV1::Attach(const std::shared_ptr<TrackData>& record)
{
    // The server does not know yet of the changes being sent or still pending: the record shows the player's
    // choice (the latest change wins).
    for (const BookmarkChanges* changes : {&mBookmarksSending, &mBookmarkChanges})
    {
        // The changes being sent are applied before the pending ones. If a course was bookmarked
        // in the running sync and unmarked since, the first pass sets true and the second sets
        // false, which is the player's last choice.
        for (const auto& [id, added] : *changes)
        {
            if (id == record->Id)
            {
                record->IsBookmarked = added;
            }
        }
    }
    Game().TrackList.SetTrackData(record->Id, record);
}

std::shared_ptr<TrackData> TracksControllerNakamaV1::ReadTrackRecord(const JsonHelper::ParsedObject& record,
                                                                     std::string_view text)
{
    // Missing fields get the defaults given here. `text` is the raw element and serves the log
    // alone. Whether the version is supported is not decided here; AnswerTrackData does that.
    auto data = std::make_shared<TrackData>();
    data->AreaId = record.Get("areaid", static_cast<std::int32_t>(0));
    data->CreatorUserId = record.Get("creatoruserid", "");
    data->CreatorUserName = record.Get("username", "unknown");
    data->Flags = static_cast<TrackFlags>(record.Get("flags", static_cast<std::int32_t>(0)));
    data->Id = record.Get("id", "");
    data->TrackName = record.Get("name", "-");
    data->IsPublished = record.Get("published", false);
    data->RaceCount = record.Get("racecount", static_cast<std::int32_t>(0));
    data->RaceType = static_cast<TrackRaceType>(record.Get("racetype", static_cast<std::int32_t>(0)));
    data->Version = record.Get("version", static_cast<std::int32_t>(0));
    data->Data = record.Get("data", "");
    data->IsBookmarked = record.Get("bookmarked", false);
    data->Hash = record.Get("hash", "");
    const std::string score = record.Get("score", "");
    // An unreadable score does not reject the record: the rating keeps its initial value and the
    // raw text is logged.
    if (std::optional<float> rating = ParseScore(score))
    {
        data->Rating = *rating;
    }
    else
    {
        Log::Info("could not parse score for track '" + data->TrackName + "', score string: " + score);
        Log::Info("complete json string: " + std::string(text));
    }
    return data;
}

// ---------------------------------------------------------------------------------------------------------------
// Course data

Task<std::shared_ptr<TrackData>> TracksControllerNakamaV1::EntryTrackData(std::string id)
{
    // A batch fetch already under way may attach the listing record in a moment: wait for it a little before
    // asking the server separately.
    const float start = engine::Time::Current().UnscaledTime();
    // Looks the entry up anew on each call, since the list may be cleared or refilled between
    // frames and an entry pointer kept over a wait could dangle.
    const auto record = [this, &id]() -> std::shared_ptr<TrackData>
    {
        const TrackList::Entry* entry = Game().TrackList.Get(std::string_view(id));
        return entry != nullptr ? entry->TrackData : nullptr;
    };
    // Ends as soon as a record is attached, or after LISTING_WAIT_SECONDS. An id that has left the
    // list also waits out the full time and then goes to the server.
    while (record() == nullptr && engine::Time::Current().UnscaledTime() - start < LISTING_WAIT_SECONDS)
    {
        co_await engine::NextFrame();
    }
    // A listed record is answered without a call when it already carries its course text or when
    // the cache has text for its hash.
    if (std::shared_ptr<TrackData> listed = record())
    {
        if (!listed->Data.empty())
        {
            co_return listed;
        }
        std::string cached = mState->TrackCache.Get(id, listed->Hash);
        if (!cached.empty())
        {
            // The text is stored in the shared listing record, so the next request for this course
            // returns at the test above.
            listed->Data = std::move(cached);
            co_return listed;
        }
    }

    LoadingScope loading(mState, "Retrieving Track Data");
    const BackendReply reply = co_await mBackend->CallRpcAsync("track_get", RpcParams::Create().Add("id", id));
    // Ended by hand so that the loading notice covers the call and not the parsing after it.
    loading.End();
    if (!reply.Success())
    {
        Log::Warning("could not get track " + id + ": " + reply.Message());
        co_return nullptr;
    }
    const std::vector<std::string> elements = JsonHelper::SplitJsonArray(reply.Message());
    // One id was asked for, so anything but exactly one record is treated as a failure.
    if (elements.size() != 1)
    {
        Log::Error("track_get answered " + std::to_string(elements.size()) + " records for track " + id);
        co_return nullptr;
    }
    std::shared_ptr<TrackData> fetched = ReadTrackRecord(JsonHelper::ParseJsonObject(elements[0]), elements[0]);
    // The course text is the purpose of this call. A record without it is neither attached to the
    // list nor cached.
    if (fetched->Data.empty())
    {
        Log::Error("track_get answered no course data for track " + id);
        co_return nullptr;
    }
    // Attaching also puts unsent bookmark changes on the fetched record, which carries the
    // server's older value.
    Attach(fetched);
    mState->TrackCache.Set(fetched->Id, fetched->Data, false);
    co_return fetched;
}

void TracksControllerNakamaV1::AnswerTrackData(std::shared_ptr<TrackData> record, const TrackDataCallback& callback)
{
    // Turns a record into one of three answers: null with TRACK_DATA_FAILED when none was
    // obtained, null with NEWER_VERSION when its format is not supported, or the record with an
    // empty message.
    if (record == nullptr)
    {
        Answer(callback, nullptr, TRACK_DATA_FAILED);
    }
    else if (!record->IsSupportedVersion())
    {
        Answer(callback, nullptr, NEWER_VERSION);
    }
    else
    {
        Answer(callback, std::move(record), "");
    }
}

void TracksControllerNakamaV1::GetTrackData(int index, TrackDataCallback callback)
{
    if (!mTasks.Start(RunGetTrackDataByIndex(index, callback)))
    {
        Answer(callback, nullptr, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunGetTrackDataByIndex(int index, TrackDataCallback callback)
{
    const TrackList& list = Game().TrackList;
    const TrackList::Entry* entry = Game().TrackList.Get(index);
    if (entry == nullptr)
    {
        const std::string message =
            "index " + std::to_string(index) + " out of track list bounds (" + std::to_string(list.Count()) + ")";
        Log::Error(message);
        Answer(callback, nullptr, message);
        co_return;
    }
    // The id is copied into the task's parameter before it first waits, so the entry pointer is
    // not needed once the list may change.
    AnswerTrackData(co_await EntryTrackData(entry->Id), callback);
}

Task<bool> TracksControllerNakamaV1::ListedEntry(std::string trackId)
{
    // A listed id passes without a call even when its record is not attached yet; EntryTrackData
    // deals with that case.
    if (Game().TrackList.Get(std::string_view(trackId)) != nullptr)
    {
        co_return true;
    }
    std::vector<std::string> ids;
    ids.push_back(trackId);
    const DefaultResult fetched = co_await GetTracksAsync(std::move(ids));
    // The batch fetch attaches records only to listed ids, so an id the list does not hold stays missing.
    const bool listed = fetched.Success && Game().TrackList.Get(std::string_view(trackId)) != nullptr;
    if (!listed)
    {
        Log::Error("could not find trackId " + trackId + " in track list");
    }
    co_return listed;
}

void TracksControllerNakamaV1::GetTrackData(std::string trackId, TrackDataCallback callback)
{
    if (!mTasks.Start(RunGetTrackDataById(std::move(trackId), callback)))
    {
        Answer(callback, nullptr, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunGetTrackDataById(std::string trackId, TrackDataCallback callback)
{
    const bool listed = co_await ListedEntry(trackId);
    if (!listed)
    {
        // Keeps an unlisted id apart from a failed fetch, which AnswerTrackData reports with
        // another message.
        Answer(callback, nullptr, NOT_IN_LIST);
        co_return;
    }
    AnswerTrackData(co_await EntryTrackData(trackId), callback);
}

// The form for callers that can await. Null stands for an unlisted id as well as for data that
// could not be obtained; the reasons appear only in the log.
Task<std::shared_ptr<TrackData>> TracksControllerNakamaV1::GetTrackData(std::string trackId)
{
    const bool listed = co_await ListedEntry(trackId);
    if (!listed)
    {
        co_return nullptr;
    }
    std::shared_ptr<TrackData> record = co_await EntryTrackData(trackId);
    co_return record;
}

// ---------------------------------------------------------------------------------------------------------------
// Bookmarks

void TracksControllerNakamaV1::SetBookmark(std::string trackId, bool bookmarked)
{
    // Changes the local record and queues the change without sending it. ApplyBookmarkChanges
    // sends the queue, for example before the next list request.
    TrackList::Entry* entry = Game().TrackList.Get(std::string_view(trackId));
    if (entry == nullptr)
    {
        Log::Error("SetBookmark: error, track " + trackId + " not in list");
        return;
    }
    if (entry->TrackData == nullptr)
    {
        Log::Error("SetBookmark: error, track " + trackId + " has no listing data");
        return;
    }
    // Setting the value the record already has queues nothing.
    if (entry->TrackData->IsBookmarked == bookmarked)
    {
        return;
    }
    entry->TrackData->IsBookmarked = bookmarked;
    // The queue holds at most one change per course. Bookmarking an unmarked course queues (id,
    // true); unmarking it before the sync removes that entry, and nothing is sent for it.
    const auto pending = std::find_if(mBookmarkChanges.begin(), mBookmarkChanges.end(),
                                      [&](const auto& change) { return change.first == trackId; });
    if (pending == mBookmarkChanges.end())
    {
        mBookmarkChanges.emplace_back(std::move(trackId), bookmarked);
    }
    else if (pending->second != bookmarked)
    {
        // Back to what the server holds: the two changes cancel out.
        mBookmarkChanges.erase(pending);
    }
}

std::vector<std::string> TracksControllerNakamaV1::IdsOf(const BookmarkChanges& changes, bool added)
{
    std::vector<std::string> ids;
    // One queue holds both kinds of change; the RPC wants them as two lists, so this is called
    // once for each value.
    for (const auto& [id, value] : changes)
    {
        if (value == added)
        {
            ids.push_back(id);
        }
    }
    return ids;
}

void TracksControllerNakamaV1::RestoreBookmarkChanges(BookmarkChanges sent)
{
    // Changes made while the sync was under way were taken against the values sent; as the server still holds the
    // values before them, a change back to those values cancels the one sent.
    BookmarkChanges merged;
    // Puts the changes of a failed sync back into the queue. If (A, true) and (B, true) were sent
    // and A was unmarked meanwhile, the two changes of A cancel out and (B, true) is queued again.
    for (auto& sentChange : sent)
    {
        const auto later = std::find_if(mBookmarkChanges.begin(), mBookmarkChanges.end(),
                                        [&](const auto& change) { return change.first == sentChange.first; });
        if (later == mBookmarkChanges.end())
        {
            merged.push_back(std::move(sentChange));
        }
        else
        {
            // Neither change is kept. Removing it here also keeps it out of the loop below, which
            // takes over what is left.
            mBookmarkChanges.erase(later);
        }
    }
    // Changes for courses that were not part of the failed sync follow the restored ones, so each
    // course still has one entry at most.
    for (auto& change : mBookmarkChanges)
    {
        merged.push_back(std::move(change));
    }
    mBookmarkChanges = std::move(merged);
}

Task<void> TracksControllerNakamaV1::ApplyBookmarkChanges()
{
    // Without a backend, or for a guest, the changes stay queued and the records keep showing
    // them.
    if (mBookmarkChanges.empty() || IsGuest() || mBackend == nullptr)
    {
        co_return;
    }
    co_await mBookmarkSync.Acquire();
    // Tested again because another sync may have sent these changes while this one waited for its
    // turn.
    if (mBookmarkChanges.empty())
    {
        mBookmarkSync.Release();
        co_return;
    }
    LoadingScope loading(mState, "Syncing Bookmarks");
    // Moved to a separate list for the time of the call: SetBookmark then collects new changes in
    // an empty queue, while Attach still sees the ones on their way.
    mBookmarksSending = std::move(mBookmarkChanges);
    // A moved-from vector is valid but its contents are not specified; clearing makes it surely
    // empty.
    mBookmarkChanges.clear();
    RpcParams params = RpcParams::Create()
                           .Add("added", IdsOf(mBookmarksSending, true))
                           .Add("removed", IdsOf(mBookmarksSending, false));
    const BackendReply reply = co_await mBackend->CallRpcAsync("track_syncbookmarks", std::move(params));
    loading.End();
    // Taken out of mBookmarksSending before the reply is judged, so the changes are no longer
    // counted as on their way. After a success they are simply dropped.
    BookmarkChanges sent = std::move(mBookmarksSending);
    mBookmarksSending.clear();
    if (!reply.Success())
    {
        Log::Error("could not sync bookmarks, error: " + reply.Message());
        RestoreBookmarkChanges(std::move(sent));
    }
    // Each way out after Acquire has to release, or the next sync would keep waiting for its turn.
    mBookmarkSync.Release();
}

// ---------------------------------------------------------------------------------------------------------------
// Publishing and deleting

void TracksControllerNakamaV1::PublishTrack(std::string trackId, ResultCallback callback)
{
    if (!mTasks.Start(RunPublishTrack(std::move(trackId), callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunPublishTrack(std::string trackId, ResultCallback callback)
{
    const TrackList::Entry* entry = Game().TrackList.Get(std::string_view(trackId));
    if (entry == nullptr)
    {
        Answer(callback, false, "track not in list");
        co_return;
    }
    // The shared copy keeps the record alive while the call runs, even if the list is refilled.
    // The entry pointer is not used after this line.
    std::shared_ptr<TrackData> record = entry->TrackData;
    if (record == nullptr)
    {
        Answer(callback, false, "no track data available");
        co_return;
    }
    // Free-ride records are created as published, so they are refused here.
    if (record->IsPublished)
    {
        Answer(callback, false, "track already published");
        co_return;
    }
    if (record->CreatorUserId != mState->PlayerState.PlayerId.value_or(""))
    {
        Answer(callback, false, "track not owned by player");
        co_return;
    }
    if (IsGuest())
    {
        Answer(callback, false, "tracks cannot be published by guest players");
        co_return;
    }
    const BackendReply reply =
        co_await mBackend->CallRpcAsync("track_publish", RpcParams::Create().Add("trackid", record->Id));
    // Only a publish the server confirmed marks the course published.
    if (reply.Success() && !record->Id.empty())
    {
        record->IsPublished = true;
        // A listing record carries no course text until the course was opened: an empty text would replace a
        // good cached one.
        if (!record->Data.empty())
        {
            mState->TrackCache.Set(record->Id, record->Data, false);
        }
    }
    Answer(callback, reply.Success(), reply.Message());
}

void TracksControllerNakamaV1::DeleteTrack(std::string /*trackId*/, ResultCallback callback)
{
    // Every id is refused on this path. The task answers a frame later; when it cannot start, the
    // same answer is given at once.
    if (!mTasks.Start(RunDeleteTrack(callback)))
    {
        Answer(callback, false, "operation not permitted");
    }
}

Task<void> TracksControllerNakamaV1::RunDeleteTrack(ResultCallback callback)
{
    co_await engine::NextFrame();
    Answer(callback, false, "operation not permitted");
}

Task<void> TracksControllerNakamaV1::WaitWhileBusy()
{
    // Checks once per frame and returns without waiting when nothing is under way. There is no
    // time limit.
    while (IsBusy())
    {
        co_await engine::NextFrame();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Areas

void TracksControllerNakamaV1::SwitchArea(int areaId, ProgressCallback progressCallback, ResultCallback doneCallback)
{
    if (!mTasks.Start(RunSwitchArea(areaId, std::move(progressCallback), doneCallback)))
    {
        Answer(doneCallback, false, "no frame loop runs");
    }
}

Task<void> TracksControllerNakamaV1::RunSwitchArea(int areaId, ProgressCallback progressCallback,
                                                   ResultCallback doneCallback)
{
    AreaDB* areas = mState->GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(areaId) : nullptr;
    if (area == nullptr)
    {
        Log::Error("SwitchArea: unknown area " + std::to_string(areaId));
        Answer(doneCallback, false, "unknown area " + std::to_string(areaId));
        co_return;
    }
    const std::string name = area->Name;
    if (Game().IsLoading)
    {
        Log::Info("info: called switcharea to load " + name + " while still loading. waiting for process to finish.");
        // Waits without a limit for the running load to clear the flag, so two scene changes
        // started here do not overlap.
        while (Game().IsLoading)
        {
            co_await engine::NextFrame();
        }
    }
    // Tested after the wait, because the load just finished may have been for this very area. The
    // scenes are then kept and just the preview camera is set up again.
    if (Game().CurrentAreaId == areaId && Game().CurrentAreaCoreLoaded)
    {
        SetupPreviewCamera();
        Log::Info("exiting switcharea, area already loaded.");
        Answer(doneCallback, true, "area already loaded");
        co_return;
    }
    // The catalogue entry may have gone with a scene meanwhile: look it up again.
    areas = mState->GetAreaDB();
    area = areas != nullptr ? areas->GetById(areaId) : nullptr;
    if (area == nullptr)
    {
        Answer(doneCallback, false, "unknown area " + std::to_string(areaId));
        co_return;
    }
    co_await AreaChangeAsync(area, std::move(progressCallback), std::move(doneCallback));
}

Task<void> TracksControllerNakamaV1::AreaChangeAsync(const AreaData* newArea, ProgressCallback progressCallback,
                                                     ResultCallback doneCallback)
{
    // The id is copied first, since the area entry may go away with the old scenes. `newArea` is
    // not read after this line.
    const int areaId = newArea->Id;
    // Gives a running preview build a limited time to finish while its scene still exists. After
    // the deadline the area is switched anyway, and the build finds out through its handles.
    const float deadline = FocusedTime() + AREA_CHANGE_PREVIEW_WAIT;
    while (mIsCreatingPreview)
    {
        co_await engine::NextFrame();
        if (FocusedTime() > deadline)
        {
            Log::Error("AreaChange: Timout while waiting for CreateTrackPreview to finish.");
            break;
        }
    }
    SceneService* scenes = Scenes();
    if (scenes == nullptr)
    {
        Log::Error("AreaChange: no scene service");
        Answer(doneCallback, false, "scene service missing");
        co_return;
    }
    // Set after the waits and tests above, so their early returns do not touch the flag. It stays
    // set until the coroutine ends, which means doneCallback still sees IsLoading as true; a
    // preview requested from it waits for the flag to clear.
    FlagScope loading(mState->GameStateData, &GameStateData::IsLoading);
    if (progressCallback)
    {
        progressCallback("loading", "", 0.0f);
    }
    const double switchStart = NowMilliseconds();
    // The preview hangs under the old area's track root, so it is removed before the scenes are
    // switched.
    ClearTrackPreview();
    const ResourceService::LoadingResult result = co_await scenes->SwitchScenes(ESceneState::Tracks, true, areaId);
    if (!result.Success())
    {
        Answer(doneCallback, false, result.ErrorString());
        co_return;
    }
    const double initStart = NowMilliseconds();
    Log::Info("loaded core area, id = " + std::to_string(areaId));
    // The terrain is initialised before the camera is placed, because SetupPreviewCamera takes its
    // position from the terrain's bounds.
    if (CoreSceneSetup* setup = Setup(); setup != nullptr && setup->TerrainManager != nullptr)
    {
        setup->TerrainManager->Init();
    }
    SetupPreviewCamera();
    const double initEnd = NowMilliseconds();
    Log::Info("unloading/loading time : " + Milliseconds(initStart - switchStart) +
              ", scene init time: " + Milliseconds(initEnd - initStart));
    Answer(doneCallback, true, "ok");
}

Task<void> TracksControllerNakamaV1::Preload(int areaId)
{
    Log::Info("preloading area " + std::to_string(areaId));
    SceneService* scenes = Scenes();
    if (scenes == nullptr)
    {
        Log::Error("Preload: no scene service");
        co_return;
    }
    // Makes area switches and preview requests wait until the preload has ended.
    FlagScope loading(mState->GameStateData, &GameStateData::IsLoading);
    const double start = NowMilliseconds();
    ClearTrackPreview();
    (void)co_await scenes->SwitchScenes(ESceneState::Menu3d, false, areaId);
    const double initStart = NowMilliseconds();
    // The result of the switch is discarded, so this flag decides whether there is an area to
    // initialise. The terrain again goes before the camera.
    if (Game().CurrentAreaCoreLoaded)
    {
        if (CoreSceneSetup* setup = Setup(); setup != nullptr && setup->TerrainManager != nullptr)
        {
            setup->TerrainManager->Init();
        }
        SetupPreviewCamera();
    }
    Log::Info("bundle and scene loading time: " + Milliseconds(initStart - start) +
              ", scene init time: " + Milliseconds(NowMilliseconds() - initStart));
}

void TracksControllerNakamaV1::SetupPreviewCamera()
{
    // Puts the camera above the middle of the area and restores the default weather and terrain
    // material. It does nothing but warn when the camera or the terrain is missing.
    CoreSceneSetup* setup = Setup();
    if (setup == nullptr || setup->CameraManager == nullptr || setup->TerrainManager == nullptr)
    {
        Log::Warning("preview camera: the area's scene setup has no camera or terrain");
        return;
    }
    CameraManager& camera = *setup->CameraManager;
    TerrainManager& terrain = *setup->TerrainManager;
    camera.SetEditorBounds(terrain.MinBounds(), terrain.MaxBounds());
    camera.SetMode(CameraManager::Mode::Preview);
    setup->ApplyWeatherSetting(&setup->WeatherSetting);
    terrain.SetTerrainMaterial(setup->TerrainDefaultMaterial);
    // Midpoint of the bounds. With corners (0, 100, 0) and (1000, 500, 2000) the camera goes to x
    // 500 and z 1000, at height 500 plus OVERVIEW_CAMERA_RAISE.
    const Vector3 centre = (terrain.MinBounds() + terrain.MaxBounds()) * 0.5f;
    camera.SetEditorPosition(Vector3(centre.x, terrain.MaxBounds().y + OVERVIEW_CAMERA_RAISE, centre.z), false);
    camera.SetEditorZoom(1.0f, false);
}

int TracksControllerNakamaV1::GetMaxStartAnchorId() const
{
    CoreSceneSetup* setup = Setup();
    if (setup == nullptr || setup->TerrainManager == nullptr)
    {
        return -1;
    }
    // The highest id, not the number of anchors: ids 0, 2 and 7 give 7. Without any anchor the
    // result is -1. Disabled positions count too.
    int best = -1;
    for (const StartPosition* start : setup->TerrainManager->StartPositions())
    {
        if (start != nullptr)
        {
            best = std::max(best, static_cast<int>(start->Id));
        }
    }
    return best;
}

StartPosition* TracksControllerNakamaV1::GetStartAnchor(int id) const
{
    CoreSceneSetup* setup = Setup();
    if (setup == nullptr || setup->TerrainManager == nullptr)
    {
        return nullptr;
    }
    for (StartPosition* start : setup->TerrainManager->StartPositions())
    {
        // The first position with the id is returned, disabled or not, although StartHutList
        // leaves disabled ones out.
        if (start != nullptr && start->Id == id)
        {
            return start;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Free-ride start list

std::shared_ptr<TrackData> TracksControllerNakamaV1::MakeFreeRideRecord(int areaId, std::int32_t startId,
                                                                        const std::string& name)
{
    auto record = std::make_shared<TrackData>();
    // The id is put together from area and start: area 3 with start 7 gives "3_7". The course text
    // below is then just "7".
    record->Id = std::to_string(areaId) + "_" + std::to_string(startId);
    record->AreaId = areaId;
    record->RaceType = TrackRaceType::Free;
    // Counted as published, so RunPublishTrack refuses it before it looks at the owner.
    record->IsPublished = true;
    record->RaceCount = 0;
    record->Rating = 5.0f;
    record->TrackName = name;
    record->Flags = TrackFlags::None;
    // There is no real publishing date, so the current time is used, converted to local time.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    record->PublishDate = DateTime::FromUnixMilliseconds(now.count()).ToLocalTime();
    record->Data = std::to_string(startId);
    record->Version = 1;
    record->IsBookmarked = false;
    record->StartId = startId;
    return record;
}

std::shared_ptr<TrackData> TracksControllerNakamaV1::GetPreviewTrackData(int /*areaId*/)
{
    // Uses the loaded area and start 0; the area argument is ignored.
    return MakeFreeRideRecord(Game().CurrentAreaId, 0, "Preview");
}

// Takes a new generation of its own, so it also retires a server list request still under way.
Task<void> TracksControllerNakamaV1::GetStartHutList()
{
    (void)co_await StartHutList(++mListGeneration);
}

Task<bool> TracksControllerNakamaV1::StartHutList(std::uint64_t generation)
{
    // Cleared before the wait, so entries of the previous list are not shown while the area loads.
    Game().TrackList.Clear();
    const auto notReady = [this]
    {
        // Reads the state afresh on each call, since the scene setup appears and disappears while
        // scenes change.
        const GameStateData& game = Game();
        const CoreSceneSetup* setup = game.CoreSceneSetup.Get();
        return game.IsLoading || game.IsChangingScenes || setup == nullptr || setup->TerrainManager == nullptr;
    };
    while (notReady())
    {
        co_await engine::NextFrame();
        // A newer request owns the list from now on, so this one stops without adding to it.
        if (generation != mListGeneration)
        {
            co_return false;
        }
    }
    if (generation != mListGeneration)
    {
        co_return false;
    }
    TrackList& list = Game().TrackList;
    const int areaId = Game().CurrentAreaId;
    // Setup() and its terrain need no null test: notReady() has just returned false, and nothing
    // has waited since.
    for (const StartPosition* start : Setup()->TerrainManager->StartPositions())
    {
        if (start == nullptr || start->Disabled)
        {
            continue;
        }
        std::shared_ptr<TrackData> record = MakeFreeRideRecord(areaId, start->Id, start->Name);
        // The id is added first because SetTrackData attaches a record only to a listed id.
        list.Add(record->Id);
        list.SetTrackData(record->Id, record);
    }
    co_return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Map preview

void TracksControllerNakamaV1::ClearTrackPreview()
{
    // The preview is removed even while it is being built. The build then finds its renderer
    // handle empty and answers a failure.
    if (mIsCreatingPreview)
    {
        Log::Warning("calling ClearTrackPreview while creating track preview");
    }
    if (mState != nullptr)
    {
        // Forgetting the id makes the next request for the same course draw it again instead of
        // being answered as already shown.
        Game().CurrentPreviewTrackId.clear();
    }
    if (TrackRenderer* renderer = mPreviewTrackRenderer.Get())
    {
        engine::GameObject* object = renderer->GetGameObject();
        // An object already being destroyed, for instance with its scene, is left to the engine.
        if (object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    mPreviewTrackRenderer.Reset();
    // Released after the renderer is destroyed, because the renderer keeps a plain pointer to the
    // definition.
    mPreviewDefinition.reset();
}

Task<void> TracksControllerNakamaV1::CreateTrackPreview(std::shared_ptr<const TrackData> trackData,
                                                        ResultCallback callback)
{
    if (trackData == nullptr)
    {
        Answer(callback, false, "no track data");
        co_return;
    }
    // The course is already on the map, so nothing is rebuilt. A record without an id does not
    // match here and is drawn anew each time.
    if (!trackData->Id.empty() && trackData->Id == Game().CurrentPreviewTrackId)
    {
        Answer(callback, true, "ok");
        co_return;
    }
    if (Game().IsLoading)
    {
        Log::Info("CreateTrackPreview called while still loading");
        // Starts with the short limit. While the resource service reports loading, each frame
        // moves the deadline to PREVIEW_BUNDLE_WAIT from now, so that limit counts from the last
        // frame with resources loading.
        float deadline = FocusedTime() + PREVIEW_LOADING_WAIT;
        while (Game().IsLoading)
        {
            co_await engine::NextFrame();
            if (const ResourceService* resources = ResourceService::Instance(); resources && resources->IsLoading())
            {
                deadline = FocusedTime() + PREVIEW_BUNDLE_WAIT;
            }
            if (FocusedTime() > deadline)
            {
                Log::Error("CreateTrackPreview: Timeout while waiting for loading to finish.");
                Answer(callback, false, "timeout while waiting for loading to finish");
                co_return;
            }
        }
    }
    {
        const float deadline = FocusedTime() + PREVIEW_PREVIOUS_WAIT;
        if (mIsCreatingPreview)
        {
            Log::Warning("CreateTrackPreview called while creating a preview.");
        }
        // Nothing suspends between leaving this loop and setting the flag again below. When
        // several calls wait, the first to resume takes the flag and the others go on waiting, up
        // to their own deadlines.
        while (mIsCreatingPreview)
        {
            co_await engine::NextFrame();
            if (FocusedTime() > deadline)
            {
                Log::Error("Timout when waiting for a previous CreateTrackPreview call");
                Answer(callback, false, "timeout while waiting for a previous preview");
                co_return;
            }
        }
    }

    // Has to come before the flag is set, as ClearTrackPreview warns when it is called during a
    // build.
    ClearTrackPreview();
    // Cleared on every return below. It is still set while the callback runs, so IsBusy() is true
    // there.
    ClearOnExit creating(mIsCreatingPreview);
    // Looked up after the waits above, during which the area may have changed.
    CoreSceneSetup* setup = Setup();
    if (setup == nullptr)
    {
        Log::Error("Scene Setup is null");
        Answer(callback, false, "no ski area is loaded");
        co_return;
    }
    const engine::GameObject* prefab = setup->GetPreviewRendererPrefab(trackData->RaceType);
    // The prefab for the race type must carry a TrackRenderer; that component is what gets copied
    // under the track root.
    const TrackRenderer* prototype = prefab != nullptr ? prefab->GetComponent<TrackRenderer>() : nullptr;
    if (prototype == nullptr || setup->CameraManager == nullptr)
    {
        Log::Error("no preview renderer for race type " + std::to_string(static_cast<int>(trackData->RaceType)));
        Answer(callback, false, "no preview renderer for this race type");
        co_return;
    }
    TrackRenderer* renderer = engine::Instantiate(*prototype, setup->TrackRoot);
    if (renderer == nullptr)
    {
        Answer(callback, false, "the preview renderer could not be made");
        co_return;
    }
    // Stored at once, so that ClearTrackPreview can remove the renderer if a later step fails.
    // After such a failure it stays until the next clear.
    mPreviewTrackRenderer = engine::Handle<TrackRenderer>(renderer);
    setup->CameraManager->SetMode(CameraManager::Mode::Preview);
    if (setup->TerrainManager != nullptr)
    {
        setup->TerrainManager->SetTerrainMaterial(setup->TerrainDefaultMaterial);
    }

    std::shared_ptr<TrackDefinition> definition;
    if (trackData->RaceType == TrackRaceType::Free)
    {
        // A free ride has no course text to decode; its start id is enough to make the definition.
        definition = std::make_shared<TrackDefinition>(trackData->StartId);
    }
    else
    {
        auto decoded = trackData->TrackDefinition();
        // Two failures are kept apart: a decoding error brings its own text, while a result
        // without a definition is reported as "no course data".
        if (!decoded || decoded.Value() == nullptr)
        {
            const std::string reason = decoded ? "no course data" : decoded.Error();
            Log::Error("CreateTrackPreview: track " + trackData->Id + " cannot be drawn: " + reason);
            Answer(callback, false, "the course could not be read: " + reason);
            co_return;
        }
        // Ownership moves from the decoded result to a shared pointer, because both this task and
        // the member below hold the definition.
        definition = std::shared_ptr<TrackDefinition>(std::move(decoded).Value().release());
    }
    // The renderer keeps a pointer to the definition; this task's copy keeps it alive while the build runs, even
    // when the preview is cleared meanwhile.
    mPreviewDefinition = definition;
    // The build takes time, and the area may be unloaded before it ends. The handle tells
    // afterwards whether the setup still exists.
    engine::Handle<CoreSceneSetup> setupHandle(setup);
    const engine::Result<void> built = co_await renderer->Initialize(definition.get(), &setup->WeatherSetting,
                                                                     setup->TerrainManager, setup->SegmentManager);
    // Both pointers are fetched again after the wait. Either is null when its object has been
    // destroyed, and the old values must not be used.
    setup = setupHandle.Get();
    renderer = mPreviewTrackRenderer.Get();
    if (!built || setup == nullptr || renderer == nullptr || setup->CameraManager == nullptr)
    {
        const std::string reason = !built ? built.Error() : "the area or the preview went away";
        Log::Error("CreateTrackPreview: the preview of track " + trackData->Id + " could not be built: " + reason);
        Answer(callback, false, "the preview could not be built: " + reason);
        co_return;
    }
    const engine::Bounds bounds = renderer->GetBounds();
    CameraManager& camera = *setup->CameraManager;
    // The larger horizontal extent decides the view size, so that the longer side of the course
    // sets the scale: extents of 300 and 120 give 300.
    camera.SetPreviewOrthoSize(std::max(bounds.extents.x, bounds.extents.z));
    // Centred over the course and raised above its highest point by PREVIEW_CAMERA_RAISE.
    camera.SetEditorPosition(Vector3(bounds.center.x, bounds.Max().y + PREVIEW_CAMERA_RAISE, bounds.center.z), true);
    camera.RenderFrame();
    // Recorded last, so a failed or interrupted build is not taken for a finished preview when the
    // same course is asked for again.
    Game().CurrentPreviewTrackId = trackData->Id;
    Answer(callback, true, "ok");
}

} // namespace korveld
