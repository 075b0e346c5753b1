#pragma once

#include "game/core/IMenuHost.h"
#include "game/core/MenuPage.h"
#include "game/model/ReplayData.h"

#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Slider;
class Text;
class Toggle;
} // namespace engine

class IRaceScreenController;
class SkiSettings;

/// The ghost panel of the race start page: the current ghost choice, the loaded ghost and its controls.
class ReplayPanelElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ReplayPanelElement)
    std::string TypeName() const override { return "ReplayPanelElement"; }

    engine::Text* ReplayTypeText = nullptr;
    engine::Text* TextReplayPanelName = nullptr;
    engine::Text* TextReplayPanelTime = nullptr;
    engine::Text* TextSkiSettings = nullptr;
    engine::Button* ButtonReplayPanelWatch = nullptr;
    engine::Button* ButtonPrev = nullptr;
    engine::Button* ButtonNext = nullptr;
    engine::Button* SelectFromRankingButton = nullptr;
    engine::Toggle* ToggleHideGhost = nullptr;

    bool Visible() const;
    /// Showing first sets the hide-ghost toggle from the settings (not taken as a change).
    void SetVisible(bool visible);
    /// Shows the choice and the first replay (name, time, ski settings), or no ghost.
    void UpdateUi(const std::vector<ReplayData>& replays);
    /// The translated name of the current choice; empty for an unknown value.
    static std::string GetReplaySelectionText(EReplaySelection selection);
    void OnHideGhostToggleChange(bool on);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// The ski settings panel: turning, edges and glide sharing 100 points.
class SkiSettingsPanelElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SkiSettingsPanelElement)
    std::string TypeName() const override { return "SkiSettingsPanelElement"; }

    engine::Slider* SliderAgility = nullptr;
    engine::Slider* SliderEdges = nullptr;
    engine::Slider* SliderGlide = nullptr;
    engine::Text* TextAgility = nullptr;
    engine::Text* TextEdges = nullptr;
    engine::Text* TextGlide = nullptr;
    engine::Text* TextTotal = nullptr;
    engine::Toggle* ToggleExperimental = nullptr;
    engine::GameObject* ExperimentalOptions = nullptr;
    /// Step buttons: minus and plus for each setting.
    engine::Button* AgilityMinus = nullptr;
    engine::Button* AgilityPlus = nullptr;
    engine::Button* EdgesMinus = nullptr;
    engine::Button* EdgesPlus = nullptr;
    engine::Button* GlideMinus = nullptr;
    engine::Button* GlidePlus = nullptr;

    /// Sliders (without firing their events) and texts from the settings.
    void UpdateValues(const SkiSettings& settings);
    void UpdateTexts(const SkiSettings& settings);
    void SetActive(bool active);
    bool IsActive() const;
    void EnableExperimental(bool enable);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// The first page of every race: loads area and course, the player's own replay and the chosen ghost, offers
/// the ghost and ski settings panels, and starts a live run (to the power start page) or a replay.
class RaceMenuStart : public MenuPage
{
public:
    KV_COMPONENT_CLONE(RaceMenuStart)
    std::string TypeName() const override { return "RaceMenuStart"; }

    /// The page's opening record.
    struct Parameters : IParameters, RaceMenuStartParameters
    {
        Parameters() = default;
        explicit Parameters(RaceMenuStartParameters values) : RaceMenuStartParameters(std::move(values)) {}
    };

    engine::Text* TitleText = nullptr;
    engine::Button* StartButton = nullptr;
    engine::Text* StartButtonText = nullptr;
    engine::Button* ReplayButton = nullptr;
    engine::Button* SkiSettingsButton = nullptr;
    engine::Button* BackButton = nullptr;
    ReplayPanelElement* ReplayPanel = nullptr;
    SkiSettingsPanelElement* SkiSettingsPanel = nullptr;
    /// Pastes a race report and watches its replays; shown in development builds only.
    engine::Button* DevInputReplayButton = nullptr;

    /// A race report as pasted: ";"-separated, part 0 the area id, part 4 the weather's name, part 5 the course's
    /// name, then triples of player name, finish time (milliseconds) and replay text (with its "+" turned into
    /// spaces on the way).
    struct RaceReport
    {
        /// Empty when the report fits the loaded race.
        std::string Error;
        /// The text shown before watching.
        std::string Summary;
        std::vector<ReplayData> Replays;
    };
    /// Reads a report and checks it against the loaded course and weather.
    static RaceReport ReadRaceReport(const std::string& text, const std::string& trackName, WeatherType weather);

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> Close() override;
    engine::Task<void> OnClose() override;
    void OnBackClick() override;

    // ---- Handlers ----
    void OnStartRaceClick();
    void OnReplaySelectorPrevClick();
    void OnReplaySelectorNextClick();
    void OnReplayFromRankingButtonClick();
    void OnWatchReplayButtonClick();
    void OnReplayButtonClick();
    void OnDevInputReplayClick();
    void OnSkiSettingsClick();
    void OnAgilityValueChange(float value);
    void OnEdgesValueChanged(float value);
    void OnGlideValueChanged(float value);
    void OnAgilityChangeButton(int dir);
    void OnEdgesChangeButton(int dir);
    void OnGlideChangeButton(int dir);
    void OnExperimentalToggle(bool on);

    /// The selection when the race allows it, else the first allowed one.
    EReplaySelection AssertReplaySelection(EReplaySelection selection) const;
    /// Requests the ghost of a choice; the answer goes to OnReplayLoaded.
    void LoadReplay(EReplaySelection selection);
    void OnReplayLoaded(std::optional<ReplayData> replay, const std::string& message);

    const std::vector<ReplayData>& LoadedReplays() const { return mLoadedReplays; }
    const Parameters& CurrentParameters() const { return mParameters; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void BuildTitle();
    void ShowSkiSettings();
    void UpdateExperimentalOptions(TrackRaceType raceType);
    void UpdateStartButton();
    void CorrectSelectionAndLoadGhost();
    void OnTrackLoaded(bool success, const std::string& message);
    void OnOwnReplayLoaded(std::optional<ReplayData> replay);
    void CycleSelection(int step);
    engine::Task<void> StartLiveRun();
    engine::Task<void> WatchLoadedReplays();
    engine::Task<void> PickGhostFromRanking();
    engine::Task<void> WatchPastedReport();
    void StoreSkiSettings();
    std::string TrackId() const;

    IRaceScreenController* mRaceController = nullptr;
    Parameters mParameters;
    std::vector<ReplayData> mLoadedReplays;
    /// Counts requests so an answer to an older one (after a change of choice) is dropped.
    int mReplayRequest = 0;
    bool mWatching = false;
};

} // namespace korveld
