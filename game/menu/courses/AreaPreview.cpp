/*
 * Runs a looping camera tour of a ski area loaded without a course. Open sets up the race and
 * starts the load, the load callback starts the first sequence, and the end of a sequence picks
 * the next anchor id and starts again, so the tour is a chain of callbacks, not a per-frame
 * update. The back button starts the unload, and the page is left once the unload callback
 * arrives. The flags mUnloading and mStalled break the chain; a callback that finds either set
 * starts no further sequence.
 */
#include "game/menu/courses/AreaPreview.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerController.h"
#include "game/controllers/RaceControllerCommon.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/ITracksController.h"
#include "game/core/MenuManager.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/courses/WhileAlive.h"

namespace korveld::menu
{

using engine::Log;

namespace
{
/// The preview operations on the game's race controller.
class RaceControllerPreview final : public IAreaPreviewRace
{
public:
    // Keeps a reference only, so the race controller has to outlive this adapter.
    explicit RaceControllerPreview(RaceControllerCommon& race) : mRace(race) {}
    void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                   ChallengeFlags challengeFlags, std::int32_t run) override
    {
        mRace.SetupRace(std::move(challengeId), std::move(requestedReplayId), weather, challengeFlags, run);
    }
    void LoadArea(std::int32_t areaId, WeatherType weather, DoneCallback callback) override
    {
        mRace.LoadAreaAndTrack(areaId, nullptr, weather, "", "",
                               [callback](bool success, std::string message) { callback(success, std::move(message)); });
    }
    void StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished) override
    {
        mRace.StartPreviewSequence(anchorId, std::move(finished));
    }
    void RemoveAllPlayers() override { mRace.RemoveAllPlayers(); }
    void UnloadArea(bool keepCore, DoneCallback callback) override
    {
        mRace.UnloadArea(keepCore, [callback](bool success, std::string message) { callback(success, std::move(message)); });
    }

private:
    RaceControllerCommon& mRace;
};

// Gives an empty string when there is no area catalogue or the id is not in it, so callers can set
// the result as a title without a check.
std::string AreaName(int areaId)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(areaId) : nullptr;
    return area != nullptr ? area->Name : "";
}
} // namespace

void AreaPreview::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    if (BackButton != nullptr)
    {
        BackButton->OnClick().AddListener([this] { OnBackClick(); });
    }
}

// Looks the controller up on first use. A registered IAreaPreviewRace wins over the real race
// controller, which is how a test puts itself in between. A failed lookup is not remembered, so
// the next call tries again, and callers have to handle null.
IAreaPreviewRace* AreaPreview::Race()
{
    if (mRace != nullptr)
    {
        return mRace;
    }
    if (auto* own = ControllerManager::TryGetController<IAreaPreviewRace>())
    {
        mRace = own;
    }
    else if (auto* race = ControllerManager::TryGetController<RaceControllerCommon>())
    {
        // mOwnRace owns the adapter and mRace merely points into it; a directly registered
        // controller is not owned by the page.
        mOwnRace = std::make_shared<RaceControllerPreview>(*race);
        mRace = mOwnRace.get();
    }
    else
    {
        Log::Error("AreaPreview: no race controller");
    }
    return mRace;
}

// Returns once the load has been requested, not when the area is there; the outcome of the load
// reaches OnTrackCreationFinished instead. Missing or wrongly typed parameters and a missing
// controller end in a result carrying an error text.
engine::Task<ResourceService::LoadingResult> AreaPreview::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    GameStateData& game = *StateService::Get().GameStateData;
    game.RaceState.PlayerReplay = nullptr;
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    if (mParameters == nullptr)
    {
        Log::Error("AreaPreview: parameters missing or of the wrong class");
        co_return ResourceService::LoadingResult("area preview opened without its parameters");
    }
    if (TextTrackName != nullptr)
    {
        TextTrackName->SetText(AreaName(mParameters->AreaId));
    }
    // The same page object can be opened again, so the state of the last tour is reset. This comes
    // before LoadArea so that a callback fired from within that call already sees the fresh
    // values.
    mCurrentAnchorId = -1;
    mSkippedInARow = 0;
    mStalled = false;
    mUnloading = false;
    IAreaPreviewRace* race = Race();
    if (race == nullptr)
    {
        co_return ResourceService::LoadingResult("no race controller");
    }
    race->SetupRace("", "", mParameters->Weather, ChallengeFlags::None, 1);
    race->LoadArea(mParameters->AreaId, mParameters->Weather,
                   WhileAlive(this, &AreaPreview::OnTrackCreationFinished));
    co_return result;
}

void AreaPreview::OnTrackCreationFinished(bool success, const std::string& message)
{
    if (!success)
    {
        const std::string text = LOAD_FAILED_PREFIX + message + LOAD_FAILED_SUFFIX;
        Log::Error(text);
        // The message is queued before the page is left, and no sequence is started after a failed
        // load.
        QueueMessage(text);
        TransitionBack();
        return;
    }
    const StateService& state = StateService::Get();
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    if (DebugStats != nullptr)
    {
        // The display needs both the debug setting and a tester account, while the target frame
        // rate below depends on the setting alone.
        const bool show = state.ConfigState.DisplayDebug && player != nullptr && player->IsTester();
        DebugStats->GetGameObject()->SetActive(show);
        if (state.ConfigState.DisplayDebug)
        {
            DebugStats->TargetFrameRate = state.ConfigState.TargetFrameRateAsInt();
        }
    }
    mCurrentAnchorId = -1;
    StartSequence();
}

void AreaPreview::StartSequence()
{
    IAreaPreviewRace* race = Race();
    if (race == nullptr)
    {
        return;
    }
    // A sequence the controller ends at once is passed over in this loop rather than by recursion.
    mStarting = true;
    do
    {
        // Cleared before the start because OnSequenceFinished may set it from inside
        // StartPreviewSequence. If sequence -1 ends at once, for example, mCurrentAnchorId is
        // already 0 here on the next pass.
        mFinishedWhileStarting = false;
        mSequenceStartFrame = engine::Time::Current().FrameCount();
        race->StartPreviewSequence(mCurrentAnchorId, WhileAlive(this, &AreaPreview::OnSequenceFinished));
        ShowTitle();
    } while (mFinishedWhileStarting && !mStalled && !mUnloading);
    mStarting = false;
}

// Shows the area's name when the tour has stalled or no track data is set, and the name in the
// track data otherwise.
void AreaPreview::ShowTitle()
{
    if (TextTrackName == nullptr)
    {
        return;
    }
    const GameStateData& game = *StateService::Get().GameStateData;
    if (mStalled || game.RaceState.TrackData == nullptr)
    {
        TextTrackName->SetText(AreaName(mParameters != nullptr ? mParameters->AreaId : -1));
        return;
    }
    TextTrackName->SetText(game.RaceState.TrackData->TrackName);
}

void AreaPreview::OnSequenceFinished()
{
    // A sequence end that arrives during the unload, after a stall or on a closed page must not
    // start another sequence.
    if (mUnloading || mStalled || PageState() == EPageState::Closed)
    {
        return;
    }
    auto* tracks = ControllerManager::TryGetController<ITracksController>();
    // Without a tracks controller the highest id counts as -1, which leaves the overview as the
    // only sequence.
    const int max = tracks != nullptr ? tracks->GetMaxStartAnchorId() : -1;
    // A sequence over within a frame of its start did not play; a whole pass of those means the area has none.
    const bool skipped = engine::Time::Current().FrameCount() - mSequenceStartFrame <= 1;
    mSkippedInARow = skipped ? mSkippedInARow + 1 : 0;
    // One pass is the overview plus the anchors 0 to max, hence max + 2. With max = 2 these are
    // -1, 0, 1 and 2, so the fourth skip in a row stalls the tour; one sequence that lasts longer
    // sets the count back to 0.
    if (mSkippedInARow >= max + 2)
    {
        Log::Warning("AreaPreview: the area has no camera sequence to play");
        mStalled = true;
        ShowTitle();
        return;
    }
    // With max = 2 the ids run -1, 0, 1, 2 and then -1 again.
    mCurrentAnchorId = mCurrentAnchorId + 1 > max ? -1 : mCurrentAnchorId + 1;
    // StartSequence is still on the stack here, so its loop is told to go round again.
    if (mStarting)
    {
        mFinishedWhileStarting = true;
        return;
    }
    StartSequence();
}

// Ignored while something is loading or an unload is already running, so a second click cannot
// unload twice.
void AreaPreview::OnBackClick()
{
    if (!IsOpen() || mUnloading || StateService::Get().GameStateData->IsLoading)
    {
        return;
    }
    IAreaPreviewRace* race = Race();
    if (race == nullptr)
    {
        return;
    }
    PlayClick();
    // Set before the players are removed, so that a sequence ending during the teardown is not
    // followed by the next one.
    mUnloading = true;
    race->RemoveAllPlayers();
    // The core is kept only if the Tracks page is in the history; without a menu manager it is
    // dropped.
    const bool keepCore = mMenuManager != nullptr && mMenuManager->IsPageInHistory(typeid(Tracks));
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Loading);
    }
    race->UnloadArea(keepCore,
                     WhileAlive(this, &AreaPreview::OnUnloadFinished));
    if (auto* analytics = ServiceManager::TryGet<AnalyticsService>())
    {
        analytics->Track_Leave();
    }
}

// A failed unload is logged but still leads back, or the player would be stuck on a page whose
// back button mUnloading has disabled.
void AreaPreview::OnUnloadFinished(bool success, const std::string& message)
{
    if (!success)
    {
        Log::Error("error on unloading area: " + message);
    }
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Loading);
    }
    TransitionBack();
}

engine::Task<void> AreaPreview::OnClose()
{
    co_await MenuPage::OnClose();
    // Reset only after the base class has closed, so back clicks and late sequence ends stay
    // ignored until then.
    mUnloading = false;
}

// Covers the page's scene references, the same three that its registration lists; a new one
// belongs in both places.
void AreaPreview::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextTrackName);
    context.Remap(DebugStats);
    context.Remap(BackButton);
}

} // namespace korveld::menu
