/*
 * Runs the power bar before a race and turns the moment of the start into a start factor. Open
 * sets the target and the delay, Update moves the bar each frame and listens for the start keys,
 * and OnStartButtonClick compares bar and target and hands the factor to RaceMenuRace. mPowerIsSet
 * ties them together: a start sets it, which freezes the bar and blocks further starts until Open
 * clears it. mLastStartValue survives the start, so the bar can glide on from there after a
 * return.
 */
#include "game/menu/race/RaceMenuPreRace.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/race/IRaceScreenController.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceTexts.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"

#include <algorithm>

namespace korveld
{

void RaceMenuPreRace::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    if (StartButton != nullptr)
    {
        StartButton->OnClick().AddListener([this] { OnStartButtonClick(); });
    }
    if (BackButton != nullptr)
    {
        BackButton->OnClick().AddListener([this] { OnBackClick(); });
    }
}

engine::Task<ResourceService::LoadingResult> RaceMenuPreRace::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    mRaceController = RaceScreens::Controller();
    // Coming back keeps the old target and holds the bar for a delay; a first opening draws a new
    // target and has no delay.
    if (back)
    {
        mDelay = RESTART_DELAY;
        if (DelayImage != nullptr)
        {
            DelayImage->SetFillAmount(1.0f);
        }
    }
    else
    {
        float r = 0.0f;
        if (RandomSource)
        {
            r = RandomSource();
        }
        else
        {
            // Presentation only: the target of the bar, never part of a recorded run.
            mRandomState = mRandomState * 1664525u + 1013904223u;
            // The upper 24 bits of the state divided by 2^24 give a value from 0 up to but not
            // including 1, and a float holds 24 bits exactly.
            r = static_cast<float>(mRandomState >> 8) / static_cast<float>(1u << 24);
        }
        // Keeps the target between 0.25 and 0.75, away from the ends of the bar: 0 gives 0.25, 0.5
        // gives 0.5 and 1 gives 0.75.
        mTargetValue = std::clamp(r, 0.0f, 1.0f) * 0.5f + 0.25f;
        mDelay = 0.0f;
        if (DelayImage != nullptr)
        {
            DelayImage->SetFillAmount(0.0f);
        }
    }
    if (MarkerSlider != nullptr)
    {
        MarkerSlider->SetValueWithoutNotify(mTargetValue);
    }
    mPowerIsSet = false;
    const RaceState& race = StateService::Get().GameStateData->RaceState;
    std::string title = race.TrackData != nullptr ? race.TrackData->TrackName : "";
    if (race.RunNr == 1 || race.RunNr == 2)
    {
        title += " - " + TranslationDB::Get(race.RunNr == 1 ? "1st run" : "2nd run");
    }
    if (race.ChallengeId.empty())
    {
        title += " - Training";
    }
    if (TrackNameText != nullptr)
    {
        TrackNameText->SetText(title);
    }
    if (mRaceController != nullptr)
    {
        mRaceController->SetToStart();
        mRaceController->PlayerPrepare();
        mRaceController->SetCameraMode(CameraMode::PlayerFocused);
    }
    co_return co_await MenuPage::Open(back, std::move(parameters));
}

// Goes by key presses in this frame, but the gamepad axis counts as long as it is held beyond 0.5.
// Repeated hits do no harm because OnStartButtonClick ignores them once the power is set.
bool RaceMenuPreRace::StartKeyWentDown() const
{
    const ConfigData& config = StateService::Get().ConfigState;
    // Hocke, Brake, Left, Right, PressJump of the keyboard, PressJump of the gamepad, whatever input is chosen.
    for (std::size_t i = 0; i < 5; ++i)
    {
        if (engine::Input::GetKeyDown(static_cast<engine::KeyCode>(config.KeyboardKeys[i])))
        {
            return true;
        }
    }
    if (engine::Input::GetKeyDown(static_cast<engine::KeyCode>(config.GamepadKeys[0])))
    {
        return true;
    }
    if (config.InputType == ConfigData::EInputType::Gamepad)
    {
        float forward = engine::Input::GetAxis(config.GamepadAxis[0]);
        if (config.GamepadInvertAxis[0])
        {
            // With an inverted axis a raw reading of -0.7 becomes 0.7 and starts the race.
            forward = -forward;
        }
        return forward > 0.5f;
    }
    return false;
}

void RaceMenuPreRace::Update()
{
    if (!IsOpen())
    {
        return;
    }
    MenuPage::Update();
    const engine::Time& time = engine::Time::Current();
    if (!mPowerIsSet)
    {
        const float oscillator = racetext::PowerOscillator(static_cast<double>(time.UnscaledTime()));
        if (mDelay > 0.0f)
        {
            mDelay = std::max(0.0f, mDelay - time.UnscaledDeltaTime());
            if (mDelay <= 1.0f)
            {
                // In the last second of the delay the bar slides from the last start value to the
                // oscillator, so it doesn't jump. With an oscillator at 0.8, a last value of 0.4
                // and 0.25 seconds left, the bar stands at 0.7.
                mCurrentValue = oscillator + (mLastStartValue - oscillator) * mDelay;
            }
        }
        else
        {
            mCurrentValue = oscillator;
        }
        if (DelayImage != nullptr)
        {
            // The image empties one second before the delay ends, just when the bar begins to
            // move: a delay of 1.5 fills half of it, 1.0 or less nothing.
            DelayImage->SetFillAmount(std::min(1.0f, std::max(0.0f, mDelay - 1.0f)));
        }
    }
    if (PowerSlider != nullptr)
    {
        PowerSlider->SetValueWithoutNotify(mCurrentValue);
    }
    if (IsOpen() && StartKeyWentDown())
    {
        OnStartButtonClick();
    }
}

void RaceMenuPreRace::OnStartButtonClick()
{
    if (!IsOpen() || mPowerIsSet)
    {
        return;
    }
    // Computed from the value the player saw at the press, as Update stops changing it once
    // mPowerIsSet is true.
    mLastStartFactor = racetext::StartFactor(mTargetValue, mCurrentValue);
    mPowerIsSet = true;
    mLastStartValue = mCurrentValue;
    TransitionTo<RaceMenuRace>(std::make_shared<RaceMenuRace::Parameters>(mLastStartFactor));
}

void RaceMenuPreRace::OnBackClick()
{
    if (IsOpen())
    {
        PlayClick();
        TransitionBack();
    }
}

void RaceMenuPreRace::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(PowerSlider);
    context.Remap(MarkerSlider);
    context.Remap(DelayImage);
    context.Remap(TrackNameText);
    context.Remap(StartButton);
    context.Remap(BackButton);
}

} // namespace korveld
