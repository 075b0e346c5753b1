#pragma once

#include "engine/async/Semaphore.h"
#include "engine/scene/Handle.h"
#include "game/backend/api/BackendReply.h"
#include "game/core/ControllerTasks.h"
#include "game/core/ITracksController.h"
#include "game/model/util/JsonHelper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korveld::engine
{
class Scheduler;
}

namespace korveld
{

struct AreaData;
class CoreSceneSetup;
class GameStateData;
class IBackendService;
class SceneService;
class StateService;
class TrackDefinition;
class TrackRenderer;

/// The course-list controller on the game server. The list of the application state is filled in three steps:
/// "track_getlist" gives the ordered ids of a filter, "track_getlistdata" the listing records of the entries that
/// become visible, and "track_get" the encoded course of the one that is opened, unless the local course cache
/// holds a text whose MD5 matches the server's hash. Free-ride courses are not stored on the server: their list is
/// built from the loaded area's enabled start positions.
///
/// Guarantees beyond the plain calls:
/// - Only the latest list request changes the list: an older request answered later is dropped (its callback gets
///   LIST_SUPERSEDED), so overlapping requests never mix or overwrite a newer list.
/// - A bookmark change stays pending until the server confirms it: a sync that fails keeps it for the next
///   ApplyBookmarkChanges, and changes made while a sync is under way are sent by the next one. Listing records
///   fetched while changes are pending show the player's choice, not the server's older state.
/// - A publish the server refused leaves the course unpublished.
/// - Every callback is called once, also for an index outside the list and for a map preview that timed out or
///   could not be built.
///
/// The map preview: the course's preview renderer (from the core scene's templates) is built under the scene's
/// course root, framed by its bounds with the preview camera and rendered once into the camera's preview texture.
class TracksControllerNakamaV1 final : public ITracksController
{
public:
    /// Listing entries asked for by one "track_getlist".
    static constexpr int LIST_COUNT = 100;
    /// Seconds the course data of an entry waits for a listing record that a running fetch may attach.
    static constexpr float LISTING_WAIT_SECONDS = 1.0f;
    /// Seconds of focused time an area switch waits for a preview being built.
    static constexpr float AREA_CHANGE_PREVIEW_WAIT = 5.0f;
    /// Seconds of focused time a preview waits for a running load, and after the last frame with bundles loading.
    static constexpr float PREVIEW_LOADING_WAIT = 20.0f;
    static constexpr float PREVIEW_BUNDLE_WAIT = 10.0f;
    /// Seconds of focused time a preview waits for a previous one.
    static constexpr float PREVIEW_PREVIOUS_WAIT = 10.0f;
    /// The preview camera stands this far above the framing box, metres.
    static constexpr float PREVIEW_CAMERA_RAISE = 100.0f;
    /// The overview of an area: this far above the terrain's top, metres.
    static constexpr float OVERVIEW_CAMERA_RAISE = 200.0f;

    /// Answer with no record when the course data of an entry could not be fetched.
    static constexpr const char* TRACK_DATA_FAILED = "could not retrieve the track data from the server";
    static constexpr const char* NEWER_VERSION = "Track was created with a newer version of the game, please update!";
    static constexpr const char* NOT_IN_LIST = "invalid trackid (not in list)";

    /// Tasks of the callback operations run on `scheduler` (null: the current scene manager's); scene switches go
    /// through `sceneService` (null: the registered SceneService).
    explicit TracksControllerNakamaV1(engine::Scheduler* scheduler = nullptr, SceneService* sceneService = nullptr);
    ~TracksControllerNakamaV1() override;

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
    void ClearTrackPreview() override;
    void DeleteTrack(std::string trackId, ResultCallback callback) override;
    bool IsLoading() const override;
    bool IsBusy() const override;
    void SetBookmark(std::string trackId, bool bookmarked) override;
    engine::Task<void> ApplyBookmarkChanges() override;
    engine::Task<void> WaitWhileBusy() override;
    int GetMaxStartAnchorId() const override;
    StartPosition* GetStartAnchor(int id) const override;

    // ---- Parts the screens do not call (tests and the other controllers) ----

    /// The listing records of `ids` attached to their list entries, each with its cached course text when the hash
    /// matches: (true, "empty list") without a call for no ids, (false, the server's message) on failure.
    engine::Task<DefaultResult> GetTracksAsync(std::vector<std::string> ids);
    /// The free-ride start list of the loaded area (waits until an area is loaded).
    engine::Task<void> GetStartHutList();
    /// Sets up the preview camera over the loaded area: bounds, Preview mode, weather, terrain material, the whole
    /// area in view.
    void SetupPreviewCamera();
    /// One course record of a "track_getlistdata" or "track_get" reply.
    static std::shared_ptr<TrackData> ReadTrackRecord(const JsonHelper::ParsedObject& record, std::string_view text);
    /// The free-ride record of start position `startId` named `name` in `areaId`.
    static std::shared_ptr<TrackData> MakeFreeRideRecord(int areaId, std::int32_t startId, const std::string& name);
    /// Pending bookmark changes in the order they were made (true = added); changes being sent are not listed.
    const std::vector<std::pair<std::string, bool>>& PendingBookmarkChanges() const { return mBookmarkChanges; }
    /// The preview renderer of the current map preview, or null.
    TrackRenderer* PreviewTrackRenderer() const { return mPreviewTrackRenderer.Get(); }
    bool IsCreatingPreview() const { return mIsCreatingPreview; }

private:
    using BookmarkChanges = std::vector<std::pair<std::string, bool>>;

    engine::Task<void> RunUpdateTrackList(std::uint64_t generation, int areaId, TrackFilter trackFilter,
                                          TrackRaceType raceType, std::string searchString, ResultCallback callback);
    engine::Task<void> RunGetTracks(std::vector<int> indexList, ResultCallback callback);
    engine::Task<void> RunGetTrackDataByIndex(int index, TrackDataCallback callback);
    engine::Task<void> RunGetTrackDataById(std::string trackId, TrackDataCallback callback);
    engine::Task<void> RunPublishTrack(std::string trackId, ResultCallback callback);
    engine::Task<void> RunSwitchArea(int areaId, ProgressCallback progressCallback, ResultCallback doneCallback);
    engine::Task<void> RunDeleteTrack(ResultCallback callback);
    /// The switch proper (the old area is not needed).
    engine::Task<void> AreaChangeAsync(const AreaData* newArea, ProgressCallback progressCallback,
                                       ResultCallback doneCallback);
    engine::Task<bool> StartHutList(std::uint64_t generation);
    /// Course data of the entry with `id`: its record with the encoded course, from the record, the cache or the
    /// server; null when none could be had.
    engine::Task<std::shared_ptr<TrackData>> EntryTrackData(std::string id);
    /// Whether the list holds `trackId`, after one batch fetch when it is missing (logged when it does not).
    engine::Task<bool> ListedEntry(std::string trackId);
    /// Calls back with the record, or with no record and the reason (none fetched, a newer course format).
    static void AnswerTrackData(std::shared_ptr<TrackData> record, const TrackDataCallback& callback);
    /// Attaches a fetched record to its entry, with the player's pending bookmark choice.
    void Attach(const std::shared_ptr<TrackData>& record);
    /// The ids pending in `changes` with value `added`, in order.
    static std::vector<std::string> IdsOf(const BookmarkChanges& changes, bool added);
    /// Puts the changes of a failed sync back under the ones made meanwhile (opposite values cancel).
    void RestoreBookmarkChanges(BookmarkChanges sent);

    /// Focused seconds of the application (the resource service's, else the frame loop's).
    static float FocusedTime();
    GameStateData& Game() const;
    CoreSceneSetup* Setup() const;
    SceneService* Scenes() const;
    bool IsGuest() const;

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    SceneService* mSceneService = nullptr;
    engine::Handle<TrackRenderer> mPreviewTrackRenderer;
    /// The definition the preview renderer was built from (it keeps a pointer to it).
    std::shared_ptr<TrackDefinition> mPreviewDefinition;
    bool mIsCreatingPreview = false;
    BookmarkChanges mBookmarkChanges;
    /// The changes of the sync under way.
    BookmarkChanges mBookmarksSending;
    /// One bookmark sync at a time.
    engine::Semaphore mBookmarkSync;
    /// Number of the latest list request; a reply for an older number is dropped.
    std::uint64_t mListGeneration = 0;
    ControllerTasks mTasks;
};

} // namespace korveld
