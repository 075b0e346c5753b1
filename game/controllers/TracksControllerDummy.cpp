/*
 * Imitates the course-list controller with generated records, so the screens get plausible answers
 * without a backend. UpdateTrackList must run first: it fills the list with ids, and the two
 * GetTracks overloads then attach records to the entries that exist. Most callbacks are invoked
 * before the method returns; area switches and previews answer a frame later.
 */
#include "game/controllers/TracksControllerDummy.h"

#include "engine/core/Log.h"
#include "game/core/StateService.h"

namespace korveld
{

namespace
{
/// Number of test entries.
constexpr int TEST_COUNT = 20;

// The callback is taken by value, so the coroutine keeps its own copy while it waits for the next
// frame.
engine::Task<void> AnswerNextFrame(ITracksController::ResultCallback callback)
{
    co_await engine::NextFrame();
    if (callback)
    {
        callback(true, "ok");
    }
}
} // namespace

void TracksControllerDummy::Init(IBackendService* /*backendService*/, StateService* stateService)
{
    mState = stateService;
}

void TracksControllerDummy::NotImplemented(const char* operation) const
{
    engine::Log::Error(std::string("TracksControllerDummy: ") + operation + " is not implemented");
}

TrackList& TracksControllerDummy::GetTrackList()
{
    return mState->GameStateData->TrackList;
}

void TracksControllerDummy::UpdateTrackList(int, TrackFilter, TrackRaceType, std::string, ResultCallback callback)
{
    TrackList& list = GetTrackList();
    // The list is rebuilt from ids alone, whatever area, filter or search was asked for. Records
    // attached earlier go with the old entries.
    list.Clear();
    for (int i = 0; i < TEST_COUNT; ++i)
    {
        list.Add(std::to_string(i));
    }
    if (callback)
    {
        callback(true, "ok");
    }
}

// Builds a new record on each call, the same for the same index apart from the creator, which is
// the current player. Data stays unset here; the GetTrackData callbacks fill it in.
std::shared_ptr<TrackData> TracksControllerDummy::TestRecord(int index) const
{
    auto record = std::make_shared<TrackData>();
    record->Id = std::to_string(index);
    record->CreatorUserId = mState->PlayerState.PlayerId.value_or("");
    record->CreatorUserName = "TestUser";
    record->AreaId = 0;
    record->RaceType = TrackRaceType::Downhill;
    // Varied but repeatable counts and ratings.
    const unsigned mix = static_cast<unsigned>(index) * 2654435761u;
    // Gives 0 to 999. Index 0 yields 0 races; index 1 yields 761.
    record->RaceCount = static_cast<std::int32_t>(mix % 1000u);
    // Skips the low 8 bits used above and gives 0.0 to 5.0 in steps of 0.1. Index 1 yields 28 / 10
    // = 2.8.
    record->Rating = static_cast<float>((mix >> 8) % 51u) / 10.0f;
    record->TrackName = "Name " + std::to_string(index);
    record->Description = "Lorem ipsum";
    if (auto date = DateTime::FromParts(2018, 2, 1, 15, 23, 42))
    {
        record->PublishDate = date.Value();
    }
    return record;
}

void TracksControllerDummy::GetTracks(int startIdx, int count, ResultCallback callback)
{
    TrackList& list = GetTrackList();
    // The range is clipped to the list at both ends: start 18 with count 5 fills entries 18 and 19
    // of 20, and start -2 with count 5 fills 0 to 2. This is what allows the direct indexing
    // below.
    for (int i = std::max(startIdx, 0); i < std::min(startIdx + count, list.Count()); ++i)
    {
        list.Data[static_cast<std::size_t>(i)].TrackData = TestRecord(i);
    }
    if (callback)
    {
        callback(true, "ok");
    }
}

void TracksControllerDummy::GetTracks(std::vector<int> indexList, ResultCallback callback)
{
    TrackList& list = GetTrackList();
    for (int i : indexList)
    {
        // Positions the list does not hold are skipped, and the answer is still success.
        if (TrackList::Entry* entry = list.Get(i))
        {
            entry->TrackData = TestRecord(i);
        }
    }
    if (callback)
    {
        callback(true, "ok");
    }
}

void TracksControllerDummy::GetTrackData(int index, TrackDataCallback callback)
{
    std::shared_ptr<TrackData> record = TestRecord(index);
    record->Data = TEST_COURSE;
    if (callback)
    {
        callback(std::move(record), "ok");
    }
}

void TracksControllerDummy::GetTrackData(std::string trackId, TrackDataCallback callback)
{
    // Any id succeeds, listed or not: record 0 is relabelled with the id asked for.
    std::shared_ptr<TrackData> record = TestRecord(0);
    record->Id = std::move(trackId);
    record->Data = TEST_COURSE;
    if (callback)
    {
        callback(std::move(record), "ok");
    }
}

engine::Task<std::shared_ptr<TrackData>> TracksControllerDummy::GetTrackData(std::string /*trackId*/)
{
    NotImplemented("GetTrackData (task)");
    co_return nullptr;
}

std::shared_ptr<TrackData> TracksControllerDummy::GetPreviewTrackData(int /*areaId*/)
{
    NotImplemented("GetPreviewTrackData");
    return nullptr;
}

void TracksControllerDummy::PublishTrack(std::string /*trackId*/, ResultCallback callback)
{
    NotImplemented("PublishTrack");
    if (callback)
    {
        callback(false, NOT_IMPLEMENTED);
    }
}

engine::Task<void> TracksControllerDummy::Preload(int /*areaId*/)
{
    NotImplemented("Preload");
    co_return;
}

void TracksControllerDummy::SwitchArea(int, ProgressCallback, ResultCallback doneCallback)
{
    // The callback is copied into the task, so it can still be answered here when the task cannot
    // be started. It is then called before SwitchArea returns.
    if (!mTasks.Start(AnswerNextFrame(doneCallback)) && doneCallback)
    {
        doneCallback(true, "ok");
    }
}

engine::Task<void> TracksControllerDummy::CreateTrackPreview(std::shared_ptr<const TrackData>, ResultCallback callback)
{
    co_await AnswerNextFrame(std::move(callback));
}

void TracksControllerDummy::DeleteTrack(std::string /*trackId*/, ResultCallback callback)
{
    NotImplemented("DeleteTrack");
    if (callback)
    {
        callback(false, NOT_IMPLEMENTED);
    }
}

void TracksControllerDummy::SetBookmark(std::string /*trackId*/, bool /*bookmarked*/)
{
    NotImplemented("SetBookmark");
}

engine::Task<void> TracksControllerDummy::ApplyBookmarkChanges()
{
    NotImplemented("ApplyBookmarkChanges");
    co_return;
}

engine::Task<void> TracksControllerDummy::WaitWhileBusy()
{
    // IsBusy is constantly false here, so there is nothing to wait for.
    co_return;
}

int TracksControllerDummy::GetMaxStartAnchorId() const
{
    NotImplemented("GetMaxStartAnchorId");
    // The same answer the online controller gives when the area has no start anchor.
    return -1;
}

StartPosition* TracksControllerDummy::GetStartAnchor(int /*id*/) const
{
    NotImplemented("GetStartAnchor");
    return nullptr;
}

} // namespace korveld
