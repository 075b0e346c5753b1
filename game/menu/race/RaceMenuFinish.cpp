/*
 * Drives the page after a run, from upload to result display to the next choice of the player.
 * Open resets the page and notes the previous best time, then OnOpen uploads a valid live run and
 * passes the outcome to SaveReplayCallback, which picks the finish panel in mActiveFinishPanel.
 * Panels stay as they are until DisplayActiveFinishPanel applies that choice, in the published
 * case only once the scoreboard has answered. Restart, watch and back each hide or clear what they
 * must, prepare the race controller and then move to another page. mParams, mUploadFailed and
 * mIsRestarting carry the state between these steps.
 */
#include "game/menu/race/RaceMenuFinish.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/AnalyticsService.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/race/FinishPanels.h"
#include "game/menu/race/IRaceScreenController.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/RacePageFlow.h"
#include "game/menu/race/RaceTexts.h"
#include "game/menu/race/ScoreboardElement.h"
#include "game/model/ChallengeData.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"

#include <algorithm>

namespace korveld
{

namespace
{
using racetext::NO_TIME_MSEC;

// Hands out the shared state by reference, so callers see later changes to it. GameStateData must
// already exist, as the pointer is dereferenced unchecked.
GameStateData& GameState() { return *StateService::Get().GameStateData; }

// Either form counts as no challenge, which makes SaveReplayCallback ask the scoreboard for the
// current season instead of season 0.
bool IsNilOrEmpty(const std::string& id) { return id.empty() || id == "00000000-0000-0000-0000-000000000000"; }
} // namespace

// Wires the buttons to their handlers. The listeners capture this page, so they must not fire
// after it is destroyed. Each element may be missing from the layout, hence the null checks.
void RaceMenuFinish::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mRaceController = RaceScreens::Controller();
    if (BackButton != nullptr)
    {
        BackButton->OnClick().AddListener([this] { OnBackClick(); });
    }
    if (RetryUploadButton != nullptr)
    {
        RetryUploadButton->OnClick().AddListener([this] { OnRetryUploadClick(); });
    }
    if (PanelRateReplay != nullptr)
    {
        if (PanelRateReplay->RestartButton != nullptr)
        {
            PanelRateReplay->RestartButton->OnClick().AddListener([this] { OnRestartClick(); });
        }
        if (PanelRateReplay->ReplayButton != nullptr)
        {
            PanelRateReplay->ReplayButton->OnClick().AddListener([this] { OnWatchReplayClick(); });
        }
    }
}

// Empties the ranking and the split times, so that results of an earlier run don't show up while
// the new ones are still loading.
engine::Task<void> RaceMenuFinish::Prepare()
{
    co_await MenuPage::Prepare();
    if (PanelPublished != nullptr && PanelPublished->Scoreboard != nullptr)
    {
        PanelPublished->Scoreboard->Clear();
    }
    if (PanelUnpublished != nullptr)
    {
        PanelUnpublished->Clear();
    }
}

// Compares the whole flags value and does not test single bits, so a combination of flags with
// Collection or Tutorial is not a collection course here.
bool RaceMenuFinish::IsCollection() const
{
    const ChallengeFlags flags = GameState().RaceState.ChallengeFlags;
    return flags == ChallengeFlags::Collection || flags == ChallengeFlags::Tutorial;
}

void RaceMenuFinish::SetResultText(const std::string& text)
{
    if (PanelRateReplay != nullptr && PanelRateReplay->ResultText != nullptr)
    {
        PanelRateReplay->ResultText->SetText(text);
    }
}

// Resets the page for a new result and shows loading texts until the real ones arrive. Replays and
// runs on free tracks get their final text here; an invalid live run goes straight to
// SaveReplayCallback, and a valid one waits for the upload in OnOpen.
engine::Task<ResourceService::LoadingResult> RaceMenuFinish::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    mRaceController = RaceScreens::Controller();
    const auto* given = dynamic_cast<const Parameters*>(parameters.get());
    // Null parameters or ones of another type leave mParams empty. OnOpen uploads only when
    // mParams is set, so coming back to the page without parameters does not send the run a second
    // time.
    mParams = given != nullptr ? std::optional<Parameters>(*given) : std::nullopt;
    if (back || mRaceController == nullptr)
    {
        // Coming back skips the reset below, so the upload state and the noted previous time stay
        // as they were.
        co_return co_await MenuPage::Open(back, std::move(parameters));
    }
    mUploadFailed = false;
    if (RetryUploadButton != nullptr)
    {
        RetryUploadButton->GetGameObject()->SetActive(false);
    }
    const RaceState& race = GameState().RaceState;
    const ERacePlayType playType = mRaceController->GetRacePlayType();
    const TrackData* track = race.TrackData.get();
    const std::string own = StateService::Get().PlayerState.PlayerId.value_or("");
    // Rating needs a live run on a published, non-free track made by someone else. A player's own
    // track and a watched replay therefore get no rating.
    const bool mayRate = track != nullptr && track->IsPublished && track->RaceType != TrackRaceType::Free &&
                         track->CreatorUserId != own && playType == ERacePlayType::Live;
    if (PanelPublished != nullptr)
    {
        PanelPublished->SetTopPanel(TranslationDB::Get("loading..."), "", "", false);
    }
    if (PanelRateReplay != nullptr)
    {
        PanelRateReplay->SetPanel(mayRate, !mayRate, playType == ERacePlayType::Live, false);
        if (PanelRateReplay->Rating != nullptr)
        {
            PanelRateReplay->Rating->Setup(mayRate, [this](int score) { RatingCallback(score); });
        }
    }
    SetResultText(TranslationDB::Get("loading..."));
    // The previous time is read before OnOpen starts the upload, so the new run is compared with
    // the best time known before it.
    if (race.PlayerReplay != nullptr)
    {
        mHadPreviousRanking = true;
        mPrevFinishTimeMsec = race.PlayerReplay->FinishTimeMsec;
        engine::Log::Info("getting previous finish time of " + std::to_string(mPrevFinishTimeMsec));
    }
    else
    {
        mHadPreviousRanking = false;
        mPrevFinishTimeMsec = NO_PREVIOUS_MSEC;
        engine::Log::Info("no previous finish time");
    }
    const std::int32_t raceTime = mParams.has_value() ? mParams->RaceTimeMsec : 0;
    // This case and the invalid run below are those OnOpen does not upload, so their result has to
    // be shown from here.
    if (playType != ERacePlayType::Live || (track != nullptr && track->RaceType == TrackRaceType::Free))
    {
        DisplayReplayTime(raceTime);
    }
    else if (mParams.has_value() && mParams->InvalidRun)
    {
        // Nothing is uploaded for an invalid run.
        StartTask(SaveReplayCallback(true, ""));
    }
    co_return co_await MenuPage::Open(back, std::move(parameters));
}

// Uploads before the rest of the opening goes on, so the replay button and the restart flag are
// only updated once the server has answered and the result has been handled.
engine::Task<void> RaceMenuFinish::OnOpen()
{
    const RaceState& race = GameState().RaceState;
    const bool live = mRaceController != nullptr && mRaceController->GetRacePlayType() == ERacePlayType::Live;
    const bool free = race.TrackData != nullptr && race.TrackData->RaceType == TrackRaceType::Free;
    const bool invalid = mParams.has_value() && mParams->InvalidRun;
    if (mParams.has_value() && live && !free && !invalid)
    {
        co_await Upload();
    }
    if (PanelRateReplay != nullptr && PanelRateReplay->ReplayButton != nullptr)
    {
        // An invalid run cannot be watched, so its replay button is greyed out.
        PanelRateReplay->ReplayButton->SetInteractable(!invalid);
    }
    // After an earlier restart the flag is still set, and OnRestartClick refuses further restarts
    // until this line is reached.
    mIsRestarting = false;
    co_await MenuPage::OnOpen();
}

// Sends the run held by the controller and passes the reply on to SaveReplayCallback. Used for the
// first attempt from OnOpen and for each retry, so both end in the same display code.
engine::Task<void> RaceMenuFinish::Upload()
{
    // Set across the wait because mUploadFailed keeps its old value during a retry; without it a
    // second click could start another upload in parallel.
    mUploading = true;
    BackendReply reply = co_await mRaceController->SaveLivePlayerReplay();
    mUploading = false;
    // A refused or failed upload keeps the run: the controller still holds it, and the player can send it again.
    mUploadFailed = !reply.Success();
    if (RetryUploadButton != nullptr)
    {
        // A failed upload on an unpublished track still sets mUploadFailed, but no retry is
        // offered there.
        RetryUploadButton->GetGameObject()->SetActive(mUploadFailed && GameState().RaceState.TrackData != nullptr &&
                                                      GameState().RaceState.TrackData->IsPublished);
    }
    co_await SaveReplayCallback(reply.Success(), reply.Message());
}

// Accepts a click only when the last upload failed and none is running. The panels are hidden
// meanwhile and come back through SaveReplayCallback when the new attempt ends.
void RaceMenuFinish::OnRetryUploadClick()
{
    if (!IsOpen() || !mUploadFailed || mUploading || mRaceController == nullptr)
    {
        return;
    }
    PlayClick();
    HideAllPanels();
    StartTask(Upload());
}

// Chooses the finish panel and fills it after the upload, or directly for an invalid run. A failed
// upload only adds a message; the result is still shown from the run the controller holds. An
// unpublished track ends early with split times at most, a collection course loads its levels, and
// a published course loads its ranking.
engine::Task<void> RaceMenuFinish::SaveReplayCallback(bool success, std::string message)
{
    if (!success)
    {
        engine::Log::Error("saving replay failed: " + message);
        QueueMessage(message);
    }
    co_await engine::NextFrame();
    if (mRaceController == nullptr)
    {
        // The controller is used without further checks from here on, so a page that has none
        // stops here.
        co_return;
    }
    const RaceState& race = GameState().RaceState;
    const bool published = race.TrackData != nullptr && race.TrackData->IsPublished;
    const std::optional<ReplayData> replay = mRaceController->GetLivePlayerReplay();
    const std::optional<RaceScreenRacer> live = mRaceController->GetLivePlayer();
    std::string reason;
    // No replay means the run didn't count. A missed flag is named before a crash, so a run with
    // both reports the flag.
    if (!replay.has_value())
    {
        if (!live.has_value())
        {
            reason = "No live player in game";
        }
        else if (live->MissedAtLeastOneFlag)
        {
            reason = TranslationDB::Get("Missed Flag");
        }
        else if (live->CrashedAtLeastOnce)
        {
            reason = TranslationDB::Get("Crashed");
        }
        engine::Log::Info("no live player replay: " + reason);
    }
    const std::int32_t raceTime = mParams.has_value() ? mParams->RaceTimeMsec : 0;
    if (!published)
    {
        if (!replay.has_value())
        {
            SetResultText(TranslationDB::Get("Invalid Time") + ", " + reason);
            mActiveFinishPanel = EFinishPanel::None;
        }
        else
        {
            SetResultText(TranslationDB::Get("Trial Run ") + racetext::TimeText(raceTime));
            const std::vector<double> splits = live.has_value() ? live->SplitTimes : std::vector<double>();
            if (PanelUnpublished != nullptr)
            {
                PanelUnpublished->SetupSplittimes(splits);
            }
            // Fewer than two split times are not worth a panel. With one split the choice is None
            // and only the trial time in the result text is shown; with two or more the split
            // times appear as well.
            mActiveFinishPanel = splits.size() >= 2 ? EFinishPanel::Unpublished : EFinishPanel::None;
        }
        DisplayActiveFinishPanel();
        co_return;
    }

    // Set before any time is displayed, since DisplayRaceResultTime uses it to decide which top
    // panel receives the title.
    mActiveFinishPanel = IsCollection() ? EFinishPanel::Challenge : EFinishPanel::Published;
    std::int32_t ghostTime = NO_TIME_MSEC;
    std::string ghostName;
    if (const std::optional<RaceScreenRacer> ghost = mRaceController->GetGhost())
    {
        ghostTime = ghost->ExpectedFinishTimeMsec;
        ghostName = ghost->PlayerName;
        const std::string own = StateService::Get().PlayerState.PlayerId.value_or("");
        // The player's own ghost should carry the same time as the stored best. A mismatch is only
        // logged, and the ghost's own time is still used for the comparison.
        if (ghost->PlayerId == own && ghostTime != mPrevFinishTimeMsec)
        {
            engine::Log::Error("Previous own finish time and own ghost finish time differ: " +
                               std::to_string(ghostTime) + " <-> " + std::to_string(mPrevFinishTimeMsec));
        }
    }
    // With no earlier ranking, previous stays NO_TIME_MSEC and the difference 0, so no improvement
    // is claimed. With a stored time of 62000 and a run of 61200 the scoreboard receives -800.
    std::int32_t previous = NO_TIME_MSEC;
    std::int32_t ownDifference = 0;
    if (mHadPreviousRanking)
    {
        previous = mPrevFinishTimeMsec;
        ownDifference = raceTime - previous;
    }
    else
    {
        mPrevFinishTimeMsec = NO_TIME_MSEC;
    }
    if (replay.has_value())
    {
        DisplayRaceResultTime(raceTime, previous, ghostTime, ghostName);
    }
    else
    {
        // Removes the loading text, because the reason for the invalid time goes into the top
        // panel instead.
        SetResultText("");
        const std::string title = TranslationDB::Get("Invalid Time") + ", " + reason;
        if (mActiveFinishPanel == EFinishPanel::Challenge && PanelChallenge != nullptr)
        {
            PanelChallenge->SetTopPanel(title, "", "", false);
        }
        else if (PanelPublished != nullptr)
        {
            PanelPublished->SetTopPanel(title, "", "", false);
        }
    }

    if (IsCollection())
    {
        // The levels are optional: with no challenges controller or no challenge returned, the
        // panel is still shown below, just without new levels.
        if (auto* challenges = ControllerManager::TryGetController<IChallengesController>())
        {
            std::shared_ptr<ChallengeData> challenge = co_await challenges->GetChallengeDetails(race.ChallengeId);
            if (challenge != nullptr && PanelChallenge != nullptr && race.TrackData != nullptr)
            {
                PanelChallenge->SetupLevels(*challenge, race.TrackData->Id);
            }
        }
        DisplayActiveFinishPanel();
        co_return;
    }
    // A course inside a challenge is ranked with season 0, one outside it with the configured
    // current season.
    const std::int32_t season = IsNilOrEmpty(race.ChallengeId) ? StateService::Get().AppConfig.GetInt("CurrentSeason") : 0;
    if (PanelPublished != nullptr && PanelPublished->Scoreboard != nullptr && race.TrackData != nullptr)
    {
        // The panel isn't enabled here. ScoreboardCallback does it once the ranking has answered,
        // so the player doesn't see it half filled.
        PanelPublished->Scoreboard->Setup(
            race.TrackData->Id, race.ChallengeId, StateService::Get().PlayerState.PlayerId.value_or(""),
            GameState().CurrentWeather, season, EScoreboardButtonStyle::None, ownDifference,
            [this](bool status, const std::string& text) { ScoreboardCallback(status, text); }, nullptr);
    }
    else
    {
        // No scoreboard means no callback, so the panel has to be shown right away or it would
        // never appear.
        DisplayActiveFinishPanel();
    }
}

// Shows the panel even when the ranking failed to load, so the player still sees the result and
// the buttons; the failure is only queued as a message.
void RaceMenuFinish::ScoreboardCallback(bool status, const std::string& message)
{
    if (!status)
    {
        QueueMessage(message);
    }
    DisplayActiveFinishPanel();
}

// Compares the run with the previous best and with the ghost, then writes title, time and
// difference to the top panel of the chosen finish panel. Negative differences mean faster: a
// finish of 61200 against a previous 62000 gives -800 and counts as improved.
void RaceMenuFinish::DisplayRaceResultTime(std::int32_t finish, std::int32_t previous, std::int32_t ghost,
                                           const std::string& ghostName)
{
    const std::string finishText = racetext::TimeText(finish);
    engine::Log::Info("finish time: " + std::to_string(finish) + ", " + finishText);
    // Both 0 and NO_TIME_MSEC stand for a missing time. Without this check a first run would be
    // compared with a placeholder and could pass for an improvement.
    const bool previousCounts = previous != 0 && previous != NO_TIME_MSEC;
    // Widened to 64 bits before subtracting, so that placeholder values cannot overflow the
    // difference.
    const std::int64_t ownDifference = static_cast<std::int64_t>(finish) - previous;
    if (previousCounts)
    {
        engine::Log::Info("own timediff: " + std::to_string(ownDifference));
    }
    else
    {
        engine::Log::Info("no own prev time");
    }
    const bool improved = previousCounts && ownDifference < 0;
    const bool ghostCounts = ghost != 0 && ghost != NO_TIME_MSEC;
    const std::optional<RaceScreenRacer> ghostRacer = mRaceController->GetGhost();
    const std::string own = StateService::Get().PlayerState.PlayerId.value_or("");
    // The ghost can be the player's own earlier run. Then the title must not speak of beating
    // another racer, though the difference is still shown.
    const bool ownGhost = ghostRacer.has_value() && ghostRacer->PlayerId == own;
    const std::int64_t d = static_cast<std::int64_t>(finish) - ghost;
    std::string differenceText;
    if (ghostCounts)
    {
        differenceText = racetext::SignedDifferenceText(d);
        engine::Log::Info("ghost timediff: " + std::to_string(d) + ", " + differenceText);
    }
    else
    {
        engine::Log::Info("no ghost time");
    }
    racetext::FinishTitleInput input;
    input.Improved = improved;
    input.OtherGhost = ghostCounts && !ownGhost;
    input.BeatGhost = d < 0;
    input.GhostName = ghostName;
    const std::string title = racetext::FinishTitle(input);
    SetResultText("");
    if (mActiveFinishPanel == EFinishPanel::Challenge && PanelChallenge != nullptr)
    {
        // The last argument is true only when slower than a real ghost: 61200 against 60000 gives
        // d = 1200 and true, while a tie or a faster run gives false.
        PanelChallenge->SetTopPanel(title, finishText, differenceText, ghostCounts && d > 0);
    }
    else if (mActiveFinishPanel == EFinishPanel::Published && PanelPublished != nullptr)
    {
        PanelPublished->SetTopPanel(title, finishText, differenceText, ghostCounts && d > 0);
    }
}

void RaceMenuFinish::DisplayReplayTime(std::int32_t finishTimeMsec)
{
    SetResultText(TranslationDB::Get("Finish Time") + ": " + racetext::TimeText(finishTimeMsec));
}

// Applies mActiveFinishPanel: the matching panel is shown and the others hidden. The rate and
// replay panel is shown in each case, None included, because it holds the restart and replay
// buttons.
void RaceMenuFinish::DisplayActiveFinishPanel()
{
    // Indexed by the value of EFinishPanel, so the order must follow the enum and a new enum value
    // needs a name here too.
    static constexpr const char* NAMES[] = {"None", "Challenge", "Published", "Unpublished"};
    engine::Log::Info(std::string("enabling finish panel : ") + NAMES[static_cast<int>(mActiveFinishPanel)]);
    if (PanelChallenge != nullptr)
    {
        PanelChallenge->SetActive(mActiveFinishPanel == EFinishPanel::Challenge);
    }
    if (PanelPublished != nullptr && mActiveFinishPanel == EFinishPanel::Published)
    {
        PanelPublished->SetActive(true);
    }
    else if (PanelPublished != nullptr && PanelPublished->IsActive())
    {
        PanelPublished->SetActive(false);
    }
    if (PanelUnpublished != nullptr && mActiveFinishPanel == EFinishPanel::Unpublished)
    {
        PanelUnpublished->SetActive(true);
    }
    else if (PanelUnpublished != nullptr && PanelUnpublished->IsActive())
    {
        PanelUnpublished->SetActive(false);
    }
    if (PanelRateReplay != nullptr)
    {
        PanelRateReplay->SetActive(true);
    }
}

// Hides the panels without touching mActiveFinishPanel, so a later DisplayActiveFinishPanel can
// bring the same choice back.
void RaceMenuFinish::HideAllPanels()
{
    if (PanelChallenge != nullptr)
    {
        PanelChallenge->SetActive(false);
    }
    if (PanelPublished != nullptr)
    {
        PanelPublished->SetActive(false);
    }
    if (PanelUnpublished != nullptr)
    {
        PanelUnpublished->SetActive(false);
    }
    if (PanelRateReplay != nullptr)
    {
        PanelRateReplay->SetActive(false);
    }
}

// Lets the player restart with the configured key or gamepad button. Only the device chosen in the
// settings is heard, and presses are ignored while the page isn't open.
void RaceMenuFinish::Update()
{
    MenuPage::Update();
    if (!IsOpen())
    {
        return;
    }
    const ConfigData& config = StateService::Get().ConfigState;
    const bool keyboard = config.InputType == ConfigData::EInputType::Keyboard &&
                          engine::Input::GetKeyDown(static_cast<engine::KeyCode>(config.KeyboardKeys[5]));
    const bool gamepad = config.InputType == ConfigData::EInputType::Gamepad &&
                         engine::Input::GetKeyDown(static_cast<engine::KeyCode>(config.GamepadKeys[1]));
    if (keyboard || gamepad)
    {
        OnRestartClick();
    }
}

// Begins a restart by hiding the panels and fetching the ghost again. Clicks and the restart key
// both end up here, so the guards cover both.
void RaceMenuFinish::OnRestartClick()
{
    if (!IsOpen() || mIsRestarting || mRaceController == nullptr)
    {
        return;
    }
    // A replay watched from a ranking list has nothing to restart.
    const std::vector<ReplayData> racers = mRaceController->GetReplays();
    const std::string own = StateService::Get().PlayerState.PlayerId.value_or("");
    // All four conditions must hold to refuse: a single racer, a single replay, that replay from
    // another player, and no live player. A lone replay of the player's own can be restarted.
    if (mRaceController->GetPlayerCount() == 1 && racers.size() == 1 && racers.front().PlayerId != own &&
        !mRaceController->HasLivePlayer())
    {
        return;
    }
    PlayClick();
    // Blocks a second restart while the ghost is loading; OnOpen clears it again.
    mIsRestarting = true;
    HideAllPanels();
    ReloadReplays();
}

// Fetches the ghost that the replay setting asks for. Every case ends in OnReplayLoaded, either at
// once for None and Own, which need no request, or later through the answer callback.
void RaceMenuFinish::ReloadReplays()
{
    mRaceController->SetCameraMode(CameraMode::StartPosition);
    const RaceState& race = GameState().RaceState;
    const std::string trackId = race.TrackData != nullptr ? race.TrackData->Id : "";
    const WeatherType weather = GameState().CurrentWeather;
    const std::int32_t season = StateService::Get().AppConfig.GetInt("CurrentSeason");
    // The text that comes with the answer is dropped. An answer without a replay still restarts
    // the race, only without a ghost.
    auto answer = [this](std::optional<ReplayData> replay, std::string) { OnReplayLoaded(std::move(replay)); };
    switch (StateService::Get().ConfigState.ReplaySelection)
    {
    case EReplaySelection::None: OnReplayLoaded(std::nullopt); break;
    case EReplaySelection::NextBest:
        mRaceController->LoadNextBestReplay(StateService::Get().PlayerState.PlayerId.value_or(""), trackId,
                                            race.ChallengeId, weather, season, answer);
        break;
    case EReplaySelection::Own:
        OnReplayLoaded(race.PlayerReplay != nullptr ? std::optional<ReplayData>(*race.PlayerReplay) : std::nullopt);
        break;
    case EReplaySelection::Leader:
        // Rank 1 is the leader of the ranking for this track, challenge, weather and season.
        mRaceController->LoadReplayByRank(1, trackId, race.ChallengeId, weather, season, answer);
        break;
    case EReplaySelection::Custom:
        mRaceController->LoadReplay(GameState().ReplayCustomPlayerId, trackId, race.ChallengeId, weather, season,
                                    answer);
        break;
    case EReplaySelection::Trainer:
        // The trainer's replay is requested with season 0 and not with the current season as in
        // the other cases.
        mRaceController->LoadReplay(StateService::Get().AppConfig.Get("TrainerId").value_or(""), trackId,
                                    race.ChallengeId, weather, 0, answer);
        break;
    }
}

void RaceMenuFinish::OnReplayLoaded(std::optional<ReplayData> replay) { StartTask(RestartWithGhost(std::move(replay))); }

// Rebuilds the field with the live player and at most one ghost, then returns to the pre-race
// page.
engine::Task<void> RaceMenuFinish::RestartWithGhost(std::optional<ReplayData> replay)
{
    std::vector<ReplayData> ghosts;
    if (replay.has_value())
    {
        ghosts.push_back(std::move(*replay));
    }
    // The old racers go first, then the live player and the ghost are added, and only then are
    // resources loaded, so that loading covers the new field.
    mRaceController->RemoveAllPlayers();
    mRaceController->EnableLivePlayer(true,
                                      std::make_shared<TrackPlayerSettings>(StateService::Get().PlayerState.Settings));
    mRaceController->SetReplays(ghosts);
    engine::Result<void> loaded = co_await mRaceController->LoadPlayerResources();
    // A loading failure is logged and the restart goes on, so the player isn't left on this page
    // with its panels hidden.
    if (!loaded)
    {
        engine::Log::Error("could not load the racers: " + loaded.Error());
    }
    AnalyticsService::Get().Track_ResetToStart(0.0f, 0.0f);
    TransitionBackTo(typeid(RaceMenuPreRace));
}

// Unlike a restart this sets no flag; it only needs the page to be open and a controller to be
// present.
void RaceMenuFinish::OnWatchReplayClick()
{
    if (!IsOpen() || mRaceController == nullptr)
    {
        return;
    }
    PlayClick();
    HideAllPanels();
    StartTask(WatchReplay());
}

// Plays the run again on the race page. After a live run the player is swapped for a replay of
// that run; if a replay was being watched already, the racers are just put back to the start.
engine::Task<void> RaceMenuFinish::WatchReplay()
{
    if (mRaceController->GetRacePlayType() == ERacePlayType::Live)
    {
        // The replay is copied out before the live player is switched off, since it comes from
        // that player's run.
        const std::optional<ReplayData> replay = mRaceController->GetLivePlayerReplay();
        if (!replay.has_value())
        {
            // With nothing to play, the player goes back to the race start page.
            TransitionBackTo(typeid(RaceMenuStart));
            co_return;
        }
        mRaceController->SetCameraMode(CameraMode::StartPosition);
        mRaceController->EnableLivePlayer(false, nullptr);
        mRaceController->AddReplay(*replay, true, true);
        engine::Result<void> loaded = co_await mRaceController->LoadPlayerResources();
        if (!loaded)
        {
            engine::Log::Error("could not load the racers: " + loaded.Error());
        }
    }
    else
    {
        mRaceController->SetToStart();
    }
    TransitionBackTo(typeid(RaceMenuRace));
    // The ranking is cleared only after the way back to the race page has been requested.
    if (PanelPublished != nullptr && PanelPublished->Scoreboard != nullptr)
    {
        PanelPublished->Scoreboard->Clear();
    }
}

// Leaves the page. Normally this leads to the race start page; for a replay opened from a
// scoreboard the racers are removed and the area unloaded first, and LeaveReplay then finds the
// page to return to.
void RaceMenuFinish::OnBackClick()
{
    if (!IsOpen() || mRaceController == nullptr)
    {
        return;
    }
    PlayClick();
    if (mRaceController->GetRacePlayType() != ERacePlayType::ReplayFromScoreboard)
    {
        TransitionBackTo(typeid(RaceMenuStart));
        return;
    }
    // No unloading starts while something is still loading.
    if (GameState().IsLoading)
    {
        return;
    }
    mRaceController->RemoveAllPlayers();
    // True when the page named Tracks is in the history; it is passed on to the unloading of the
    // area.
    const bool keepCore = racetext::IsPageNamedInHistory(*mMenuManager, "Tracks");
    if (PanelPublished != nullptr && PanelPublished->Scoreboard != nullptr)
    {
        PanelPublished->Scoreboard->Clear();
    }
    AnalyticsService::Get().Track_Leave();
    mRaceController->UnloadArea(keepCore,
                                [this](bool success, std::string message)
                                {
                                    if (!success)
                                    {
                                        engine::Log::Error("error on unloading area: " + message);
                                    }
                                    // A failed unload is logged but the page is left all the same.
                                    // LeaveReplay runs through AfterTransition, so that its own
                                    // page change doesn't start in the middle of another one.
                                    StartTask(AfterTransition(*mMenuManager, [this] { LeaveReplay(); }));
                                });
}

void RaceMenuFinish::LeaveReplay()
{
    const auto& history = mMenuManager->History();
    const auto start = std::find(history.begin(), history.end(), std::type_index(typeid(RaceMenuStart)));
    // With a history of Tracks, RaceMenuStart, RaceMenuRace the target is Tracks, the entry just
    // before the start page. If the start page is first or absent there is no such entry, and
    // stepping back from begin() would be undefined, so the start page itself is the target.
    if (start != history.end() && start != history.begin())
    {
        TransitionBackTo(*(start - 1));
    }
    else
    {
        TransitionBackTo(typeid(RaceMenuStart));
    }
}

// Called by the rating element, which Open sets up, and passes the score on to the controller
// unchanged.
void RaceMenuFinish::RatingCallback(int score)
{
    PlayClick();
    if (mRaceController != nullptr)
    {
        mRaceController->RateTrack(score);
    }
}

engine::Task<void> RaceMenuFinish::Close()
{
    // Hidden before the base class closes the page, whichever way the player leaves it.
    HideAllPanels();
    co_await MenuPage::Close();
}

// Covers the element pointers set from outside. The controller needs no remapping, as Setup and
// Open fetch it anew.
void RaceMenuFinish::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(BackButton);
    context.Remap(RetryUploadButton);
    context.Remap(PanelChallenge);
    context.Remap(PanelPublished);
    context.Remap(PanelUnpublished);
    context.Remap(PanelRateReplay);
}

} // namespace korveld
