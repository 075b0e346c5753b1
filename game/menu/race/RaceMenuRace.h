#pragma once

#include "game/core/MenuPage.h"
#include "game/menu/race/IRaceScreenController.h"
#include "game/menu/race/RaceTexts.h"

#include <functional>
#include <memory>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
} // namespace engine

class ConfigData;
class FrameTimerDisplay;
class KeyboardSteeringV2;
class RaceInputElement;
class RaceInputMotion;
class RaceInputTouch;
class RaceInputTouchClassic;

/// One row of the split-time list: the checkpoint number and the difference to the opponent.
class SplittimeElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SplittimeElement)
    std::string TypeName() const override { return "SplittimeElement"; }

    engine::Text* NumberText = nullptr;
    engine::Text* SignText = nullptr;
    engine::Text* TimeDifferenceTextA = nullptr;
    engine::Text* TimeDifferenceTextB = nullptr;
    engine::Image* IndicatorImage = nullptr;

    /// The number (from 1), no sign, "0" and "00", green.
    void Init(int nr);
    /// A difference in seconds: behind is "+" and red, ahead or level green.
    void UpdateValues(float timeDifference);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// One racer of the replay viewer's list: a click focuses that racer.
class RacePlayerElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RacePlayerElement)
    std::string TypeName() const override { return "RacePlayerElement"; }

    engine::Text* NameText = nullptr;
    engine::Button* RowButton = nullptr;

    void Setup(int index, const std::string& playerName, std::function<void(int)> clickCallback);
    void OnClick();
    int Index() const { return mIndex; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = -1;
    std::function<void(int)> mCallback;
};

/// The page shown while a race runs: a live run fed from the on-screen controls, the keyboard or a gamepad, or
/// replays with the viewer's controls. It starts the race, shows the clock, speed, progress, checkpoints, split times
/// and pop-ups, and turns the race's end into the finish page, a restart or a return to the race start page.
class RaceMenuRace : public MenuPage
{
public:
    KV_COMPONENT_CLONE(RaceMenuRace)
    std::string TypeName() const override { return "RaceMenuRace"; }

    struct Parameters : IParameters
    {
        explicit Parameters(float livePlayerStartFactor) : LivePlayerStartFactor(livePlayerStartFactor) {}
        float LivePlayerStartFactor = 0.0f;
    };

    /// Seconds a split-time or jump pop-up stays before it fades.
    static constexpr float POPUP_SECONDS = 5.0f;
    /// Race time (seconds) before which the player's input is not passed on: the start push runs alone.
    static constexpr float INPUT_DELAY = 0.5f;

    engine::GameObject* UiRootObj = nullptr;
    engine::Button* ButtonCrash = nullptr;
    engine::Button* ButtonFlagMiss = nullptr;
    engine::Button* ButtonRestart = nullptr;
    engine::Button* ButtonQuit = nullptr;
    engine::Button* ButtonHideUi = nullptr;
    engine::Button* ButtonSwitchCamera = nullptr;
    engine::RectTransform* PlayerListRoot = nullptr;
    RacePlayerElement* PlayerRowTemplate = nullptr;
    engine::GameObject* OffPiste = nullptr;
    engine::Text* TimeDisplay = nullptr;
    engine::Text* TextSpeed = nullptr;
    engine::Image* FocusedProgress = nullptr;
    engine::Image* OtherProgress = nullptr;
    engine::RectTransform* CheckpointRoot = nullptr;
    engine::Image* CheckpointMarkerTemplate = nullptr;
    engine::RectTransform* SplittimeListRoot = nullptr;
    SplittimeElement* SplittimeRowTemplate = nullptr;
    engine::GameObject* SplittimePopup = nullptr;
    engine::Text* SplittimeDisplay = nullptr;
    engine::GameObject* JumpdistPopup = nullptr;
    engine::Text* TextJumpdist = nullptr;
    /// The on-screen control sets; a live run shows the one the settings choose (none for keyboard and gamepad).
    RaceInputMotion* InputMotion = nullptr;
    RaceInputTouch* InputTouch = nullptr;
    RaceInputTouchClassic* InputTouchClassic = nullptr;
    /// Testers' debug displays (setting "DebugDisplay"): the panel of replays with the focused racer's recorded
    /// input and the live racer's state, and the frame-time overlay under `DebugInfoRoot`.
    engine::GameObject* DebugPanelObj = nullptr;
    engine::Slider* DebugSliderSteering = nullptr;
    engine::Slider* DebugSliderPose = nullptr;
    engine::GameObject* DebugTextPressJump = nullptr;
    engine::Text* DebugTextStatus = nullptr;
    engine::GameObject* DebugInfoRoot = nullptr;
    FrameTimerDisplay* FrameTimerOverlay = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> Close() override;
    engine::Task<void> OnClose() override;
    void OnBackClick() override;

    void OnRestartClick();
    void OnResetFromCrashClick();
    void OnFlagMissResetClick();
    void OnHideUiClick();
    void OnCameraChange();
    void OnPlayerSelectionClick(int index);
    /// Time scale 0 and audio muted, or back to 1 and the audio as the settings want it.
    void Pause(bool pause);

    // ---- Race callbacks ----
    void OnRaceFinished(RaceEndReason reason, std::int32_t raceTimeMsec);
    void SplitTimeCallback(bool focused, float raceTime);
    void SplitTimeUpdateCallback(int nr, float timeDifference);
    void OnCrash();
    void JumpCallback(float distance);
    void OnFlagMissed();

    // ---- Displays ----
    void SetupCheckpoints();
    void UpdateCheckpoints();
    void SetupSplittimes();
    void UpdateSplitTimeList();
    /// The per-frame read-outs: clock, speed, off-piste, progress (allocation-free).
    void UpdateDisplays();

    bool IsUpperRestartEnabled() const;
    /// The control set for these settings: tilt for `Accelerometer`, the continuous or classic touch set for
    /// `TouchKeys`; none for the keyboard and gamepads.
    RaceInputElement* InputElementFor(const ConfigData& config) const;
    const std::vector<SplittimeElement*>& SplittimeElements() const { return mSplittimeElements; }
    const std::vector<engine::Image*>& CheckpointMarkers() const { return mCheckpointMarkers; }
    const std::vector<RacePlayerElement*>& PlayerRows() const { return mPlayerRows; }
    float SplittimeFadeTimer() const { return mSplittimeFadeTimer; }
    float JumpdistFadeTimer() const { return mJumpdistFadeTimer; }
    float StartFactor() const { return mStartFactor; }
    /// The last inputs passed to the controller (steering, pose, jump) and whether any were this frame.
    struct PassedInput
    {
        float Steering = 0.0f;
        float Pose = 0.0f;
        bool Jump = false;
        bool Passed = false;
    };
    const PassedInput& LastInput() const { return mLastInput; }
    /// Wall-clock seconds the time on track is counted from (tests set it).
    std::function<double()> WallClock;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    void LeaveRace(RaceEndReason reason, std::int32_t raceTimeMsec);
    void LeaveReplay();
    void FeedInputs();
    void SetupInputElements(bool live);
    void HandleReplayKeys();
    /// Development builds: L switches the free camera; while it is on, the movement keys fly it.
    void HandleDebugKeys();
    void UpdateDebugPanel();
    void SetupDebugDisplays(bool live);
    void UpdatePopupTimers();
    void HidePopups();
    void ResetFromButton();
    void Restart();
    engine::Task<void> AskQuit();
    void ConfirmQuit(int option);
    engine::Task<void> ShowTimeout();
    void SetupPlayerList();
    double Now() const;

    IRaceScreenController* mRaceController = nullptr;
    // Shared pointers keep the page copyable (the scene copies components through their copy constructor).
    std::shared_ptr<KeyboardSteeringV2> mKeyboardSteering;
    /// Unscaled seconds since start-up when the keyboard steering was made: its filter is fed times from then on,
    /// which keep their precision however long the game has run.
    double mKeyboardSteeringStart = 0.0;
    float mStartFactor = 0.0f;
    double mRaceStartTime = 0.0;
    bool mUiIsHidden = false;
    bool mFreeMode = false;
    bool mOffPisteShown = false;
    float mSplittimeFadeTimer = 0.0f;
    float mJumpdistFadeTimer = 0.0f;
    std::vector<engine::Image*> mCheckpointMarkers;
    std::vector<SplittimeElement*> mSplittimeElements;
    std::vector<RacePlayerElement*> mPlayerRows;
    std::vector<ECheckpointLeader> mLeaders;
    PassedInput mLastInput;
    std::shared_ptr<const racetext::IntTextCache> mIntToStringD3;
};

} // namespace korveld
