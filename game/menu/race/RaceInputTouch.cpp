/*
 * Turns finger or mouse positions on two bars into steering and pose, and tests the touch buttons
 * for press-jump and restart. Setup scales the bars and caches the rectangles that hit testing
 * relies on, so it has to run before the first InputUpdate. Each update passes a position through
 * TestButtons and BarPosition, maps it with the shared full-range functions, and hands the result
 * to UpdateIndicators for the sliders and button colours. With several fingers, steering is
 * averaged and the most upright pose is taken.
 */
#include "game/menu/race/RaceInputTouch.h"

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <algorithm>

namespace korveld
{

using engine::Input;

namespace
{
/// Buttons below this index press-jump; from it on they restart.
constexpr std::size_t FIRST_RESTART_BUTTON = 2;
/// The indicators' scale: (steering - forward + 1) runs 0..3.
constexpr float INDICATOR_SCALE = 0.333f;
} // namespace

void RaceInputTouch::Setup(const ConfigData& configData, std::function<void()> restartCallback)
{
    RaceInputElement::Setup(configData, std::move(restartCallback));
    // Maps the setting 0..1 to a scale of 0.3..1, so the smallest setting still leaves a usable
    // bar; 0.5 gives 0.65.
    const float scale = mConfigData.TouchInputScaling * 0.7f + 0.3f;
    for (engine::RectTransform* bar : {TouchBarLeft, TouchBarRight})
    {
        if (bar != nullptr)
        {
            bar->GetTransform()->SetLocalScale(engine::Vector3(scale, scale, scale));
        }
    }
    if (ButtonObjects.size() > FIRST_RESTART_BUTTON)
    {
        raceinput::SetShown(ButtonObjects[FIRST_RESTART_BUTTON], mConfigData.LowerRestartButton);
    }
    // Must follow the scaling above, or touches would be tested against the unscaled bars. Button
    // rectangles are taken for hidden buttons too, as visibility is checked at each press.
    mTouchRectLeft = raceinput::ScreenRect(TouchBarLeft);
    mTouchRectRight = raceinput::ScreenRect(TouchBarRight);
    mButtonRects.assign(ButtonObjects.size(), engine::Rect());
    mButtonState.assign(ButtonObjects.size(), 0);
    for (std::size_t i = 0; i < ButtonObjects.size(); ++i)
    {
        if (ButtonObjects[i] != nullptr)
        {
            mButtonRects[i] = raceinput::ScreenRect(engine::RectTransform::Of(*ButtonObjects[i]));
        }
        if (i < Backgrounds.size() && Backgrounds[i] != nullptr)
        {
            Backgrounds[i]->SetColor(ColorButtonReleased);
        }
    }
    // Set to true so that the calls below see a change and really hide the sliders, whatever state
    // the layout left them in.
    mSliderLeftState = true;
    mSliderRightState = true;
    ShowSlider(SliderLeft, mSliderLeftState, false);
    ShowSlider(SliderRight, mSliderRightState, false);
}

RaceControlInput RaceInputTouch::InputUpdate()
{
    const RaceControlInput input = Input::TouchSupported() ? TouchRoutine() : MouseRoutine();
    UpdateIndicators(input);
    return input;
}

void RaceInputTouch::TestButtons(const engine::Vector2& position, RaceControlInput& input)
{
    for (std::size_t i = 0; i < mButtonRects.size(); ++i)
    {
        // The rectangles share the indices of ButtonObjects, so that list must not shrink after
        // Setup.
        if (ButtonObjects[i] == nullptr || !ButtonObjects[i]->IsActiveSelf() || !mButtonRects[i].Contains(position))
        {
            continue;
        }
        if (i < FIRST_RESTART_BUTTON)
        {
            input.PressJump = true;
        }
        else
        {
            // Called in every frame a finger rests here; the race page's handler acts on the first call only.
            InvokeRestart();
        }
    }
}

// With a left bar at x 0 and width 300, a finger at 60 gives 60 / 300 - 1 = -0.8; the same
// distance into the right bar gives 0.2. A position outside both bars returns 0, which maps to no
// steering and the tuck, so a finger on a button alone leaves the pose as it was. The width checks
// prevent a division by zero.
float RaceInputTouch::BarPosition(const engine::Vector2& position, int& inBars) const
{
    float a = 0.0f;
    if (mTouchRectLeft.Contains(position) && mTouchRectLeft.width > 0.0f)
    {
        a = (position.x - mTouchRectLeft.x) / mTouchRectLeft.width - 1.0f;
        ++inBars;
    }
    if (mTouchRectRight.Contains(position) && mTouchRectRight.width > 0.0f)
    {
        a = (position.x - mTouchRectRight.x) / mTouchRectRight.width;
        ++inBars;
    }
    return a;
}

RaceControlInput RaceInputTouch::TouchRoutine()
{
    RaceControlInput input;
    // The tuck is the pose without fingers, and as the highest value it lets the first finger's
    // pose win the minimum below.
    input.Forward = 1.0f;
    int counted = 0;
    for (const engine::Touch& touch : Input::Touches())
    {
        if (!raceinput::Counts(touch))
        {
            continue;
        }
        TestButtons(touch.position, input);
        const float a = BarPosition(touch.position, counted);
        input.Steering += raceinput::FullRangeSteering(a);
        // The most upright finger decides the pose.
        input.Forward = std::min(input.Forward, raceinput::FullRangeForward(a));
    }
    // Fingers outside the bars add no steering and are not counted, so pressing a button does not
    // weaken the steering. Fingers at -0.8 and 0.2 steer -1 and 0.6, which averages to -0.2.
    if (counted > 1)
    {
        input.Steering /= static_cast<float>(counted);
    }
    return input;
}

RaceControlInput RaceInputTouch::MouseRoutine()
{
    RaceControlInput input;
    input.Forward = 1.0f;
    if (!Input::GetMouseButton(0))
    {
        return input;
    }
    const engine::Vector2 pointer = Input::MousePosition();
    TestButtons(pointer, input);
    // The count is needed only for averaging fingers; a single pointer ignores it.
    int inBars = 0;
    const float a = BarPosition(pointer, inBars);
    input.Steering = raceinput::FullRangeSteering(a);
    input.Forward = raceinput::FullRangeForward(a);
    return input;
}

void RaceInputTouch::ShowSlider(engine::Slider* slider, bool& state, bool shown)
{
    // Compares with the tracked flag, not the object, so code that shows or hides a slider
    // elsewhere would put the two out of step.
    if (state == shown)
    {
        return;
    }
    state = shown;
    if (slider != nullptr)
    {
        slider->GetGameObject()->SetActive(shown);
    }
}

void RaceInputTouch::UpdateIndicators(const RaceControlInput& input)
{
    if (input.Steering < 0.0f)
    {
        ShowSlider(SliderLeft, mSliderLeftState, true);
        ShowSlider(SliderRight, mSliderRightState, false);
        // Steering and pose add up to one growing bar: Steering -0.6 in the tuck gives 0.2, full
        // steering in the tuck 0.333, and full steering upright 0.999.
        raceinput::SetSliderValue(SliderLeft, (-input.Steering - input.Forward + 1.0f) * INDICATOR_SCALE);
    }
    else if (input.Steering > 0.0f)
    {
        ShowSlider(SliderRight, mSliderRightState, true);
        ShowSlider(SliderLeft, mSliderLeftState, false);
        raceinput::SetSliderValue(SliderRight, (input.Steering - input.Forward + 1.0f) * INDICATOR_SCALE);
    }
    else
    {
        ShowSlider(SliderLeft, mSliderLeftState, false);
        ShowSlider(SliderRight, mSliderRightState, false);
    }
    // Press-jump is a single flag, so both buttons light up whichever one is held. The state goes
    // through a local bool because SetPressed needs a bool reference and the list stores char.
    for (std::size_t i = 0; i < FIRST_RESTART_BUTTON && i < mButtonState.size(); ++i)
    {
        bool state = mButtonState[i] != 0;
        SetPressed(i < Backgrounds.size() ? Backgrounds[i] : nullptr, state, input.PressJump);
        mButtonState[i] = state ? 1 : 0;
    }
}

void RaceInputTouch::RemapReferences(const engine::CloneContext& context)
{
    RaceInputElement::RemapReferences(context);
    context.Remap(TouchBarLeft);
    context.Remap(TouchBarRight);
    for (engine::GameObject*& object : ButtonObjects)
    {
        context.Remap(object);
    }
    for (engine::Image*& image : Backgrounds)
    {
        context.Remap(image);
    }
    context.Remap(SliderLeft);
    context.Remap(SliderRight);
}

} // namespace korveld
