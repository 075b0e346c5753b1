/*
 * Combines the device's tilt with on-screen buttons into one frame's steering, pose and
 * press-jump. Setup turns the configured slots into button actions and caches the screen
 * rectangles; SetActive(true) then creates the tilt reader and pose filter, so it has to follow
 * each Setup. In each InputUpdate the tilt gives the steering, the default pose is overridden by
 * held buttons, and the pose filter smooths the result. In FullRangeSteering mode pose and
 * steering are finally recomputed from the tilt alone.
 */
#include "game/menu/race/RaceInputMotion.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/race/Filter.h"
#include "game/race/MotionSteering.h"

#include <algorithm>
#include <span>

namespace korveld
{

using engine::Input;
using EActionButton = ConfigData::EActionButton;

namespace
{
const engine::Color HOVER_TINT = engine::Color::Red();
const engine::Color ICON_TINT = engine::Color::White();
const std::string NO_ICON;
} // namespace

EActionButton RaceInputMotion::GetButtonAssignment(EActionButton configured, ConfigData::EMotionMode mode)
{
    if (mode == ConfigData::EMotionMode::FullRangeSteering && configured != EActionButton::PressJump)
    {
        return EActionButton::None;
    }
    return configured;
}

// Writes all three buttons of one side, so nothing from an earlier layout survives. Outside
// FullRangeSteering, Hocke and PressJump in slots 2 and 3 fill small buttons 2 and 3 and clear
// large button 5; Upright with None puts Upright on button 5 and clears 2 and 3. Two empty slots
// leave the whole side None, which hides it.
void RaceInputMotion::SetupButtonSide(const ConfigData& configData, std::size_t slot, std::size_t small,
                                      std::size_t large, ButtonFunctions& functions)
{
    const EActionButton first = configData.MotionInputButtons[slot];
    const EActionButton second = configData.MotionInputButtons[slot + 1];
    const EActionButton firstEffective = GetButtonAssignment(first, configData.MotionMode);
    const EActionButton secondEffective = GetButtonAssignment(second, configData.MotionMode);
    // Two different actions get the two small buttons; one action (or the same twice) gets the large one.
    if (first != EActionButton::None && second != EActionButton::None && first != secondEffective)
    {
        functions[small] = firstEffective;
        functions[small + 1] = secondEffective;
        functions[large] = EActionButton::None;
        return;
    }
    functions[small] = EActionButton::None;
    functions[small + 1] = EActionButton::None;
    functions[large] = firstEffective != EActionButton::None ? firstEffective : secondEffective;
}

RaceInputMotion::ButtonFunctions RaceInputMotion::SetupButtons(const ConfigData& configData)
{
    ButtonFunctions functions{};
    functions.fill(EActionButton::None);
    SetupButtonSide(configData, 0, 0, 4, functions);
    SetupButtonSide(configData, 2, 2, 5, functions);
    return functions;
}

// Returns a reference, so the fallback has to be a string that outlives the call; a temporary
// would dangle.
const std::string& RaceInputMotion::IconOf(EActionButton action) const
{
    switch (action)
    {
    case EActionButton::Hocke:
        return ImageHocke;
    case EActionButton::Upright:
        return ImageUpright;
    case EActionButton::PressJump:
        return ImagePressJump;
    case EActionButton::Neutral:
        return ImageNeutral;
    default:
        return NO_ICON;
    }
}

engine::Image* RaceInputMotion::Background(std::size_t index) const
{
    return index < BackgroundImages.size() ? BackgroundImages[index] : nullptr;
}

void RaceInputMotion::Setup(const ConfigData& configData, std::function<void()> restartCallback)
{
    RaceInputElement::Setup(configData, std::move(restartCallback));
    // Reads the stored settings, so the base Setup has to run first.
    mButtonFunctions = SetupButtons(mConfigData);
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i)
    {
        engine::GameObject* button = i < ButtonObjects.size() ? ButtonObjects[i] : nullptr;
        if (button == nullptr)
        {
            // A button the layout lacks carries nothing.
            mButtonFunctions[i] = EActionButton::None;
            mButtonRects[i] = {};
            continue;
        }
        raceinput::SetShown(button, mButtonFunctions[i] != EActionButton::None);
        engine::Image* icon = i < ButtonImages.size() ? ButtonImages[i] : nullptr;
        if (icon != nullptr && mButtonFunctions[i] != EActionButton::None)
        {
            icon->SetSpritePath(IconOf(mButtonFunctions[i]));
            icon->SetColor(ICON_TINT);
        }
        // Taken once here and not refreshed per frame: if a button moves or is resized later,
        // presses still go by the old rectangle until Setup runs again.
        mButtonRects[i] = raceinput::ScreenRect(engine::RectTransform::Of(*button));
        // State and colour are reset together because SetPressed skips the colour when the state
        // does not change; a mismatch here would leave a wrong tint on screen.
        mButtonState[i] = false;
        mButtonHover[i] = false;
        if (engine::Image* background = Background(i))
        {
            background->SetColor(ColorButtonReleased);
        }
    }
    // The old reader was built on the previous settings. Until the next SetActive(true) the tilt
    // counts as 0 and the pose passes through unfiltered.
    ReleaseTiltReader();
    mPoseFilter.reset();
}

// Release is called explicitly because the pointer is shared: if a copy of the component still
// holds the reader, dropping this pointer alone would not destroy it. Calling this without a
// reader does nothing.
void RaceInputMotion::ReleaseTiltReader()
{
    if (mMotionSteering != nullptr)
    {
        mMotionSteering->Release();
        mMotionSteering.reset();
    }
}

void RaceInputMotion::SetActive(bool active)
{
    RaceInputElement::SetActive(active);
    // Dropped on showing as well as hiding, so a repeated SetActive(true) releases the old reader
    // before making another. The new filter starts empty, in step with the activation time the
    // base call has just stamped.
    ReleaseTiltReader();
    mPoseFilter.reset();
    if (active)
    {
        // The reader keeps a reference to the stored settings, which live as long as this component.
        mMotionSteering = std::make_shared<MotionSteering>(mConfigData);
        mPoseFilter = std::make_shared<Filter>(raceinput::POSE_FILTER_SECONDS, raceinput::POSE_FILTER_SAMPLES);
    }
}

// The pose while no pose button is held; letting go of one returns here through the pose filter.
float RaceInputMotion::DefaultForward() const
{
    return mConfigData.MotionMode == ConfigData::EMotionMode::DefaultHocke ? 1.0f : 0.0f;
}

void RaceInputMotion::Apply(std::size_t index, RaceControlInput& input) const
{
    switch (mButtonFunctions[index])
    {
    case EActionButton::Hocke:
        input.Forward = 1.0f;
        break;
    case EActionButton::Upright:
        input.Forward = -1.0f;
        break;
    case EActionButton::Neutral:
        input.Forward = 0.0f;
        break;
    case EActionButton::PressJump:
        input.PressJump = true;
        break;
    case EActionButton::None:
        break;
    }
}

// Buttons are tested in index order, and a later pose overwrites an earlier one: with Hocke held
// on button 0 and Upright on button 3, Forward ends at -1. PressJump is only ever set, so it
// combines with either pose. Several fingers on one button act as one.
void RaceInputMotion::TouchRoutine(RaceControlInput& input)
{
    const std::span<const engine::Touch> touches = Input::Touches();
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i)
    {
        bool pressed = false;
        if (mButtonFunctions[i] != EActionButton::None)
        {
            for (const engine::Touch& touch : touches)
            {
                if (raceinput::Counts(touch) && mButtonRects[i].Contains(touch.position))
                {
                    Apply(i, input);
                    pressed = true;
                }
            }
        }
        // Also reached for buttons without an action, whose state is thereby kept released.
        SetPressed(Background(i), mButtonState[i], pressed);
    }
}

void RaceInputMotion::MouseRoutine(RaceControlInput& input)
{
    const engine::Vector2 pointer = Input::MousePosition();
    const bool held = Input::GetMouseButton(0);
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i)
    {
        const bool over = mButtonFunctions[i] != EActionButton::None && mButtonRects[i].Contains(pointer);
        // The icon is tinted only when the pointer enters or leaves, independently of the mouse
        // button. Holding the button and dragging onto a control presses it, since the held state
        // is tested and not the click.
        if (over != mButtonHover[i])
        {
            mButtonHover[i] = over;
            if (engine::Image* icon = i < ButtonImages.size() ? ButtonImages[i] : nullptr)
            {
                icon->SetColor(over ? HOVER_TINT : ICON_TINT);
            }
        }
        if (held && over)
        {
            Apply(i, input);
        }
        SetPressed(Background(i), mButtonState[i], held && over);
    }
}

RaceControlInput RaceInputMotion::InputUpdate()
{
    const float dt = engine::Time::Current().UnscaledDeltaTime();
    RaceControlInput input;
    const float tilt = mMotionSteering != nullptr ? mMotionSteering->ProcessSteering(dt) : 0.0f;
    input.Steering = tilt;
    if (SliderSteeringLeft != nullptr && SliderSteeringRight != nullptr)
    {
        // Each slider shows one direction as a positive amount: a tilt of -0.4 gives 0.4 on the
        // left and 0 on the right. They show the raw tilt, before any full-range remapping, and
        // are written only when both exist.
        raceinput::SetSliderValue(SliderSteeringLeft, std::max(0.0f, -tilt));
        raceinput::SetSliderValue(SliderSteeringRight, std::max(0.0f, tilt));
    }
    // Must precede the button routines, which overwrite it; setting it afterwards would cancel
    // every held pose button.
    input.Forward = DefaultForward();
    if (Input::TouchSupported())
    {
        TouchRoutine(input);
    }
    else
    {
        MouseRoutine(input);
    }
    if (mPoseFilter != nullptr)
    {
        input.Forward = mPoseFilter->Update(input.Forward, SinceActivation(), dt);
    }
    // Comes after the buttons and the filter because it replaces their pose; PressJump is kept. A
    // tilt of -0.5 gives a Forward of about 0.5 and a Steering of -1.
    if (mConfigData.MotionMode == ConfigData::EMotionMode::FullRangeSteering)
    {
        // The tilt alone: small tilts steer with the tuck held, from a third on the pose rises to upright.
        input.Forward = raceinput::FullRangeForward(tilt);
        input.Steering = raceinput::FullRangeSteering(tilt);
    }
    return input;
}

void RaceInputMotion::RemapReferences(const engine::CloneContext& context)
{
    RaceInputElement::RemapReferences(context);
    // Iterates by reference to the pointers, so the lists themselves are rewritten and not loop
    // copies.
    for (engine::GameObject*& object : ButtonObjects)
    {
        context.Remap(object);
    }
    for (engine::Image*& image : ButtonImages)
    {
        context.Remap(image);
    }
    for (engine::Image*& image : BackgroundImages)
    {
        context.Remap(image);
    }
    context.Remap(SliderSteeringLeft);
    context.Remap(SliderSteeringRight);
}

} // namespace korveld
