#pragma once

// The course screens on the menu interface the content builder writes, driven by a scripted course controller,
// a player controller stand-in and a menu host that records what the screens ask of the race and rankings
// screens; an area catalogue and free-ride start positions of the test's choosing.

#include "engine/async/Task.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/AreaDB.h"
#include "game/core/IMenuHost.h"
#include "game/core/ITracksController.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korveld::menutest
{

/// A course controller over an in-memory catalogue of courses. Answers arrive in the frame after the call
/// (as the game server's would), unless `Hold` is set, in which case they wait for Release.
class ScriptedTracksController : public ITracksController
{
public:
    struct ListCall
    {
        int AreaId = 0;
        TrackFilter Filter = TrackFilter::Rating;
        TrackRaceType RaceType = TrackRaceType::Downhill;
        std::string Search;
    };

    explicit ScriptedTracksController(engine::Component& runner) : mRunner(runner) {}

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void UpdateTrackList(int areaId, TrackFilter trackFilter, TrackRaceType raceType, std::string searchString,
                         ResultCallback callback) override;
    TrackList& GetTrackList() override;
    void GetTracks(int startIdx, int count, ResultCallback callback) override;
    void GetTracks(std::vector<int> indexList, ResultCallback callback) override;
    void GetTrackData(int index, TrackDataCallback callback) override;
    void GetTrackData(std::string trackId, TrackDataCallback callback) override;
    engine::Task<std::shared_ptr<TrackData>> GetTrackData(std::string trackId) override;
    std::shared_ptr<TrackData> GetPreviewTrackData(int) override { return nullptr; }
    void PublishTrack(std::string trackId, ResultCallback callback) override;
    engine::Task<void> Preload(int) override { co_return; }
    void SwitchArea(int areaId, ProgressCallback progressCallback, ResultCallback doneCallback) override;
    engine::Task<void> CreateTrackPreview(std::shared_ptr<const TrackData> trackData, ResultCallback callback) override;
    void ClearTrackPreview() override { ++PreviewsCleared; }
    void DeleteTrack(std::string trackId, ResultCallback callback) override;
    bool IsLoading() const override { return Loading; }
    bool IsBusy() const override { return Loading || Busy; }
    void SetBookmark(std::string trackId, bool bookmarked) override;
    engine::Task<void> ApplyBookmarkChanges() override;
    engine::Task<void> WaitWhileBusy() override;
    int GetMaxStartAnchorId() const override;
    StartPosition* GetStartAnchor(int id) const override;

    /// Answers every held call, oldest first.
    void Release();

    /// The catalogue: courses listed for (area, race type); Own lists the player's, Favourites the bookmarked,
    /// Search those whose name or creator contains the text between the wildcards.
    std::vector<std::shared_ptr<TrackData>> Courses;
    std::string PlayerId;
    /// Start positions of the loaded area (free ride).
    std::vector<StartPosition*> Starts;
    bool Loading = false;
    bool Busy = false;
    bool Hold = false;
    /// Failure answers for the next list or lazy request.
    std::optional<std::string> FailNextList;
    std::optional<std::string> FailNextFetch;
    /// ApplyBookmarkChanges does not end while set.
    bool StallBookmarks = false;

    std::vector<ListCall> ListCalls;
    std::vector<std::vector<int>> FetchCalls;
    std::vector<std::pair<std::string, bool>> BookmarkCalls;
    std::vector<int> SwitchCalls;
    std::vector<std::string> PublishCalls;
    std::vector<std::string> DeleteCalls;
    int BookmarkSyncs = 0;
    int PreviewsBuilt = 0;
    int PreviewsCleared = 0;

private:
    void Later(std::function<void()> answer);
    std::shared_ptr<TrackData> Listing(const TrackData& course) const;

    engine::Component& mRunner;
    std::vector<std::function<void()>> mHeld;
};

/// The player controller's creation points, tester flag and creation-point spending; the rest is not used.
class StandInPlayerController : public IPlayerController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    const PlayerItem* GetItem(std::int32_t) override { return nullptr; }
    std::vector<PlayerInventory::Entry> GetInventoryItemsOfType(EPlayerItemType) override { return {}; }
    const PlayerItem* GetEquippedItemOfType(EPlayerItemType) override { return nullptr; }
    void SetEquippedItemType(EPlayerItemType, std::int32_t) override {}
    void ConsumeItem(std::int32_t, std::int32_t, ResultCallback callback) override { callback(false, "not used"); }
    engine::Task<void> UpdatePlayerInventory(ResultCallback) override { co_return; }
    engine::Task<void> SavePlayerOutfit() override { co_return; }
    void UseCreationpoint(ResultCallback callback) override;
    std::int32_t Creationpoints() override { return Points; }
    bool IsTester() override { return Tester; }
    void GetPlayerList(std::int32_t, std::int32_t, ListCallback<PlayerBackofficeData>) override {}
    void SearchForPlayer(std::string, ListCallback<PlayerBackofficeData>) override {}
    void GetTrackList(std::string, ListCallback<PlayerBackofficeTracks>) override {}
    void GetReplaysList(std::string, ListCallback<PlayerBackofficeReplays>) override {}
    void ExecutePlayerAction(std::string, std::string, std::string, ResultCallback) override {}
    engine::Task<void> GetInventory(std::string, InventoryCallback) override { co_return; }
    engine::Task<DefaultResult> CreditItem(std::string, std::int32_t, std::int32_t) override;
    engine::Task<DefaultResult> DeleteItem(std::string, std::int32_t) override;

    int Points = 3;
    bool Tester = false;
    /// The answer of the next spend.
    bool SpendSucceeds = true;
    int Spent = 0;
};

/// The race controller's preview operations: records them; sequences end when the test says so, or at once for
/// the anchor ids in `Unplayable`.
class ScriptedPreviewRace : public IController, public menu::IAreaPreviewRace
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void SetupRace(std::string, std::string, WeatherType weather, ChallengeFlags, std::int32_t run) override;
    void LoadArea(std::int32_t areaId, WeatherType weather, DoneCallback callback) override;
    void StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished) override;
    void RemoveAllPlayers() override { ++PlayersRemoved; }
    void UnloadArea(bool keepCore, DoneCallback callback) override;

    /// Ends the sequence playing.
    void FinishSequence();

    std::string AreaName;
    std::map<int, std::string> StartNames;
    std::set<int> Unplayable;
    std::vector<int> Started;
    DoneCallback PendingLoad;
    DoneCallback PendingUnload;
    std::function<void()> Playing;
    std::vector<bool> UnloadKeepCore;
    int PlayersRemoved = 0;
    int SetupRun = -1;
};

/// Records the race start and rankings requests of the screens; messages go to the menu manager.
class RecordingMenuHost : public IMenuHost
{
public:
    explicit RecordingMenuHost(MenuManager& manager) : mManager(manager) {}
    void TransitionTo(const RaceMenuStartParameters& parameters) override { RaceStarts.push_back(parameters); }
    void OpenPopup(const ScoreboardParameters& parameters) override { Rankings.push_back(parameters); }
    void QueuePopupMessage(const std::string& message, bool critical) override
    {
        mManager.QueuePopupMessage(message, critical);
    }
    void OnRemoteConfigChanged() override {}
    IMenuSkier* GetMenuSkier() override { return nullptr; }

    std::vector<RaceMenuStartParameters> RaceStarts;
    std::vector<ScoreboardParameters> Rankings;

private:
    MenuManager& mManager;
};

/// The menu with the course screens, the stand-ins above registered (unless asked otherwise), and an area catalogue (areas 0 "Test" and
/// 1 "Small" released, 2 "Beta" testing, 3 "Inside" internal, 4 "Soon" unavailable).
class CourseScreens
{
public:
    /// Without `scripted` no controllers are registered (the test brings the game's own).
    explicit CourseScreens(bool scripted = true);
    ~CourseScreens();

    MenuTestHost& Menu() { return mMenu; }
    MenuManager& Manager() { return mMenu.Menu(); }
    GameStateData& Game();
    AreaDB& Areas() { return *mAreas; }

    /// A published course by another player, or an own unpublished one, of area 0.
    std::shared_ptr<TrackData> AddCourse(const std::string& id, const std::string& name, bool own = false,
                                         bool published = true, TrackRaceType raceType = TrackRaceType::Downhill);
    /// A start position of the loaded area with its disciplines.
    void AddStart(int id, const std::string& name, bool downhill, bool superG, bool slalom);

    /// Opens the course browser and waits until it is open and its visible rows are filled.
    void OpenBrowser();
    /// Clicks the object at `path` below "MenuCanvas/" and flushes.
    void Click(const std::string& path);
    /// The text of the Text at `path` below "MenuCanvas/".
    std::string TextAt(const std::string& path) const;
    bool Interactable(const std::string& path) const;
    /// Frames until no answer is pending and nothing moves.
    void Settle();

    std::unique_ptr<ScriptedTracksController> TracksOwned;
    ScriptedTracksController* Tracks = nullptr;
    StandInPlayerController* Player = nullptr;
    ScriptedPreviewRace* Race = nullptr;
    std::unique_ptr<RecordingMenuHost> Host;

private:
    MenuTestHost mMenu;
    testing::NullBackendService mBackend;
    AreaDB* mAreas = nullptr;
};

/// An encoded downhill course of three control points (length and drop known to the test).
std::string ThreePointCourse();

} // namespace korveld::menutest
