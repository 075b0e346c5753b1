/*
 * Runs the page shown while a race or a replay is going on. Open resets the widgets, sets the page
 * up for a live racer or for a spectator, puts the racers at the start and begins the race only
 * once the base page has opened. From then on two streams drive it: Update polls the race
 * controller each frame for clock, speed and progress and sends player input back, while the race
 * callbacks report splits, jumps, crashes and the finish. Leaving goes through LeaveRace, Restart
 * or ConfirmQuit, which pick the next page. Pausing acts on the global time scale, so Close
 * switches it back.
 */
#include "game/menu/race/RaceMenuRace.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AudioService.h"
#include "game/core/DialogPopup.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceInputElement.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuFinish.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/RacePageFlow.h"
#include "game/model/GameStateData.h"
#include "game/race/KeyboardSteeringV2.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace korveld
{

namespace
{
using engine::Input;
using engine::KeyCode;

using raceinput::SetShown;

// Lets callers pass widgets that may not be assigned: null is ignored. The inner call goes to the
// game object overload brought in by the using declaration above.
void SetShown(engine::Component* component, bool shown)
{
    if (component != nullptr)
    {
        SetShown(component->GetGameObject(), shown);
    }
}

// A missing widget counts as hidden, so a page without reset buttons leaves the jump key to
// jumping in FeedInputs.
bool IsShown(const engine::Component* component)
{
    return component != nullptr && component->GetGameObject()->IsActiveSelf();
}

/// Replaces a text only when it differs (the strings here are short enough to stay in place).
void UpdateText(engine::Text* text, const std::string& value)
{
    if (text != nullptr && text->GetText() != value)
    {
        text->SetText(value);
    }
}

// The settings store key codes as plain integers; the value is taken as it stands.
KeyCode Key(std::int32_t code)
{
    return static_cast<KeyCode>(code);
}

// Shared meaning on this page: green when the focused racer leads or is not behind, red when the
// other leads or the racer is behind, gray for a checkpoint without a leader.
const engine::Color GREEN = engine::Color::Green();
const engine::Color RED = engine::Color::Red();
const engine::Color GRAY = engine::Color::Gray();
} // namespace

// ---- SplittimeElement ----

namespace
{
// Built on the first call and then shared by the split rows, so refreshing a time difference does
// not build its number text anew.
const racetext::IntTextCache& WholeStringCache()
{
    static const racetext::IntTextCache cache(0, 300, 1);
    return cache;
}
const racetext::IntTextCache& CommaStringCache()
{
    static const racetext::IntTextCache cache(0, 99, 2);
    return cache;
}
} // namespace

// Puts the row into a neutral state, "0" and "00" on green, under its list number. The number
// counts from 1; UpdateSplitTimeList passes the index plus one and fills in the real difference
// right after.
void SplittimeElement::Init(int nr)
{
    UpdateText(NumberText, std::to_string(nr));
    UpdateText(SignText, "");
    UpdateText(TimeDifferenceTextA, "0");
    UpdateText(TimeDifferenceTextB, "00");
    if (IndicatorImage != nullptr)
    {
        IndicatorImage->SetColor(GREEN);
    }
}

// Also called on its own for a row that already exists, when SplitTimeUpdateCallback reports a
// changed difference. Texts are written only if they differ from what is shown.
void SplittimeElement::UpdateValues(float timeDifference)
{
    const racetext::SplitRowParts parts = racetext::SplitRow(timeDifference);
    if (SignText != nullptr && SignText->GetText() != parts.Sign)
    {
        SignText->SetText(parts.Sign);
    }
    UpdateText(TimeDifferenceTextA, WholeStringCache().Get(parts.Whole));
    UpdateText(TimeDifferenceTextB, CommaStringCache().Get(parts.Hundredths));
    if (IndicatorImage != nullptr)
    {
        IndicatorImage->SetColor(parts.Behind ? RED : GREEN);
    }
}

// Rows are cloned from a template, so each reference goes through the clone context to address the
// widgets of the clone. A new reference field needs a line here as well.
void SplittimeElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(NumberText);
    context.Remap(SignText);
    context.Remap(TimeDifferenceTextA);
    context.Remap(TimeDifferenceTextB);
    context.Remap(IndicatorImage);
}

// ---- RacePlayerElement ----

void RacePlayerElement::Setup(int index, const std::string& playerName, std::function<void(int)> clickCallback)
{
    // The index is stored only to be handed back on a click; it is the position in the replay name
    // list, which OnPlayerSelectionClick passes on to the controller.
    mIndex = index;
    mCallback = std::move(clickCallback);
    if (NameText != nullptr)
    {
        NameText->SetText(playerName);
    }
    if (RowButton != nullptr)
    {
        // Clearing first means a second Setup on the same row does not make one click report
        // twice.
        RowButton->OnClick().RemoveAllListeners();
        RowButton->OnClick().AddListener([this] { OnClick(); });
    }
}

void RacePlayerElement::OnClick()
{
    // Calling an empty std::function throws, so a row without a callback ignores the click.
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void RacePlayerElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(NameText);
    context.Remap(RowButton);
}

// ---- RaceMenuRace ----

void RaceMenuRace::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    // UpdateDisplays and JumpCallback use this cache without a null check, so Setup has to run
    // before either of them.
    mIntToStringD3 = std::make_shared<const racetext::IntTextCache>(0, 200, 1);
    // Buttons that are not assigned are skipped, so a layout may leave some out.
    auto bind = [](engine::Button* button, std::function<void()> action)
    {
        if (button != nullptr)
        {
            button->OnClick().AddListener(std::move(action));
        }
    };
    bind(ButtonCrash, [this] { OnResetFromCrashClick(); });
    bind(ButtonFlagMiss, [this] { OnFlagMissResetClick(); });
    bind(ButtonRestart, [this] { OnRestartClick(); });
    bind(ButtonQuit, [this] { OnBackClick(); });
    bind(ButtonHideUi, [this] { OnHideUiClick(); });
    bind(ButtonSwitchCamera, [this] { OnCameraChange(); });
    // The split list keeps a few rows ready, so a split does not grow the list's storage during the race.
    mSplittimeElements.reserve(64);
    mCheckpointMarkers.reserve(64);
    mLeaders.reserve(64);
}

// Gives seconds as a double, from the replaceable WallClock if one is set. Only differences of two
// readings are used: Open stores the first and Close takes the second.
double RaceMenuRace::Now() const
{
    if (WallClock)
    {
        return WallClock();
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// False only when a touch or tilt control is chosen and LowerRestartButton is on. With keyboard or
// gamepad the upper button stays, whatever that setting says. The chosen control set gets its own
// restart callback in SetupInputElements.
bool RaceMenuRace::IsUpperRestartEnabled() const
{
    const ConfigData& config = StateService::Get().ConfigState;
    const bool touch = config.InputType == ConfigData::EInputType::Accelerometer ||
                       config.InputType == ConfigData::EInputType::TouchKeys;
    return !(config.LowerRestartButton && touch);
}

// The order matters: reset the widgets, set up for live or replay, place the racers at the start,
// wait for the base page, and only then start the race with its callbacks.
engine::Task<ResourceService::LoadingResult> RaceMenuRace::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    mRaceController = RaceScreens::Controller();
    const auto* given = dynamic_cast<const Parameters*>(parameters.get());
    // The factor is copied out now because the parameters are moved into the base Open further
    // down. Absent parameters, or parameters of another type, give 0.
    mStartFactor = given != nullptr ? given->LivePlayerStartFactor : 0.0f;
    const ConfigData& config = StateService::Get().ConfigState;
    mUiIsHidden = false;
    mFreeMode = false;
    SetShown(UiRootObj, true);
    SetShown(ButtonCrash, false);
    SetShown(ButtonFlagMiss, false);
    SetShown(OffPiste, false);
    mOffPisteShown = false;
    if (FocusedProgress != nullptr)
    {
        FocusedProgress->SetFillAmount(0.0f);
    }
    if (OtherProgress != nullptr)
    {
        OtherProgress->SetFillAmount(0.0f);
    }
    // Close subtracts this reading to get the time spent on the page.
    mRaceStartTime = Now();
    mLastInput = {};
    // Hides the three control sets first, so one chosen under an earlier setting does not stay
    // visible next to the new one.
    SetupInputElements(false);
    // Everything above works without a controller; everything below needs one. The base page is
    // not opened in this case.
    if (mRaceController == nullptr)
    {
        co_return ResourceService::LoadingResult("no race controller");
    }
    if (mRaceController->HasLivePlayer())
    {
        AnalyticsService::Get().Track_CountStart();
        SetupInputElements(true);
        // A new filter for each opening, so no steering from the previous run carries over. The
        // start time taken with it lets FeedInputs pass the seconds since this moment.
        mKeyboardSteering = std::make_shared<KeyboardSteeringV2>(config);
        mKeyboardSteeringStart = engine::Time::Current().FrameRealtime();
        SetShown(PlayerListRoot, false);
        SetShown(ButtonHideUi, false);
        SetShown(ButtonSwitchCamera, false);
        SetShown(ButtonRestart, IsUpperRestartEnabled());
        mRaceController->SetCameraMode(CameraMode::PlayerFocused);
    }
    else
    {
        // A spectator has nothing to steer. FeedInputs checks this pointer before it filters, so
        // it may stay empty.
        mKeyboardSteering.reset();
        SetupPlayerList();
        SetShown(ButtonRestart, false);
        SetShown(ButtonHideUi, true);
        SetShown(ButtonSwitchCamera, true);
        mRaceController->SetCameraMode(CameraMode::PlayerReplay);
    }
    SetupCheckpoints();
    SetupSplittimes();
    HidePopups();
    SetupDebugDisplays(mRaceController->HasLivePlayer());
    mRaceController->SetToStart();
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    // If the base page did not open, no callback is registered and the race stays at the start.
    // The callbacks capture this page by raw pointer, so the page must outlive the race that holds
    // them.
    if (result.Success())
    {
        IRaceScreenController::RaceCallbacks callbacks;
        callbacks.Finished = [this](RaceEndReason reason, std::int32_t timeMsec, bool)
        { OnRaceFinished(reason, timeMsec); };
        callbacks.SplitTime = [this](bool focused, float time) { SplitTimeCallback(focused, time); };
        callbacks.SplitTimeUpdate = [this](std::int32_t nr, float d) { SplitTimeUpdateCallback(nr, d); };
        callbacks.Crash = [this] { OnCrash(); };
        callbacks.Jump = [this](float distance) { JumpCallback(distance); };
        callbacks.FlagMissed = [this] { OnFlagMissed(); };
        mRaceController->StartRace(std::move(callbacks), mStartFactor);
    }
    co_return result;
}

// Picks the on-screen control set for the configured input. Null means there is none, either
// because keyboard or gamepad is chosen or because the widget is not assigned, and callers must
// handle it.
RaceInputElement* RaceMenuRace::InputElementFor(const ConfigData& config) const
{
    switch (config.InputType)
    {
    case ConfigData::EInputType::Accelerometer:
        return InputMotion;
    case ConfigData::EInputType::TouchKeys:
        if (config.TouchMode == ConfigData::ETouchMode::Continuous)
        {
            return InputTouch;
        }
        return InputTouchClassic;
    case ConfigData::EInputType::Keyboard:
    case ConfigData::EInputType::Gamepad:
        break;
    }
    return nullptr;
}

// With live false it switches the sets off; with true it only switches the chosen one on. Open
// therefore calls it with false first and with true for a live racer.
void RaceMenuRace::SetupInputElements(bool live)
{
    const std::array<RaceInputElement*, 3> elements{InputMotion, InputTouch, InputTouchClassic};
    if (!live)
    {
        for (RaceInputElement* element : elements)
        {
            if (element != nullptr)
            {
                element->SetActive(false);
            }
        }
        return;
    }
    const ConfigData& config = StateService::Get().ConfigState;
    RaceInputElement* chosen = InputElementFor(config);
    if (chosen == nullptr)
    {
        return;
    }
    // Setup first: the activation uses the stored settings.
    chosen->Setup(config, [this] { OnRestartClick(); });
    chosen->SetActive(true);
}

// The debug panel is for spectators only, while the info root also shows during a live race. Both
// need DisplayDebug and a tester; the frame timer overlay needs only DisplayDebug.
void RaceMenuRace::SetupDebugDisplays(bool live)
{
    const ConfigData& config = StateService::Get().ConfigState;
    const bool debug = config.DisplayDebug && racetext::IsTester();
    SetShown(DebugPanelObj, !live && debug);
    SetShown(DebugInfoRoot, debug);
    if (config.DisplayDebug && FrameTimerOverlay != nullptr)
    {
        FrameTimerOverlay->Timer = mRaceController->GetFrameTimer();
        FrameTimerOverlay->TargetFrameRate = config.TargetFrameRateAsInt();
    }
}

void RaceMenuRace::SetupPlayerList()
{
    SetShown(PlayerListRoot, true);
    // The row pointers are dropped before ClearChildren removes the objects behind them, and also
    // when the method returns early.
    mPlayerRows.clear();
    if (PlayerListRoot == nullptr || PlayerRowTemplate == nullptr)
    {
        return;
    }
    // The template is named as the child to keep, since the new rows are cloned from it below.
    ClearChildren(*PlayerListRoot, PlayerRowTemplate->GetGameObject());
    const std::vector<std::string> names = mRaceController->GetReplayPlayerNames();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        engine::GameObject* row = InstantiateFromTemplate(*PlayerRowTemplate->GetGameObject(), *PlayerListRoot);
        auto* element = row != nullptr ? row->GetComponent<RacePlayerElement>() : nullptr;
        if (element != nullptr)
        {
            // The row gets the index from the name list, not its place in mPlayerRows, so a row
            // that could not be created does not shift the selection of those after it.
            element->Setup(static_cast<int>(i), names[i], [this](int index) { OnPlayerSelectionClick(index); });
            mPlayerRows.push_back(element);
        }
    }
}

// Displays and pop-up timers run while the page is open, but keys and steering are read only with
// input focus, so a race covered by a dialog keeps its display without taking input.
void RaceMenuRace::Update()
{
    MenuPage::Update();
    if (!IsOpen() || mRaceController == nullptr)
    {
        return;
    }
    UpdateDisplays();
    if (HasInputFocus())
    {
        if (mRaceController->HasLivePlayer())
        {
            FeedInputs();
        }
        else
        {
            HandleReplayKeys();
        }
        if (engine::Platform::Get().IsDevelopmentBuild())
        {
            HandleDebugKeys();
        }
    }
    if (DebugPanelObj != nullptr && DebugPanelObj->IsActiveSelf())
    {
        UpdateDebugPanel();
    }
    UpdatePopupTimers();
}

void RaceMenuRace::UpdateDisplays()
{
    if (TimeDisplay != nullptr)
    {
        // The clock is written into a stack buffer and compared first, so frames in which the text
        // is unchanged leave the widget alone.
        char buffer[racetext::CLOCK_TEXT_SIZE];
        racetext::WriteClock(mRaceController->GetCurrentRaceTime(), buffer);
        if (TimeDisplay->GetText() != buffer)
        {
            TimeDisplay->SetText(buffer);
        }
    }
    const float speed = mRaceController->GetCurrentSpeed();
    // The cast drops the fraction: a speed of 87.9 shows as 87.
    UpdateText(TextSpeed, mIntToStringD3->Get(static_cast<int>(speed)));
    const bool offPiste = mRaceController->IsFocusedOffPiste();
    // The icon is switched only on a change. Open resets the flag and the icon together, so the
    // two agree from the first frame.
    if (offPiste != mOffPisteShown)
    {
        mOffPisteShown = offPiste;
        SetShown(OffPiste, offPiste);
    }
    float focused = 0.0f;
    float other = 0.0f;
    mRaceController->GetRaceProgress(focused, other);
    // Exact comparison is meant here: it only asks whether the value just read is the one already
    // shown.
    if (FocusedProgress != nullptr && FocusedProgress->GetFillAmount() != focused)
    {
        FocusedProgress->SetFillAmount(focused);
    }
    if (OtherProgress != nullptr && OtherProgress->GetFillAmount() != other)
    {
        OtherProgress->SetFillAmount(other);
    }
}

// Reads one input source per frame, shapes it into steering, pose and jump, and passes these to
// the controller. A restart ends the frame early, so no input of the old run reaches the racers
// placed back at the start.
void RaceMenuRace::FeedInputs()
{
    const engine::Time& time = engine::Time::Current();
    const ConfigData& config = StateService::Get().ConfigState;
    float steering = 0.0f;
    float pose = 0.0f;
    bool jump = false;
    // Keyboard key slots: Hocke, Brake, Left, Right, PressJump, Restart; gamepad: PressJump, Restart.
    auto jumpOrReset = [&](bool wentDown, bool held)
    {
        if (IsShown(ButtonFlagMiss) || IsShown(ButtonCrash))
        {
            if (wentDown)
            {
                if (IsShown(ButtonFlagMiss))
                {
                    OnFlagMissResetClick();
                }
                else
                {
                    OnResetFromCrashClick();
                }
            }
        }
        else
        {
            jump = held;
        }
    };
    // An active on-screen set wins. If touch or tilt is configured but its widget is missing or
    // inactive, control falls through to the keyboard branch, not to the gamepad.
    if (RaceInputElement* element = InputElementFor(config); element != nullptr && element->IsActive())
    {
        const RaceControlInput input = element->InputUpdate();
        steering = input.Steering;
        pose = input.Forward;
        jump = input.PressJump;
    }
    else if (config.InputType == ConfigData::EInputType::Gamepad)
    {
        // Axis slot 0 is the pose and slot 1 the steering; the invert flags use the same order.
        pose = Input::GetAxis(config.GamepadAxis[0]);
        steering = Input::GetAxis(config.GamepadAxis[1]);
        if (config.GamepadInvertAxis[0])
        {
            pose = -pose;
        }
        if (config.GamepadInvertAxis[1])
        {
            steering = -steering;
        }
        jumpOrReset(Input::GetKeyDown(Key(config.GamepadKeys[0])), Input::GetKey(Key(config.GamepadKeys[0])));
        if (Input::GetKeyDown(Key(config.GamepadKeys[1])))
        {
            OnRestartClick();
            return;
        }
    }
    else
    {
        if (Input::GetKey(Key(config.KeyboardKeys[0])))
        {
            pose = 1.0f;
        }
        // Tested after the first key, so holding both gives -1, not 0.
        if (Input::GetKey(Key(config.KeyboardKeys[1])))
        {
            pose = -1.0f;
        }
        // Left and right add up: left alone gives -1, right alone 1, and both together 0.
        if (Input::GetKey(Key(config.KeyboardKeys[2])))
        {
            steering -= 1.0f;
        }
        if (Input::GetKey(Key(config.KeyboardKeys[3])))
        {
            steering += 1.0f;
        }
        // The raw key values jump between -1, 0 and 1; the filter's results replace them before
        // they are passed on. It gets unscaled time, so its step does not depend on the time
        // scale.
        if (mKeyboardSteering != nullptr)
        {
            const auto since = static_cast<float>(time.FrameRealtime() - mKeyboardSteeringStart);
            mKeyboardSteering->ProcessSteering(steering, pose, since, time.UnscaledDeltaTime());
            steering = mKeyboardSteering->FilteredSteering();
            pose = mKeyboardSteering->FilteredPose();
        }
        // The free camera has keys of its own, so the jump and restart keys are left out while it
        // is on.
        if (!mFreeMode)
        {
            jumpOrReset(Input::GetKeyDown(Key(config.KeyboardKeys[4])), Input::GetKey(Key(config.KeyboardKeys[4])));
            if (Input::GetKeyDown(Key(config.KeyboardKeys[5])))
            {
                OnRestartClick();
                return;
            }
        }
    }
    // A reset press above may have led to Restart and so to a page change; then nothing more is
    // sent from here.
    if (!IsOpen())
    {
        return;
    }
    const float scroll = Input::MouseScrollDelta().y;
    // A second, writable reference to the same settings, because the wheel changes the stored
    // camera distance. It stays within 0 to 1: scrolling down at 0.95 gives 1.0, not 1.05.
    ConfigData& liveConfig = StateService::Get().ConfigState;
    if (scroll < 0.0f)
    {
        liveConfig.CameraDistance = std::min(1.0f, liveConfig.CameraDistance + 0.1f);
    }
    else if (scroll > 0.0f)
    {
        liveConfig.CameraDistance = std::max(0.0f, liveConfig.CameraDistance - 0.1f);
    }
    // Passed tells whether this frame's input reached the controller. Up to and including
    // INPUT_DELAY it stays false, and the other fields keep their earlier values.
    mLastInput.Passed = false;
    if (mRaceController->GetCurrentRaceTime() > INPUT_DELAY)
    {
        mRaceController->UpdateInputs(steering, pose, jump);
        mLastInput = {steering, pose, jump, true};
    }
    // After the interface was hidden, a key press brings it back, except in free camera mode,
    // where keys move the camera.
    if (mUiIsHidden && !mFreeMode && Input::AnyKey())
    {
        mUiIsHidden = false;
        SetShown(UiRootObj, true);
    }
}

void RaceMenuRace::HandleReplayKeys()
{
    if (Input::GetKeyDown(KeyCode::P))
    {
        // The time scale itself is the pause state: a scale of 0 means paused, so P resumes; with
        // another scale it pauses.
        Pause(engine::Time::Current().TimeScale() != 0.0f);
    }
    if (Input::GetKeyDown(KeyCode::C))
    {
        OnCameraChange();
    }
    if (mUiIsHidden && !mFreeMode)
    {
        // Only a touch that begins in this frame counts, so a finger already resting on the screen
        // does not bring the interface back.
        bool touchBegan = false;
        for (const engine::Touch& touch : Input::Touches())
        {
            touchBegan = touchBegan || touch.phase == engine::TouchPhase::Began;
        }
        if (Input::AnyKey() || touchBegan)
        {
            mUiIsHidden = false;
            SetShown(UiRootObj, true);
        }
    }
}

// L toggles the free camera. The hidden flag follows the mode, so leaving it also restores the
// interface. The movement keys are read only while the mode is on.
void RaceMenuRace::HandleDebugKeys()
{
    if (Input::GetKeyDown(KeyCode::L))
    {
        mFreeMode = !mFreeMode;
        mUiIsHidden = mFreeMode;
        SetShown(UiRootObj, !mFreeMode);
        mRaceController->SetCameraMode(mFreeMode ? CameraMode::Free : CameraMode::PlayerReplay);
    }
    if (!mFreeMode)
    {
        return;
    }
    // Turns two keys into one value: positive alone gives 1, negative alone -1, both or neither 0.
    // A frame without keys therefore sends zero vectors.
    auto axis = [](KeyCode negative, KeyCode positive)
    { return (Input::GetKey(positive) ? 1.0f : 0.0f) - (Input::GetKey(negative) ? 1.0f : 0.0f); };
    const engine::Vector3 movement(axis(KeyCode::A, KeyCode::D), axis(KeyCode::LeftShift, KeyCode::Space),
                                   axis(KeyCode::S, KeyCode::W));
    const engine::Vector3 rotation(axis(KeyCode::R, KeyCode::F), axis(KeyCode::Q, KeyCode::E),
                                   axis(KeyCode::X, KeyCode::Y));
    mRaceController->SetFreeCameraMovement(movement, rotation);
}

// The sliders only mirror the controller's values, so they are set without notifying listeners; a
// display update must not look like user input.
void RaceMenuRace::UpdateDebugPanel()
{
    const RaceDebugInfo info = mRaceController->GetDebugInfo();
    if (DebugSliderSteering != nullptr && DebugSliderSteering->GetValue() != info.Steering)
    {
        DebugSliderSteering->SetValueWithoutNotify(info.Steering);
    }
    if (DebugSliderPose != nullptr && DebugSliderPose->GetValue() != info.Pose)
    {
        DebugSliderPose->SetValueWithoutNotify(info.Pose);
    }
    SetShown(DebugTextPressJump, info.PressJump);
    if (DebugTextStatus != nullptr && DebugTextStatus->GetText() != info.LiveStatus)
    {
        DebugTextStatus->SetText(info.LiveStatus);
    }
}

void RaceMenuRace::UpdatePopupTimers()
{
    // Scaled time: the pop-ups stand still while the race is paused.
    const float dt = engine::Time::Current().DeltaTime();
    if (mSplittimeFadeTimer > 0.0f)
    {
        mSplittimeFadeTimer -= dt;
        if (mSplittimeFadeTimer <= 0.0f)
        {
            SetShown(SplittimePopup, false);
        }
    }
    if (mJumpdistFadeTimer > 0.0f)
    {
        mJumpdistFadeTimer -= dt;
        if (mJumpdistFadeTimer <= 0.0f)
        {
            SetShown(JumpdistPopup, false);
        }
    }
}

// Timers and pop-ups are reset together because the callbacks show a pop-up only when its timer is
// at 0 or below. A leftover timer would keep the next one hidden.
void RaceMenuRace::HidePopups()
{
    mSplittimeFadeTimer = 0.0f;
    mJumpdistFadeTimer = 0.0f;
    SetShown(SplittimePopup, false);
    SetShown(JumpdistPopup, false);
}

// Resuming does not always bring sound back: with SoundEnabled off, the mute stays on. The audio
// service may be absent, and then only the time scale changes.
void RaceMenuRace::Pause(bool pause)
{
    engine::Time::Current().SetTimeScale(pause ? 0.0f : 1.0f);
    if (AudioService* audio = AudioService::Get())
    {
        audio->SetMute(pause || !StateService::Get().ConfigState.SoundEnabled);
    }
}

// ---- Race callbacks ----

void RaceMenuRace::OnRaceFinished(RaceEndReason reason, std::int32_t raceTimeMsec)
{
    SetShown(ButtonCrash, false);
    // LeaveRace starts a page change itself, so it is handed to AfterTransition instead of being
    // called from within the race callback. The arguments are captured by value because they are
    // used later.
    StartTask(AfterTransition(*mMenuManager, [this, reason, raceTimeMsec] { LeaveRace(reason, raceTimeMsec); }));
}

void RaceMenuRace::LeaveRace(RaceEndReason reason, std::int32_t raceTimeMsec)
{
    // The second finish parameter is true only for a run with a crash or a missed flag. A finished
    // replay goes to the same page but is not counted as a finish in the statistics.
    switch (reason)
    {
    case RaceEndReason::Finished:
        AnalyticsService::Get().Track_CountFinish(true, false);
        TransitionTo<RaceMenuFinish>(std::make_shared<RaceMenuFinish::Parameters>(raceTimeMsec, false));
        break;
    case RaceEndReason::FinishedWithCrashOrFlagMiss:
        AnalyticsService::Get().Track_CountFinish(false, false);
        TransitionTo<RaceMenuFinish>(std::make_shared<RaceMenuFinish::Parameters>(raceTimeMsec, true));
        break;
    case RaceEndReason::ReplayFinished:
        TransitionTo<RaceMenuFinish>(std::make_shared<RaceMenuFinish::Parameters>(raceTimeMsec, false));
        break;
    case RaceEndReason::Timeout:
        StartTask(ShowTimeout());
        break;
    case RaceEndReason::ReplayCrashed:
        // Option 0 is the "Yes" of the quit dialog, so a crashed replay leaves without asking.
        ConfirmQuit(0);
        break;
    case RaceEndReason::Cancelled:
    case RaceEndReason::Crashed:
        TransitionBackTo(typeid(RaceMenuStart));
        break;
    }
}

engine::Task<void> RaceMenuRace::ShowTimeout()
{
    // The page change waits until the player has closed the message.
    co_await DisplayPopupModal(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>(
                                                        "Maximum Racetime (10 minutes) reached.", "Ok", nullptr));
    TransitionBackTo(typeid(RaceMenuStart));
    AnalyticsService::Get().Track_ResetToStart(0.0f, 0.0f);
}

// A crash takes over from a missed flag, so only one of the two reset buttons is offered.
// OnFlagMissed keeps the same rule from its side.
void RaceMenuRace::OnCrash()
{
    SetShown(ButtonCrash, true);
    SetShown(ButtonFlagMiss, false);
    AnalyticsService::Get().Track_CountCrash();
}

void RaceMenuRace::OnFlagMissed()
{
    // After a crash a missed flag is neither offered for reset nor counted.
    if (IsShown(ButtonCrash))
    {
        return;
    }
    SetShown(ButtonFlagMiss, true);
    AnalyticsService::Get().Track_CountFlagMiss();
}

void RaceMenuRace::OnResetFromCrashClick()
{
    SetShown(ButtonCrash, false);
    ResetFromButton();
}

void RaceMenuRace::OnFlagMissResetClick()
{
    SetShown(ButtonFlagMiss, false);
    ResetFromButton();
}

// Shared by both reset buttons; the caller has already hidden its own. Without a live racer the
// value is empty and the controller's reset is used.
void RaceMenuRace::ResetFromButton()
{
    const std::optional<RaceScreenRacer> live = mRaceController->GetLivePlayer();
    if (live.has_value() && live->NextFlagPairIndex == 0)
    {
        // Not past the first gate yet: a new start is fairer than a reset on the course.
        Restart();
        return;
    }
    mRaceController->ResetAfterCrash();
}

// Reached from the button, the restart keys and the on-screen control sets, so the guard sits
// here: requests while the page is not open are dropped.
void RaceMenuRace::OnRestartClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    Pause(true);
    HidePopups();
    Restart();
}

void RaceMenuRace::Restart()
{
    Pause(false);
    // Clears the selection so that no button of this page keeps the keyboard focus on the next
    // one.
    if (engine::EventSystem* events = engine::EventSystem::Current())
    {
        events->SetSelectedGameObject(nullptr);
    }
    mRaceController->SetToStart();
    AnalyticsService::Get().Track_ResetToStart(0.0f, 0.0f);
    // Goes back to the power start instead of running again here, because the start factor has to
    // be earned anew and arrives with the next Open.
    TransitionBackTo(typeid(RaceMenuPreRace));
}

void RaceMenuRace::OnBackClick()
{
    if (!IsOpen() || mRaceController == nullptr)
    {
        return;
    }
    Pause(true);
    PlayClick();
    // A spectator loses nothing by leaving, so only a live race asks first. The game stays paused
    // during the question; ConfirmQuit resumes it for either answer.
    if (!mRaceController->HasLivePlayer())
    {
        ConfirmQuit(0);
        return;
    }
    StartTask(AskQuit());
}

engine::Task<void> RaceMenuRace::AskQuit()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(
        typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>("Really quit this race?", "Yes", "No", nullptr));
    const auto* answer = dynamic_cast<const DialogPopup::Result*>(result.get());
    // A dialog closed without a result of the expected type counts as -1, which continues the
    // race.
    ConfirmQuit(answer != nullptr ? answer->SelectedOption : -1);
}

// Only 0, the index of "Yes", leaves the race. Any other value falls through to the last line and
// resumes it.
void RaceMenuRace::ConfirmQuit(int option)
{
    if (option == 0)
    {
        mRaceController->SetToStart();
        switch (mRaceController->GetRacePlayType())
        {
        case ERacePlayType::Live:
            AnalyticsService::Get().Track_ResetToStart(0.0f, 0.0f);
            TransitionBackTo(typeid(RaceMenuStart));
            break;
        case ERacePlayType::ReplayFromRaceStart:
            TransitionBackTo(typeid(RaceMenuStart));
            break;
        case ERacePlayType::ReplayFromScoreboard:
        {
            // While a load is running, no unload is started and the page stays.
            if (StateService::Get().GameStateData->IsLoading)
            {
                break;
            }
            mRaceController->RemoveAllPlayers();
            // Looked up before the unload because the answer decides what it may drop: the core is
            // kept if the "Tracks" page is still in the history.
            const bool keepCore = racetext::IsPageNamedInHistory(*mMenuManager, "Tracks");
            AnalyticsService::Get().Track_Leave();
            mRaceController->UnloadArea(keepCore,
                                        [this](bool success, std::string message)
                                        {
                                            // A failed unload is only logged; the page is left in
                                            // both cases, so the viewer does not get stuck here.
                                            if (!success)
                                            {
                                                engine::Log::Error("error on unloading area: " + message);
                                            }
                                            StartTask(AfterTransition(*mMenuManager, [this] { LeaveReplay(); }));
                                        });
            break;
        }
        }
    }
    // Runs on each path, also while an unload is still pending, so the global time scale does not
    // stay at 0.
    Pause(false);
}

void RaceMenuRace::LeaveReplay()
{
    // Back to the page the race was started from (the course browser or the competition details), below the
    // race start page.
    const auto& history = mMenuManager->History();
    const auto start = std::find(history.begin(), history.end(), std::type_index(typeid(RaceMenuStart)));
    // The page before the start page is the target: in a history of browser, start, race it is the
    // browser. If the start page comes first or is absent, nothing lies before it and the start
    // page itself is used.
    if (start != history.end() && start != history.begin())
    {
        TransitionBackTo(*(start - 1));
    }
    else
    {
        TransitionBackTo(typeid(RaceMenuStart));
    }
}

// ---- Displays ----

void RaceMenuRace::SetupCheckpoints()
{
    // Pointers to the old markers go before the objects do, and also when a missing widget ends
    // the method early.
    mCheckpointMarkers.clear();
    if (CheckpointRoot == nullptr || CheckpointMarkerTemplate == nullptr)
    {
        return;
    }
    ClearChildren(*CheckpointRoot, CheckpointMarkerTemplate->GetGameObject());
    const float width = CheckpointRoot->GetSize().x;
    for (float d : mRaceController->GetCheckpointRelativeDistances())
    {
        engine::GameObject* marker =
            InstantiateFromTemplate(*CheckpointMarkerTemplate->GetGameObject(), *CheckpointRoot);
        if (marker == nullptr)
        {
            continue;
        }
        if (auto* rect = engine::RectTransform::Of(*marker))
        {
            // The distance is a fraction of the course, scaled to the bar: on a bar 400 wide, 0.25
            // puts the marker at 100.
            rect->SetAnchoredPosition(engine::Vector2(width * d, 0.0f));
        }
        auto* image = marker->GetComponent<engine::Image>();
        if (image != nullptr)
        {
            image->SetColor(GRAY);
            image->SetEnabled(true);
            mCheckpointMarkers.push_back(image);
        }
    }
}

void RaceMenuRace::UpdateCheckpoints()
{
    // The controller fills the member list, so its storage is reused between splits. The loop
    // stops at the shorter list, which also covers markers that were not created.
    mRaceController->GetLeadingPlayersForCheckpoints(mLeaders);
    for (std::size_t i = 0; i < mLeaders.size() && i < mCheckpointMarkers.size(); ++i)
    {
        const ECheckpointLeader leader = mLeaders[i];
        mCheckpointMarkers[i]->SetColor(leader == ECheckpointLeader::Focused ? GREEN
                                        : leader == ECheckpointLeader::Other ? RED
                                                                             : GRAY);
    }
}

void RaceMenuRace::SetupSplittimes()
{
    mSplittimeElements.clear();
    if (SplittimeListRoot != nullptr)
    {
        // Without a template there is no child to spare, and null is passed as the one to keep.
        ClearChildren(*SplittimeListRoot,
                      SplittimeRowTemplate != nullptr ? SplittimeRowTemplate->GetGameObject() : nullptr);
        SetShown(SplittimeListRoot, false);
    }
}

// Rebuilds the list from the controller's current differences instead of adding a row, so it also
// fits after the focused racer has changed.
void RaceMenuRace::UpdateSplitTimeList()
{
    if (!IsOpen() || mRaceController == nullptr || SplittimeListRoot == nullptr || SplittimeRowTemplate == nullptr)
    {
        return;
    }
    const std::vector<float> diffs = mRaceController->GetSplittimeDiffsForFocusedPlayer();
    // Emptied before ClearChildren, so SplitTimeUpdateCallback finds no pointer to a removed row.
    mSplittimeElements.clear();
    ClearChildren(*SplittimeListRoot, SplittimeRowTemplate->GetGameObject());
    for (std::size_t i = 0; i < diffs.size(); ++i)
    {
        engine::GameObject* row = InstantiateFromTemplate(*SplittimeRowTemplate->GetGameObject(), *SplittimeListRoot);
        auto* element = row != nullptr ? row->GetComponent<SplittimeElement>() : nullptr;
        if (element == nullptr)
        {
            continue;
        }
        mSplittimeElements.push_back(element);
        element->Init(static_cast<int>(i) + 1);
        element->UpdateValues(diffs[i]);
    }
    SetShown(SplittimeListRoot, !diffs.empty());
}

// Only the focused racer's split opens the pop-up, but a split of either racer can change the
// leader and the differences, so markers and list are refreshed for both. A second split while the
// pop-up is visible restarts its time.
void RaceMenuRace::SplitTimeCallback(bool focused, float raceTime)
{
    if (focused)
    {
        if (mSplittimeFadeTimer <= 0.0f)
        {
            SetShown(SplittimePopup, true);
        }
        mSplittimeFadeTimer = POPUP_SECONDS;
        char buffer[racetext::CLOCK_TEXT_SIZE];
        racetext::WriteClock(raceTime, buffer);
        UpdateText(SplittimeDisplay, buffer);
    }
    UpdateCheckpoints();
    UpdateSplitTimeList();
}

void RaceMenuRace::SplitTimeUpdateCallback(int nr, float timeDifference)
{
    if (!IsOpen())
    {
        return;
    }
    // The number counts from 0. With two rows, nr 2 is new and forces a rebuild, which may still
    // yield too few rows; that is why the range is tested again before the access.
    if (nr >= static_cast<int>(mSplittimeElements.size()))
    {
        UpdateSplitTimeList();
    }
    if (nr >= 0 && nr < static_cast<int>(mSplittimeElements.size()))
    {
        mSplittimeElements[static_cast<std::size_t>(nr)]->UpdateValues(timeDifference);
    }
}

void RaceMenuRace::JumpCallback(float distance)
{
    if (mJumpdistFadeTimer <= 0.0f)
    {
        SetShown(JumpdistPopup, true);
    }
    // The fraction is dropped, as with the speed: a jump of 23.8 shows as 23.
    UpdateText(TextJumpdist, mIntToStringD3->Get(static_cast<int>(distance)));
    mJumpdistFadeTimer = POPUP_SECONDS;
}

// ---- Replay viewer ----

void RaceMenuRace::OnPlayerSelectionClick(int index)
{
    mRaceController->SetFocusedPlayer(index);
    // Marker colours and differences are relative to the focused racer, so both are out of date
    // once the focus moves.
    UpdateCheckpoints();
    UpdateSplitTimeList();
}

// Switches between two modes; from any mode but PlayerFocused it goes to PlayerFocused. In free
// camera mode it does nothing, since only the L key ends that mode.
void RaceMenuRace::OnCameraChange()
{
    if (mFreeMode || mRaceController == nullptr)
    {
        return;
    }
    mRaceController->SetCameraMode(mRaceController->GetCameraMode() == CameraMode::PlayerFocused
                                       ? CameraMode::PlayerReplay
                                       : CameraMode::PlayerFocused);
}

void RaceMenuRace::OnHideUiClick()
{
    SetShown(UiRootObj, false);
    mUiIsHidden = true;
}

// ---- Closing ----

engine::Task<void> RaceMenuRace::Close()
{
    // The time scale is global and would otherwise stay at 0 on the next page if this one closes
    // while paused.
    Pause(false);
    // Hiding the control sets releases the tilt reader, which switches the gyroscope off.
    SetupInputElements(false);
    co_await MenuPage::Close();
    const double seconds = std::floor(Now() - mRaceStartTime);
    // Whole seconds are added to the unsaved statistics: 75.8 counts as 75. Visits under one
    // second or of 600 and more are left out, as is a negative span after the system clock was set
    // back. Pauses count, since this is wall time.
    if (seconds >= 1.0 && seconds < 600.0)
    {
        PlayerStats& stats = StateService::Get().PlayerState.UnsavedStats;
        stats.SetTimeOnTrack(stats.TimeOnTrack() + static_cast<std::int32_t>(seconds));
    }
}

engine::Task<void> RaceMenuRace::OnClose()
{
    SetShown(UiRootObj, false);
    co_await MenuPage::OnClose();
}

// Has to list the page's widget references, including the templates and the control sets, so that
// a cloned page works on its own objects.
void RaceMenuRace::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(UiRootObj);
    context.Remap(ButtonCrash);
    context.Remap(ButtonFlagMiss);
    context.Remap(ButtonRestart);
    context.Remap(ButtonQuit);
    context.Remap(ButtonHideUi);
    context.Remap(ButtonSwitchCamera);
    context.Remap(PlayerListRoot);
    context.Remap(PlayerRowTemplate);
    context.Remap(OffPiste);
    context.Remap(TimeDisplay);
    context.Remap(TextSpeed);
    context.Remap(FocusedProgress);
    context.Remap(OtherProgress);
    context.Remap(CheckpointRoot);
    context.Remap(CheckpointMarkerTemplate);
    context.Remap(SplittimeListRoot);
    context.Remap(SplittimeRowTemplate);
    context.Remap(SplittimePopup);
    context.Remap(SplittimeDisplay);
    context.Remap(JumpdistPopup);
    context.Remap(TextJumpdist);
    context.Remap(InputMotion);
    context.Remap(InputTouch);
    context.Remap(InputTouchClassic);
    context.Remap(DebugPanelObj);
    context.Remap(DebugSliderSteering);
    context.Remap(DebugSliderPose);
    context.Remap(DebugTextPressJump);
    context.Remap(DebugTextStatus);
    context.Remap(DebugInfoRoot);
    context.Remap(FrameTimerOverlay);
}

} // namespace korveld
