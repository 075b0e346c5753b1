#pragma once

#include "game/core/ControllerTasks.h"
#include "game/core/ITracksController.h"

namespace korveld::engine
{
class Scheduler;
}

namespace korveld
{

/// The course-list controller without a server, for working on the screens offline (never registered by the
/// application). The list holds the ids "0" to "19" with test records; every course is one built-in course of
/// format version 1. Area switches and previews answer success; operations it does not offer log an error and
/// answer failure.
class TracksControllerDummy final : public ITracksController
{
public:
    /// The built-in course: three control points, format version 1.
    static constexpr const char* TEST_COURSE =
        "AQAAAAMAAAAAAHpEAAAWRAAA+kQAAEBBAAAAAAAAAAAAAAAAAAAAAHpEAAAMRACA7UQAAEBBAQAAAAAAAAAAAAAAAAAAgHdEAAACRAAA4UQAA"
        "EBBAQEAAAAAAAAAAAAAAAA=";
    /// Answer of the operations it does not offer.
    static constexpr const char* NOT_IMPLEMENTED = "not implemented";

    explicit TracksControllerDummy(engine::Scheduler* scheduler = nullptr) : mTasks(scheduler) {}

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void UpdateTrackList(int areaId, TrackFilter trackFilter, TrackRaceType raceType, std::string searchString,
                         ResultCallback callback) override;
    TrackList& GetTrackList() override;
    void GetTracks(int startIdx, int count, ResultCallback callback) override;
    void GetTracks(std::vector<int> indexList, ResultCallback callback) override;
    void GetTrackData(int index, TrackDataCallback callback) override;
    void GetTrackData(std::string trackId, TrackDataCallback callback) override;
    engine::Task<std::shared_ptr<TrackData>> GetTrackData(std::string trackId) override;
    std::shared_ptr<TrackData> GetPreviewTrackData(int areaId) override;
    void PublishTrack(std::string trackId, ResultCallback callback) override;
    engine::Task<void> Preload(int areaId) override;
    void SwitchArea(int areaId, ProgressCallback progressCallback, ResultCallback doneCallback) override;
    engine::Task<void> CreateTrackPreview(std::shared_ptr<const TrackData> trackData, ResultCallback callback) override;
    void ClearTrackPreview() override {}
    void DeleteTrack(std::string trackId, ResultCallback callback) override;
    bool IsLoading() const override { return false; }
    bool IsBusy() const override { return false; }
    void SetBookmark(std::string trackId, bool bookmarked) override;
    engine::Task<void> ApplyBookmarkChanges() override;
    engine::Task<void> WaitWhileBusy() override;
    int GetMaxStartAnchorId() const override;
    StartPosition* GetStartAnchor(int id) const override;

    /// The test record of list entry `index`.
    std::shared_ptr<TrackData> TestRecord(int index) const;

private:
    void NotImplemented(const char* operation) const;

    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
