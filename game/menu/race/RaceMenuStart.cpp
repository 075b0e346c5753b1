/*
 * Drives the start page of a ski race: it loads the course and a ghost to race against, lets the
 * player tune the ski settings, and leaves for a live run or a replay. Setup wires the widgets to
 * handlers, and Open copies the race parameters into the shared game state and asks the race
 * controller to load. Answers come back through callbacks that carry a request number, so a late
 * one cannot replace a newer ghost choice. The two panel classes draw what they are given, while
 * choices and settings live in StateService. Open must run before the handlers, since it fetches
 * the controller they use.
 */
#include "game/menu/race/RaceMenuStart.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/AnalyticsService.h"
#include "game/core/DialogPopup.h"
#include "game/core/LoadingState.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/race/IRaceScreenController.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RacePageFlow.h"
#include "game/menu/race/RaceTexts.h"
#include "game/menu/race/ScoreboardPopup.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"
#include "game/race/input/InputStream.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

namespace
{
// A null button is skipped, so a layout may leave out a control without breaking Setup. Nothing
// here removes a listener again, so binding the same button twice would run its action twice per
// click.
void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

void SetShown(engine::Component* component, bool shown)
{
    if (component != nullptr)
    {
        component->GetGameObject()->SetActive(shown);
    }
}

// Returns a reference into the shared state, so what this page writes through it is seen by the
// other users of that state. The pointer is dereferenced unchecked: the game state must exist
// before the page is used.
GameStateData& GameState()
{
    return *StateService::Get().GameStateData;
}

// Gives an empty id when the player has none yet, and the replay requests are then made with that
// empty id.
std::string OwnPlayerId()
{
    return StateService::Get().PlayerState.PlayerId.value_or("");
}

std::int32_t CurrentSeason()
{
    return StateService::Get().AppConfig.GetInt("CurrentSeason");
}

// Builds the title's suffix: 1 gives " - " plus the translated "1st run", 2 the same for the
// second. Other numbers, such as 0, give an empty text, so the title stays without a run part.
std::string RunText(std::int32_t run)
{
    if (run == 1)
    {
        return " - " + TranslationDB::Get("1st run");
    }
    if (run == 2)
    {
        return " - " + TranslationDB::Get("2nd run");
    }
    return "";
}

constexpr const char* VERSION_TOO_OLD = "Your game version is too old to watch this replay";
} // namespace

// ---- ReplayPanelElement ----

bool ReplayPanelElement::Visible() const
{
    return GetGameObject()->IsActiveSelf();
}

void ReplayPanelElement::SetVisible(bool visible)
{
    // The toggle is brought up to date before the object is shown, so the panel does not appear
    // with an old state. Hiding skips this, as the next showing does it again.
    if (visible && ToggleHideGhost != nullptr)
    {
        ToggleHideGhost->SetIsOnWithoutNotify(StateService::Get().ConfigState.HideRaceGhost);
    }
    GetGameObject()->SetActive(visible);
}

std::string ReplayPanelElement::GetReplaySelectionText(EReplaySelection selection)
{
    switch (selection)
    {
    case EReplaySelection::None:
        return TranslationDB::Get("None");
    case EReplaySelection::NextBest:
        return TranslationDB::Get("Next best");
    case EReplaySelection::Own:
        return TranslationDB::Get("Own run");
    case EReplaySelection::Leader:
        return TranslationDB::Get("Leader");
    case EReplaySelection::Custom:
        return TranslationDB::Get("Custom");
    case EReplaySelection::Trainer:
        return TranslationDB::Get("Trainer");
    }
    // Reached by a value that matches no case. The switch has no default label, which lets a
    // compiler warn when a new choice is added without its text.
    return "";
}

// Draws from the passed list alone and keeps nothing of it, so callers must call it again after
// changing their list. Further replays in the list are not shown, though watching plays them too.
void ReplayPanelElement::UpdateUi(const std::vector<ReplayData>& replays)
{
    const EReplaySelection selection = StateService::Get().ConfigState.ReplaySelection;
    SetText(ReplayTypeText, GetReplaySelectionText(selection));
    // Picking from the ranking sets the player for the Custom choice, so its button is hidden for
    // the other choices.
    SetShown(SelectFromRankingButton, selection == EReplaySelection::Custom);
    if (replays.empty())
    {
        SetText(TextReplayPanelName, "");
        SetText(TextReplayPanelTime, "");
        SetText(TextSkiSettings, "");
        // With no replay there is nothing to watch. The button is switched on again at the end of
        // this method once a list has an entry.
        if (ButtonReplayPanelWatch != nullptr)
        {
            ButtonReplayPanelWatch->SetInteractable(false);
        }
        return;
    }
    const ReplayData& first = replays.front();
    SetText(TextReplayPanelTime, racetext::TimeText(first.FinishTimeMsec));
    SetText(TextReplayPanelName, first.PlayerName);
    // The ghost's own settings, as its recording carries them.
    std::optional<InputStream> stream;
    // The recording is parsed just to read the settings, and an empty one is not parsed at all.
    // The optional then stays empty and fails the test below in the same way as an invalid stream.
    if (!first.InputStreamData.empty())
    {
        stream.emplace(first.InputStreamData);
    }
    if (stream.has_value() && stream->IsValid() && stream->GetPlayerSettings() != nullptr)
    {
        const SkiSettingsPercents p = stream->GetPlayerSettings()->SkiSettings.ToIntValues();
        SetText(TextSkiSettings,
                std::to_string(p.turning) + " / " + std::to_string(p.edges) + " / " + std::to_string(p.glide));
    }
    else
    {
        // Cleared so that the settings of the ghost shown before do not stay beside the new name.
        // The watch button is still enabled; a recording that yields no racer is caught later by
        // the player count in WatchLoadedReplays.
        SetText(TextSkiSettings, "");
    }
    if (ButtonReplayPanelWatch != nullptr)
    {
        ButtonReplayPanelWatch->SetInteractable(true);
    }
}

void ReplayPanelElement::OnHideGhostToggleChange(bool on)
{
    // A change that arrives while the panel is hidden is ignored, so just a switch the player can
    // see alters the stored setting.
    if (Visible())
    {
        StateService::Get().ConfigState.HideRaceGhost = on;
    }
}

// Every widget pointer of the class has its line here. A new pointer field needs one as well, or a
// cloned panel would go on using the widget of the panel it was cloned from.
void ReplayPanelElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ReplayTypeText);
    context.Remap(TextReplayPanelName);
    context.Remap(TextReplayPanelTime);
    context.Remap(TextSkiSettings);
    context.Remap(ButtonReplayPanelWatch);
    context.Remap(ButtonPrev);
    context.Remap(ButtonNext);
    context.Remap(SelectFromRankingButton);
    context.Remap(ToggleHideGhost);
}

// ---- SkiSettingsPanelElement ----

void SkiSettingsPanelElement::UpdateValues(const SkiSettings& settings)
{
    if (SliderAgility != nullptr)
    {
        // Set without notifying because the slider handlers themselves end up here through
        // ShowSkiSettings. A notifying call would run the handler again from inside itself and
        // write the rounded value back as if the player had moved the slider.
        SliderAgility->SetValueWithoutNotify(static_cast<float>(settings.TurningInt()));
    }
    if (SliderEdges != nullptr)
    {
        SliderEdges->SetValueWithoutNotify(static_cast<float>(settings.EdgesInt()));
    }
    if (SliderGlide != nullptr)
    {
        SliderGlide->SetValueWithoutNotify(static_cast<float>(settings.GlideInt()));
    }
    UpdateTexts(settings);
}

void SkiSettingsPanelElement::UpdateTexts(const SkiSettings& settings)
{
    const SkiSettingsPercents p = settings.ToIntValues();
    SetText(TextAgility, std::to_string(p.turning));
    SetText(TextEdges, std::to_string(p.edges));
    SetText(TextGlide, std::to_string(p.glide));
    // The total is summed from the same whole numbers that are shown above it, so the display adds
    // up: 40, 35 and 25 give 100.
    SetText(TextTotal, std::to_string(p.turning + p.edges + p.glide));
}

void SkiSettingsPanelElement::SetActive(bool active)
{
    GetGameObject()->SetActive(active);
}
bool SkiSettingsPanelElement::IsActive() const
{
    return GetGameObject()->IsActiveSelf();
}

void SkiSettingsPanelElement::EnableExperimental(bool enable)
{
    if (ExperimentalOptions != nullptr)
    {
        ExperimentalOptions->SetActive(enable);
    }
}

void SkiSettingsPanelElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SliderAgility);
    context.Remap(SliderEdges);
    context.Remap(SliderGlide);
    context.Remap(TextAgility);
    context.Remap(TextEdges);
    context.Remap(TextGlide);
    context.Remap(TextTotal);
    context.Remap(ToggleExperimental);
    context.Remap(ExperimentalOptions);
    context.Remap(AgilityMinus);
    context.Remap(AgilityPlus);
    context.Remap(EdgesMinus);
    context.Remap(EdgesPlus);
    context.Remap(GlideMinus);
    context.Remap(GlidePlus);
}

// ---- RaceMenuStart ----

void RaceMenuStart::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    Bind(StartButton, [this] { OnStartRaceClick(); });
    Bind(ReplayButton, [this] { OnReplayButtonClick(); });
    Bind(SkiSettingsButton, [this] { OnSkiSettingsClick(); });
    Bind(BackButton, [this] { OnBackClick(); });
    Bind(DevInputReplayButton, [this] { OnDevInputReplayClick(); });
    if (ReplayPanel != nullptr)
    {
        Bind(ReplayPanel->ButtonPrev, [this] { OnReplaySelectorPrevClick(); });
        Bind(ReplayPanel->ButtonNext, [this] { OnReplaySelectorNextClick(); });
        Bind(ReplayPanel->ButtonReplayPanelWatch, [this] { OnWatchReplayButtonClick(); });
        Bind(ReplayPanel->SelectFromRankingButton, [this] { OnReplayFromRankingButtonClick(); });
        if (ReplayPanel->ToggleHideGhost != nullptr)
        {
            // The change goes straight to the panel, which stores it; the page keeps no copy of
            // the setting.
            ReplayPanel->ToggleHideGhost->OnValueChanged().AddListener([this](bool on)
                                                                       { ReplayPanel->OnHideGhostToggleChange(on); });
        }
    }
    if (SkiSettingsPanel != nullptr)
    {
        SkiSettingsPanelElement& p = *SkiSettingsPanel;
        if (p.SliderAgility != nullptr)
        {
            p.SliderAgility->OnValueChanged().AddListener([this](float v) { OnAgilityValueChange(v); });
        }
        if (p.SliderEdges != nullptr)
        {
            p.SliderEdges->OnValueChanged().AddListener([this](float v) { OnEdgesValueChanged(v); });
        }
        if (p.SliderGlide != nullptr)
        {
            p.SliderGlide->OnValueChanged().AddListener([this](float v) { OnGlideValueChanged(v); });
        }
        // The step buttons share one handler per setting, and the sign tells the direction: -1 for
        // minus, 1 for plus.
        Bind(p.AgilityMinus, [this] { OnAgilityChangeButton(-1); });
        Bind(p.AgilityPlus, [this] { OnAgilityChangeButton(1); });
        Bind(p.EdgesMinus, [this] { OnEdgesChangeButton(-1); });
        Bind(p.EdgesPlus, [this] { OnEdgesChangeButton(1); });
        Bind(p.GlideMinus, [this] { OnGlideChangeButton(-1); });
        Bind(p.GlidePlus, [this] { OnGlideChangeButton(1); });
        if (p.ToggleExperimental != nullptr)
        {
            p.ToggleExperimental->OnValueChanged().AddListener([this](bool on) { OnExperimentalToggle(on); });
        }
    }
}

// An empty id stands for "no course loaded". Code that uses the id as a key, such as Close, checks
// for a course first.
std::string RaceMenuStart::TrackId() const
{
    return mParameters.TrackData != nullptr ? mParameters.TrackData->Id : "";
}

// Joins course name, run and mode. A course "Nordhang" in run 2 without a challenge id reads
// "Nordhang - 2nd run - Training" when the run text is untranslated; with a challenge id the last
// part is left out.
void RaceMenuStart::BuildTitle()
{
    std::string title = mParameters.TrackData != nullptr ? mParameters.TrackData->TrackName : "";
    title += RunText(mParameters.Run);
    if (mParameters.ChallengeId.empty())
    {
        title += " - Training";
    }
    SetText(TitleText, title);
}

// Reads the stored settings back instead of taking a value, so the panel shows what SkiSettings
// kept after a change and not what was asked for.
void RaceMenuStart::ShowSkiSettings()
{
    if (SkiSettingsPanel != nullptr)
    {
        SkiSettingsPanel->UpdateValues(StateService::Get().PlayerState.Settings.SkiSettings);
    }
}

void RaceMenuStart::UpdateExperimentalOptions(TrackRaceType raceType)
{
    if (SkiSettingsPanel == nullptr)
    {
        return;
    }
    const bool tester = racetext::IsTester();
    // The order of the tests matters: the controller is checked for null before it is asked. The
    // options stay hidden unless the player is a tester and the controller has experimental
    // physics for this type of race.
    const bool show = tester && mRaceController != nullptr && mRaceController->HasExperimentalPhysics(raceType);
    SkiSettingsPanel->EnableExperimental(show);
    if (show && SkiSettingsPanel->ToggleExperimental != nullptr)
    {
        // Set without notifying, since this shows the stored value and is no choice by the player.
        SkiSettingsPanel->ToggleExperimental->SetIsOnWithoutNotify(StateService::Get().ConfigState.ExperimentalPhysics);
    }
}

void RaceMenuStart::UpdateStartButton()
{
    // The desktop has no touch start button: the one start button serves every input type.
    if (StartButtonText != nullptr && mMenuManager != nullptr)
    {
        StartButtonText->SetText(TranslationDB::Get("Start"));
        StartButtonText->SetColor(mMenuManager->TextColorDefaultBright);
    }
}

// Has two paths. Coming back reuses the stored race and just resets players, camera and ghost; a
// fresh open takes new parameters, fills the shared race state and starts loading. The loads
// answer through callbacks, so the page can be open before course and ghost are there.
engine::Task<ResourceService::LoadingResult> RaceMenuStart::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    // Fetched anew at each opening, and the handlers use it without asking again. With no
    // controller the opening ends early with an error result.
    mRaceController = RaceScreens::Controller();
    // Cleared here so that a replay watched earlier does not keep Close from storing the ski
    // settings after this visit.
    mWatching = false;
    if (ReplayPanel != nullptr)
    {
        ReplayPanel->SetVisible(false);
    }
    if (SkiSettingsPanel != nullptr)
    {
        SkiSettingsPanel->SetActive(false);
    }
    if (DevInputReplayButton != nullptr)
    {
        DevInputReplayButton->GetGameObject()->SetActive(engine::Platform::Get().IsDevelopmentBuild());
    }
    UpdateStartButton();
    if (mRaceController == nullptr)
    {
        co_return ResourceService::LoadingResult("no race controller");
    }
    const TrackRaceType raceType =
        mParameters.TrackData != nullptr ? mParameters.TrackData->RaceType : TrackRaceType::Downhill;
    // The passed parameters are not read on this path: mParameters still holds the race that was
    // set up when the page was first opened.
    if (back)
    {
        mRaceController->SetCameraMode(raceType == TrackRaceType::Free ? CameraMode::StartPosition
                                                                       : CameraMode::TrackSpline);
        BuildTitle();
        mRaceController->EnableLivePlayer(false, nullptr);
        // Racers of the run or replay just left are removed before the ghost is asked for again.
        // The new request also empties mLoadedReplays, so replays from a pasted report give way to
        // the chosen ghost.
        mRaceController->RemoveAllPlayers();
        CorrectSelectionAndLoadGhost();
        ShowSkiSettings();
        co_return co_await MenuPage::Open(back, std::move(parameters));
    }

    // The cast gives null both for a missing record and for one of another type, so one test
    // covers both. A record without a course is refused too, and this happens before any stored
    // state is changed.
    auto* given = dynamic_cast<Parameters*>(parameters.get());
    if (given == nullptr || given->TrackData == nullptr)
    {
        engine::Log::Error("race start page opened without a course");
        co_return ResourceService::LoadingResult("no course");
    }
    // Copied, because the record itself is handed on to the base class at the end while the
    // callbacks need the values later.
    mParameters = *given;
    mLoadedReplays.clear();
    // Raising the number makes replay answers still under way for the previous race fail their
    // comparison, so they cannot put a ghost of the old course on this page.
    ++mReplayRequest;
    StateService& state = StateService::Get();
    GameStateData& game = GameState();
    game.RaceState.TrackData = mParameters.TrackData;
    game.RaceState.ChallengeId = mParameters.ChallengeId;
    game.RaceState.ChallengeFlags = mParameters.ChallengeFlags;
    game.RaceState.RunNr = mParameters.Run;
    // Emptied until this race's own replay arrives. Otherwise the Own choice would offer the run
    // from the course opened before.
    game.RaceState.PlayerReplay = nullptr;
    game.CurrentWeather = mParameters.Weather;

    mRaceController->SetupRace(mParameters.ChallengeId, mParameters.ReplayPlayerId, mParameters.Weather,
                               mParameters.ChallengeFlags, mParameters.Run);
    UpdateExperimentalOptions(raceType);
    // The settings last used on this course and weather.
    state.PlayerState.Settings.SkiSettings.CopyFrom(state.SkiSettingsCache.Get(TrackId(), mParameters.Weather));
    mRaceController->LoadAreaAndTrack(mParameters.AreaId, mParameters.TrackData, mParameters.Weather,
                                      mParameters.ReplayPlayerId, mParameters.ChallengeId,
                                      [this](bool success, std::string message) { OnTrackLoaded(success, message); });
    ShowSkiSettings();
    BuildTitle();
    if (ReplayButton != nullptr)
    {
        ReplayButton->SetInteractable(raceType != TrackRaceType::Free);
    }
    if (mParameters.ReplayPlayerId.empty() && raceType != TrackRaceType::Free)
    {
        const int request = mReplayRequest;
        // The player's own run is fetched first, and its answer, found or not, goes on to request
        // the chosen ghost. The Own choice reads the result from the race state, so asking for the
        // ghost earlier could find nothing there.
        mRaceController->LoadReplay(OwnPlayerId(), TrackId(), mParameters.ChallengeId, mParameters.Weather,
                                    mParameters.Season,
                                    [this, request](std::optional<ReplayData> replay, std::string)
                                    {
                                        if (request == mReplayRequest)
                                        {
                                            OnOwnReplayLoaded(std::move(replay));
                                        }
                                    });
    }
    co_return co_await MenuPage::Open(back, std::move(parameters));
}

// Stores a separate copy of the replay in the race state, where LoadReplay finds it for the Own
// choice. A missing replay is a normal case, for example on a course not yet raced, and the ghost
// request still follows.
void RaceMenuStart::OnOwnReplayLoaded(std::optional<ReplayData> replay)
{
    if (replay.has_value())
    {
        engine::Log::Info("OnPlayerReplayLoaded, setting player replay, time = " +
                          std::to_string(replay->FinishTimeMsec));
        GameState().RaceState.PlayerReplay = std::make_shared<ReplayData>(*replay);
    }
    else
    {
        engine::Log::Info("OnPlayerReplayLoaded, no player replay available");
        GameState().RaceState.PlayerReplay = nullptr;
    }
    if (mParameters.ReplayPlayerId.empty())
    {
        CorrectSelectionAndLoadGhost();
    }
}

// Answers the load begun in Open. On failure the player gets a message and the page goes back; on
// success the camera is set, and a race opened from the scoreboard asks for its replay now that
// the course is there.
void RaceMenuStart::OnTrackLoaded(bool success, const std::string& message)
{
    if (!success)
    {
        engine::Log::Error("could not load track: " + message);
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(
                "Could not load track: " + message + "\nPlease check your internet connection and try again.", false);
        }
        StartTask(AfterTransition(*mMenuManager, [this] { TransitionBack(); }));
        return;
    }
    const TrackRaceType raceType = mRaceController->GetRaceType();
    // Repeated here with the race type the controller reports once the course is loaded.
    UpdateExperimentalOptions(raceType);
    mRaceController->SetCameraMode(raceType == TrackRaceType::Free ? CameraMode::StartPosition
                                                                   : CameraMode::TrackSpline);
    if (mRaceController->GetRacePlayType() == ERacePlayType::ReplayFromScoreboard)
    {
        // Replaces the camera mode set just above, since this kind of visit goes straight on to
        // the replay.
        mRaceController->SetCameraMode(CameraMode::StartPosition);
        const int request = ++mReplayRequest;
        // Asks for the player named in the parameters and leaves the stored ghost choice alone.
        // When the replay arrives, OnReplayLoaded starts watching without a further click.
        mRaceController->LoadReplay(mParameters.ReplayPlayerId, TrackId(), mParameters.ChallengeId, mParameters.Weather,
                                    mParameters.Season,
                                    [this, request](std::optional<ReplayData> replay, std::string answer)
                                    {
                                        if (request == mReplayRequest)
                                        {
                                            OnReplayLoaded(std::move(replay), answer);
                                        }
                                    });
    }
}

// With None and Leader available, Own becomes None, while Leader stays. An empty list means there
// is nothing to check against, so the choice is returned unchanged; front() would be undefined
// there.
EReplaySelection RaceMenuStart::AssertReplaySelection(EReplaySelection selection) const
{
    const std::vector<EReplaySelection> available = mRaceController->GetAvailableReplayTypes();
    if (available.empty() || std::find(available.begin(), available.end(), selection) != available.end())
    {
        return selection;
    }
    return available.front();
}

void RaceMenuStart::CorrectSelectionAndLoadGhost()
{
    ConfigData& config = StateService::Get().ConfigState;
    // The corrected choice is written back to the configuration, so it also replaces the player's
    // earlier choice for later races.
    config.ReplaySelection = AssertReplaySelection(config.ReplaySelection);
    LoadReplay(config.ReplaySelection);
}

// Empties the list and gives the request a new number, then sends it to the source that fits the
// choice. The list stays empty until an answer with the current number arrives.
void RaceMenuStart::LoadReplay(EReplaySelection selection)
{
    mLoadedReplays.clear();
    // Example: Leader is request 7 and the player switches to Own, request 8. When the answer for
    // 7 comes in, it no longer equals the counter and is dropped.
    const int request = ++mReplayRequest;
    auto answer = [this, request](std::optional<ReplayData> replay, std::string message)
    {
        if (request == mReplayRequest)
        {
            OnReplayLoaded(std::move(replay), message);
        }
    };
    const std::int32_t season = CurrentSeason();
    const std::string trackId = TrackId();
    switch (selection)
    {
    case EReplaySelection::None:
        // No controller is involved, so the answer is given on the spot and OnReplayLoaded has run
        // before LoadReplay returns. The same holds for Own below.
        answer(std::nullopt, "");
        break;
    case EReplaySelection::NextBest:
        mRaceController->LoadNextBestReplay(OwnPlayerId(), trackId, mParameters.ChallengeId, mParameters.Weather,
                                            season, answer);
        break;
    case EReplaySelection::Own:
    {
        const std::shared_ptr<ReplayData>& own = GameState().RaceState.PlayerReplay;
        // The replay is copied out, so the page's list can change or be moved from without
        // touching the one in the race state.
        answer(own != nullptr ? std::optional<ReplayData>(*own) : std::nullopt, "");
        break;
    }
    case EReplaySelection::Leader:
        mRaceController->LoadReplayByRank(1, trackId, mParameters.ChallengeId, mParameters.Weather, season, answer);
        break;
    case EReplaySelection::Custom:
        mRaceController->LoadReplay(GameState().ReplayCustomPlayerId, trackId, mParameters.ChallengeId,
                                    mParameters.Weather, season, answer);
        break;
    case EReplaySelection::Trainer:
        mRaceController->LoadReplay(StateService::Get().AppConfig.Get("TrainerId").value_or(""), trackId,
                                    mParameters.ChallengeId, mParameters.Weather, 0, answer);
        break;
    }
}

// The common end of the ghost requests. No replay means drawing the empty panel; a replay is added
// to the list, drawn, and played at once when the race was opened from the scoreboard.
void RaceMenuStart::OnReplayLoaded(std::optional<ReplayData> replay, const std::string&)
{
    if (!replay.has_value())
    {
        if (ReplayPanel != nullptr)
        {
            ReplayPanel->UpdateUi(mLoadedReplays);
        }
        if (StateService::Get().ConfigState.ReplaySelection == EReplaySelection::Custom)
        {
            // The picked player gave no replay, so the pick is forgotten and a later Custom
            // request does not ask for that player again.
            GameState().ReplayCustomPlayerId.clear();
        }
        return;
    }
    mLoadedReplays.push_back(std::move(*replay));
    if (ReplayPanel != nullptr)
    {
        ReplayPanel->UpdateUi(mLoadedReplays);
    }
    if (mRaceController->GetRacePlayType() == ERacePlayType::ReplayFromScoreboard)
    {
        StartTask(WatchLoadedReplays());
    }
}

// Hands the loaded replays to the controller without a live player and moves to the race page.
// Used by the watch button, the scoreboard path and a pasted report, each of which fills
// mLoadedReplays first.
engine::Task<void> RaceMenuStart::WatchLoadedReplays()
{
    mRaceController->EnableLivePlayer(false, nullptr);
    mRaceController->SetReplays(mLoadedReplays);
    // Having no players after SetReplays means that no replay could be used. The page then stays
    // open with a message.
    if (mRaceController->GetPlayerCount() <= 0)
    {
        QueueMessage(VERSION_TOO_OLD);
        co_return;
    }
    // Set after the check, so an attempt that stays on this page does not stop Close from storing
    // the ski settings.
    mWatching = true;
    mRaceController->SetCameraMode(CameraMode::StartPosition);
    engine::Result<void> loaded = co_await mRaceController->LoadPlayerResources();
    // A failed load is logged, and the race page is opened all the same.
    if (!loaded)
    {
        engine::Log::Error("could not load the racers: " + loaded.Error());
    }
    TransitionTo<RaceMenuRace>();
}

// Moves the ghost choice through the available types in a ring. LoadReplay does the loading, so a
// fast series of clicks leaves just the last choice's answer valid.
void RaceMenuStart::CycleSelection(int step)
{
    PlayClick();
    const std::vector<EReplaySelection> available = mRaceController->GetAvailableReplayTypes();
    if (available.empty())
    {
        return;
    }
    ConfigData& config = StateService::Get().ConfigState;
    const auto found = std::find(available.begin(), available.end(), config.ReplaySelection);
    // Used as it is when the stored choice is not available for this race: either direction then
    // starts at the first type.
    std::size_t next = 0;
    if (found != available.end())
    {
        const auto n = static_cast<std::ptrdiff_t>(available.size());
        const std::ptrdiff_t at = found - available.begin();
        // In C++ the remainder of a negative number is negative, so n is added before the second
        // remainder. With 4 types, stepping back from 0 gives -1, then 3; stepping on from 3 gives
        // 4, then 0. The values are signed because -1 would wrap in an unsigned type.
        next = static_cast<std::size_t>(((at + step) % n + n) % n);
    }
    config.ReplaySelection = available[next];
    mLoadedReplays.clear();
    LoadReplay(config.ReplaySelection);
    if (ReplayPanel != nullptr)
    {
        // Shows the new choice's name straight away, with empty ghost fields if the answer is
        // still on its way.
        ReplayPanel->UpdateUi(mLoadedReplays);
    }
}

void RaceMenuStart::OnReplaySelectorPrevClick()
{
    if (IsOpen())
    {
        CycleSelection(-1);
    }
}

void RaceMenuStart::OnReplaySelectorNextClick()
{
    if (IsOpen())
    {
        CycleSelection(1);
    }
}

void RaceMenuStart::OnReplayFromRankingButtonClick()
{
    if (IsOpen())
    {
        PlayClick();
        StartTask(PickGhostFromRanking());
    }
}

// Opens the ranking as a picker for this course, challenge and weather, and suspends until it
// closes. TrackData is used unchecked, which relies on Open having refused a race without a
// course.
engine::Task<void> RaceMenuStart::PickGhostFromRanking()
{
    ScoreboardParameters board;
    board.TrackId = TrackId();
    board.ChallengeId = mParameters.ChallengeId;
    board.TrackName = mParameters.TrackData->TrackName;
    board.ChallengeName = TranslationDB::Get("Select a Ghost");
    board.PlayerCentric = false;
    board.Weather = mParameters.Weather;
    board.ButtonStyle = EScoreboardButtonStyle::WholeEntry;
    board.AllowSeasonSwitch = false;
    std::shared_ptr<Popup::IResult> result =
        co_await DisplayPopupModal(typeid(ScoreboardPopup), std::make_shared<ScoreboardPopup::Parameters>(board));
    const auto* chosen = dynamic_cast<const ScoreboardPopup::Result*>(result.get());
    // Null when the popup closed without a pick. The ghost loaded before then stays as it is.
    if (chosen == nullptr)
    {
        co_return;
    }
    // Must be stored before LoadReplay, which reads the player for the Custom choice from here.
    GameState().ReplayCustomPlayerId = chosen->ReplayPlayerId;
    mLoadedReplays.clear();
    LoadReplay(StateService::Get().ConfigState.ReplaySelection);
}

void RaceMenuStart::OnWatchReplayButtonClick()
{
    if (!IsOpen() || mLoadedReplays.empty())
    {
        return;
    }
    PlayClick();
    StartTask(WatchLoadedReplays());
}

void RaceMenuStart::OnReplayButtonClick()
{
    if (!IsOpen() || ReplayPanel == nullptr)
    {
        return;
    }
    PlayClick();
    // The two panels exclude each other: this handler hides the ski settings, and
    // OnSkiSettingsClick hides this panel.
    ReplayPanel->SetVisible(!ReplayPanel->Visible());
    if (SkiSettingsPanel != nullptr)
    {
        SkiSettingsPanel->SetActive(false);
    }
    ReplayPanel->UpdateUi(mLoadedReplays);
}

namespace
{
/// Parts before the first replay: area id, three the report does not use here, weather and course.
constexpr std::size_t REPORT_FIRST_REPLAY = 6;
/// The header and at least one replay.
constexpr std::size_t REPORT_MIN_PARTS = 9;

// Keeps empty parts, because the reader finds fields by position: "a;;b" gives "a", "" and "b". An
// empty text gives one empty part, and a ";" at the end adds an empty last part.
std::vector<std::string> SplitReport(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(';', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            return parts;
        }
        start = end + 1;
    }
}
} // namespace

// Checks length, weather and course in that order and stops at the first mismatch, leaving Replays
// empty. It touches no page state, so the caller decides what to do with the result.
RaceMenuStart::RaceReport RaceMenuStart::ReadRaceReport(const std::string& text, const std::string& trackName,
                                                        WeatherType weather)
{
    RaceReport report;
    const std::vector<std::string> parts = SplitReport(text);
    // Six header parts and one triple make 9. The check also makes the fixed positions 4 and 5
    // below valid.
    if (parts.size() < REPORT_MIN_PARTS)
    {
        report.Error = "Not enough parts in data";
        return report;
    }
    const std::string weatherName = racetext::WeatherName(weather);
    if (parts[4] != weatherName)
    {
        report.Error = "Wrong weather, should be " + weatherName;
        return report;
    }
    if (parts[5] != trackName)
    {
        report.Error = "Wrong track, should be " + trackName;
        return report;
    }
    std::string players;
    // Takes whole triples only. With 12 parts it reads at 6 and 9; with 11 parts it reads at 6 and
    // stops at 9, as 9 + 2 is not below 11, so the incomplete rest is ignored.
    for (std::size_t i = REPORT_FIRST_REPLAY; i + 2 < parts.size(); i += 3)
    {
        ReplayData replay;
        replay.PlayerName = parts[i];
        const std::optional<std::int32_t> time = racetext::ParseInt(parts[i + 1]);
        if (!time.has_value())
        {
            engine::Log::Error("race report: no finish time for " + parts[i] + ", replay skipped");
            // One unreadable time costs just that replay. Replays can therefore end up empty while
            // Error is empty too, which is why the caller checks both.
            continue;
        }
        replay.FinishTimeMsec = *time;
        // The report carries the replay text with its "+" turned into spaces.
        replay.InputStreamData = parts[i + 2];
        std::replace(replay.InputStreamData.begin(), replay.InputStreamData.end(), ' ', '+');
        replay.Weather = weather;
        // Has to stand before the push below, which moves the replay and its name away.
        players += "Player: " + replay.PlayerName + ", Time: " + parts[i + 1] + "\n";
        report.Replays.push_back(std::move(replay));
    }
    report.Summary = "Area " + parts[0] + ", Track " + parts[5] + ", Weather " + parts[4] + "\n " +
                     std::to_string(report.Replays.size()) + " Replays \n" + players;
    return report;
}

void RaceMenuStart::OnDevInputReplayClick()
{
    // The button is hidden outside development builds, and the handler checks the build again for
    // itself.
    if (!IsOpen() || !engine::Platform::Get().IsDevelopmentBuild())
    {
        return;
    }
    PlayClick();
    StartTask(WatchPastedReport());
}

// Goes from pasted text to summary to watching, with a popup at the first two steps. The page may
// close while a popup is awaited, so IsOpen is asked again after the waits.
engine::Task<void> RaceMenuStart::WatchPastedReport()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DevTextInputPopup));
    const auto* pasted = dynamic_cast<const DevTextInputPopup::Result*>(result.get());
    if (pasted == nullptr || pasted->Data.empty() || !IsOpen())
    {
        co_return;
    }
    const std::string trackName = mParameters.TrackData != nullptr ? mParameters.TrackData->TrackName : "";
    RaceReport report = ReadRaceReport(pasted->Data, trackName, mParameters.Weather);
    if (!report.Error.empty())
    {
        // The report does not fit the loaded race: the reason is shown and the ghost loaded before
        // stays.
        QueueMessage(report.Error);
        co_return;
    }
    auto summary = std::make_shared<DialogPopup::Parameters>(report.Summary, "Ok", nullptr);
    co_await DisplayPopupModal(typeid(DialogPopup), summary);
    // The summary finishes closing before the page changes: a popup still closing when the menu switches pages
    // would stay on the popup stack and take the race page's input focus.
    const MenuManager* manager = mMenuManager;
    std::function<bool()> closed = [manager] { return !manager->IsPopupOpen(typeid(DialogPopup)); };
    co_await engine::WaitUntil(closed);
    if (!IsOpen() || report.Replays.empty())
    {
        co_return;
    }
    // Replaces the chosen ghost by all replays of the report, which WatchLoadedReplays then hands
    // over together.
    mLoadedReplays = std::move(report.Replays);
    co_await WatchLoadedReplays();
}

// The counterpart of OnReplayButtonClick: toggles its own panel and hides the ghost panel in
// either case.
void RaceMenuStart::OnSkiSettingsClick()
{
    if (!IsOpen() || SkiSettingsPanel == nullptr)
    {
        return;
    }
    PlayClick();
    SkiSettingsPanel->SetActive(!SkiSettingsPanel->IsActive());
    if (ReplayPanel != nullptr)
    {
        ReplayPanel->SetVisible(false);
    }
}

namespace
{
// Rounds to the nearest whole number, where a plain cast would cut off the fraction: 33.9 becomes
// 34 and not 33. Halves go away from zero, so 33.5 is 34 as well.
int Rounded(float value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

// Like the other two slider handlers, writes into the live settings and then redraws the whole
// panel. The redraw does not notify the sliders, so it does not lead back here.
void RaceMenuStart::OnAgilityValueChange(float value)
{
    StateService::Get().PlayerState.Settings.SkiSettings.SetTurningInt(Rounded(value));
    ShowSkiSettings();
}

void RaceMenuStart::OnEdgesValueChanged(float value)
{
    StateService::Get().PlayerState.Settings.SkiSettings.SetEdgesInt(Rounded(value));
    ShowSkiSettings();
}

void RaceMenuStart::OnGlideValueChanged(float value)
{
    StateService::Get().PlayerState.Settings.SkiSettings.SetGlideInt(Rounded(value));
    ShowSkiSettings();
}

// Steps from the stored whole number and not from the slider, so a click changes the value the
// player sees. The reference s points at the live settings; nothing has to be written back.
void RaceMenuStart::OnAgilityChangeButton(int dir)
{
    SkiSettings& s = StateService::Get().PlayerState.Settings.SkiSettings;
    s.SetTurningInt(s.TurningInt() + dir);
    ShowSkiSettings();
}

void RaceMenuStart::OnEdgesChangeButton(int dir)
{
    SkiSettings& s = StateService::Get().PlayerState.Settings.SkiSettings;
    s.SetEdgesInt(s.EdgesInt() + dir);
    ShowSkiSettings();
}

void RaceMenuStart::OnGlideChangeButton(int dir)
{
    SkiSettings& s = StateService::Get().PlayerState.Settings.SkiSettings;
    s.SetGlideInt(s.GlideInt() + dir);
    ShowSkiSettings();
}

void RaceMenuStart::OnExperimentalToggle(bool on)
{
    // Changes that come while the page is not open leave the stored option alone.
    if (IsOpen())
    {
        StateService::Get().ConfigState.ExperimentalPhysics = on;
    }
}

// Remembers the live settings under course and weather, the same key Open reads. A change made for
// one weather does not alter what is remembered for another.
void RaceMenuStart::StoreSkiSettings()
{
    StateService& state = StateService::Get();
    state.SkiSettingsCache.Set(TrackId(), mParameters.Weather, state.PlayerState.Settings.SkiSettings);
}

void RaceMenuStart::OnStartRaceClick()
{
    // Start is refused while something is still loading, so a live run is not begun on a course
    // that is not there yet.
    if (!IsOpen() || StateService::Get().LoadingState->IsLoading())
    {
        return;
    }
    PlayClick();
    StartTask(StartLiveRun());
}

// Prepares the live racer and the loaded ghosts, if there are any, and moves to the pre-race page.
// An empty replay list is fine and means racing alone.
engine::Task<void> RaceMenuStart::StartLiveRun()
{
    mRaceController->SetCameraMode(CameraMode::StartPosition);
    // Game time stands still while the racers load. It has to be set back before leaving, or the
    // next page would start frozen.
    engine::Time::Current().SetTimeScale(0.0f);
    StoreSkiSettings();
    // The racer gets its own settings object, built from the live settings at this moment.
    mRaceController->EnableLivePlayer(true,
                                      std::make_shared<TrackPlayerSettings>(StateService::Get().PlayerState.Settings));
    mRaceController->SetReplays(mLoadedReplays);
    engine::Result<void> loaded = co_await mRaceController->LoadPlayerResources();
    if (!loaded)
    {
        engine::Log::Error("could not load the racers: " + loaded.Error());
    }
    // A failed load above is logged without returning, so both outcomes reach this line and time
    // runs again.
    engine::Time::Current().SetTimeScale(1.0f);
    TransitionTo<RaceMenuPreRace>();
}

// Takes the racers away, unloads the area and goes back once the unloading has answered. Ignored
// while the game is loading.
void RaceMenuStart::OnBackClick()
{
    if (!IsOpen() || GameState().IsLoading || mRaceController == nullptr)
    {
        return;
    }
    PlayClick();
    mRaceController->RemoveAllPlayers();
    // The answer depends on whether the "Tracks" page is in the menu history, and tells UnloadArea
    // whether to keep the core loaded.
    const bool keepCore = racetext::IsPageNamedInHistory(*mMenuManager, "Tracks");
    AnalyticsService::Get().Track_Leave();
    mRaceController->UnloadArea(keepCore,
                                [this](bool success, std::string message)
                                {
                                    if (!success)
                                    {
                                        engine::Log::Error("error on unloading area: " + message);
                                    }
                                    // Runs after success and failure alike: an unloading error is
                                    // logged but does not hold the player on this page.
                                    StartTask(AfterTransition(*mMenuManager, [this] { TransitionBack(); }));
                                });
}

engine::Task<void> RaceMenuStart::Close()
{
    // Settings are not stored when leaving to watch a replay, nor without a course, where the key
    // would have an empty id. On the way to a live run they are stored a second time with the same
    // key.
    if (!mWatching && mParameters.TrackData != nullptr)
    {
        StoreSkiSettings();
    }
    co_await MenuPage::Close();
}

engine::Task<void> RaceMenuStart::OnClose()
{
    co_await MenuPage::OnClose();
    // A second safeguard for the pause in StartLiveRun: if the page closes while the racers are
    // still loading, time does not stay stopped.
    engine::Time::Current().SetTimeScale(1.0f);
}

// Covers the widget and panel pointers. The race controller is left out because Open fetches it
// again.
void RaceMenuStart::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TitleText);
    context.Remap(StartButton);
    context.Remap(StartButtonText);
    context.Remap(ReplayButton);
    context.Remap(SkiSettingsButton);
    context.Remap(BackButton);
    context.Remap(ReplayPanel);
    context.Remap(SkiSettingsPanel);
    context.Remap(DevInputReplayButton);
}

} // namespace korveld
