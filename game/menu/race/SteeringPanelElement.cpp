/*
 * Turns touches, or the mouse in their place, into steering, pose and jump input for a race, and
 * shows the result on a slider and four buttons. Setup places the panel and then stores the screen
 * areas of the strip and buttons, which the update methods test against. Each update collects the
 * pressed buttons first and applies their colours once at the end. The finger that last steered
 * inside the strip is remembered between updates, so it keeps steering after sliding out.
 */
#include "game/menu/race/SteeringPanelElement.h"

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace korveld
{

using engine::Input;
using EActionButton = ConfigData::EActionButton;
namespace Mathf = engine::Mathf;

// Button indices are the action values shifted down by one: value 1 becomes index 0. Value 0 and
// anything past the last button give -1, which callers must check before indexing.
int SteeringPanelElement::ActionToIdx(EActionButton action)
{
    const int idx = static_cast<int>(action) - 1;
    return idx >= 0 && idx < BUTTON_COUNT ? idx : -1;
}

// The order must match ActionToIdx, because the same index also addresses the stored areas and
// pressed states.
engine::Image* SteeringPanelElement::GetButtonImage(int idx) const
{
    switch (idx)
    {
    case 0:
        return ButtonHocke;
    case 1:
        return ButtonUpright;
    case 2:
        return ButtonPressJump;
    case 3:
        return ButtonNeutral;
    default:
        return nullptr;
    }
}

void SteeringPanelElement::Setup(const ConfigData& configData)
{
    mConfigData = configData;
    // The layout has to change before the areas are measured below, or touches would be tested
    // against the old places. A border of 0.5 gives offsets of 100 and 50; a scaling of 0 still
    // leaves the panel at 0.3 of its size, and 1 gives full size.
    SlideAndScale(mConfigData.TouchInputBorder * 200.0f, mConfigData.TouchInputBorder * 100.0f,
                  mConfigData.TouchInputScaling * 0.7f + 0.3f);
    mSteeringTouchRect = raceinput::ScreenRect(SteeringRect);
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        const engine::Image* image = GetButtonImage(i);
        mButtonRects[i] = raceinput::ScreenRect(image != nullptr ? image->GetRectTransform() : nullptr);
        mButtonState[i] = false;
    }
    mSteeringSliderState = false;
    if (SteeringSlider != nullptr)
    {
        SteeringSlider->GetGameObject()->SetActive(false);
    }
    mLastSteeringFingerId = -1;
    // Hocke and neutral are shown in turn: the setting that makes Hocke the default hides its
    // button and offers neutral instead.
    if (ButtonHocke != nullptr)
    {
        raceinput::SetShown(ButtonHocke->GetGameObject(), !mConfigData.TouchClassicDefaultHocke);
    }
    if (ButtonNeutral != nullptr)
    {
        raceinput::SetShown(ButtonNeutral->GetGameObject(), mConfigData.TouchClassicDefaultHocke);
    }
    // Coloured directly, because SetButtonState returns early when the state is unchanged, and all
    // states were just reset to released.
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (engine::Image* image = GetButtonImage(i))
        {
            image->SetColor(ColorButtonReleased);
        }
    }
}

void SteeringPanelElement::SetActive(bool active)
{
    raceinput::SetShown(GetGameObject(), active);
}

void SteeringPanelElement::SlideAndScale(float side, float bottom, float scale)
{
    const engine::Vector3 scaled(scale, scale, scale);
    if (LeftSide != nullptr)
    {
        LeftSide->SetAnchoredPosition(engine::Vector2(side, bottom));
        LeftSide->GetTransform()->SetLocalScale(scaled);
    }
    if (RightSide != nullptr)
    {
        // The side offset is negated so that a positive border moves both halves inwards.
        RightSide->SetAnchoredPosition(engine::Vector2(-side, bottom));
        RightSide->GetTransform()->SetLocalScale(scaled);
    }
}

float SteeringPanelElement::StripPosition(float x) const
{
    const float width = mSteeringTouchRect.width;
    // Maps the strip to -1 at its left edge and 1 at its right. For a strip starting at 100 with
    // width 200, x = 250 gives 0.75 and thus 0.5, while x = 400 is held at 1. A strip without
    // width reads as its centre, 0, which avoids a division by zero.
    const float across = width > 0.0f ? (x - mSteeringTouchRect.x) / width : 0.5f;
    return 2.0f * Mathf::Clamp01(across) - 1.0f;
}

bool SteeringPanelElement::IsButtonPressed(EActionButton actionButton, const engine::Vector2& touchPosition) const
{
    const int idx = ActionToIdx(actionButton);
    if (idx < 0)
    {
        return false;
    }
    bool hit = mButtonRects[idx].Contains(touchPosition);
    // The areas of both pose buttons are stored whether shown or not, so the setting has to rule
    // out the hidden one here.
    if (actionButton == EActionButton::Neutral)
    {
        hit = hit && mConfigData.TouchClassicDefaultHocke;
    }
    else if (actionButton == EActionButton::Hocke)
    {
        hit = hit && !mConfigData.TouchClassicDefaultHocke;
    }
    return hit;
}

void SteeringPanelElement::TestButtons(const engine::Vector2& position, RaceControlInput& input,
                                       std::array<bool, BUTTON_COUNT>& pressed) const
{
    // Tuck, neutral, upright in this order: the last hit decides the pose, across touches too.
    for (EActionButton pose : {EActionButton::Hocke, EActionButton::Neutral, EActionButton::Upright})
    {
        if (IsButtonPressed(pose, position))
        {
            pressed[ActionToIdx(pose)] = true;
            input.Forward = pose == EActionButton::Hocke ? 1.0f : pose == EActionButton::Neutral ? 0.0f : -1.0f;
        }
    }
    if (IsButtonPressed(EActionButton::PressJump, position))
    {
        pressed[ActionToIdx(EActionButton::PressJump)] = true;
        // Only ever set, never cleared, so a second finger elsewhere does not cancel the jump.
        input.PressJump = true;
    }
}

void SteeringPanelElement::ApplyButtonStates(const std::array<bool, BUTTON_COUNT>& pressed)
{
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        SetButtonState(i, pressed[i]);
    }
}

RaceControlInput SteeringPanelElement::TouchSteerUpdate()
{
    RaceControlInput input;
    // The pose used when no finger is on a pose button; TestButtons overwrites it on a hit.
    input.Forward = DefaultForward();
    float sum = 0.0f;
    int counter = 0;
    // A button shows pressed while any finger rests on it (not only the last finger tested).
    std::array<bool, BUTTON_COUNT> pressed{};
    for (const engine::Touch& touch : Input::Touches())
    {
        if (!raceinput::Counts(touch))
        {
            continue;
        }
        const bool inStrip = mSteeringTouchRect.Contains(touch.position);
        // The remembered finger counts even outside the strip, so a thumb that drifts off does not
        // lose the steering.
        if (inStrip || touch.fingerId == mLastSteeringFingerId)
        {
            // Outside the strip the remembered finger saturates at the strip's edge.
            sum += Mathf::Clamp(StripPosition(touch.position.x) * STEERING_GAIN, -1.0f, 1.0f);
            ++counter;
            if (inStrip)
            {
                // Only a touch inside the strip can become the remembered finger; with several
                // inside, the last one in the list is kept.
                mLastSteeringFingerId = touch.fingerId;
            }
        }
        TestButtons(touch.position, input, pressed);
    }
    ApplyButtonStates(pressed);
    if (counter > 0)
    {
        // Several steering fingers are averaged: -1 and 0.5 give -0.25. Each share was limited
        // before summing, so the result stays between -1 and 1.
        input.Steering = sum / static_cast<float>(counter);
        SetSteeringIndicator(true, input.Steering);
    }
    else
    {
        SetSteeringIndicator(false, 0.0f);
        // Forgotten once nothing steers, so a later touch with the same id has to begin in the
        // strip again.
        mLastSteeringFingerId = -1;
    }
    return input;
}

RaceControlInput SteeringPanelElement::MouseSimUpdate()
{
    RaceControlInput input;
    std::array<bool, BUTTON_COUNT> pressed{};
    // Releasing the button ends the drag, hides the indicator and sets all buttons back to
    // released.
    if (!Input::GetMouseButton(0))
    {
        mLastSteeringFingerId = -1;
        SetSteeringIndicator(false, 0.0f);
        ApplyButtonStates(pressed);
        return input;
    }
    input.Forward = DefaultForward();
    const engine::Vector2 pointer = Input::MousePosition();
    if (mSteeringTouchRect.Contains(pointer))
    {
        // The pointer gets no gain: it reaches the ends of the strip exactly.
        const float width = mSteeringTouchRect.width;
        // The pointer is known to be inside the strip here, so no limit is applied; the width test
        // guards the division.
        input.Steering = width > 0.0f ? 2.0f * (pointer.x - mSteeringTouchRect.x) / width - 1.0f : 0.0f;
        // The pointer has no finger id, so 0 merely marks a drag begun in the strip. Any value
        // other than -1 would do for the branch below.
        mLastSteeringFingerId = 0;
        SetSteeringIndicator(true, input.Steering);
    }
    else if (mLastSteeringFingerId != -1)
    {
        // A drag that has left the strip keeps steering and is held at the nearer end.
        input.Steering = StripPosition(pointer.x);
        SetSteeringIndicator(true, input.Steering);
    }
    else
    {
        SetSteeringIndicator(false, 0.0f);
    }
    TestButtons(pointer, input, pressed);
    ApplyButtonStates(pressed);
    return input;
}

void SteeringPanelElement::SetSteeringIndicator(bool active, float steering)
{
    if (SteeringSlider == nullptr)
    {
        return;
    }
    // The slider object is switched only when its visibility changes, not on every update.
    if (active != mSteeringSliderState)
    {
        mSteeringSliderState = active;
        SteeringSlider->GetGameObject()->SetActive(active);
    }
    if (active)
    {
        // The direction is mirrored unless RightHandSide is set, then -1 to 1 is mapped to the
        // slider's 0 to 1. Steering 0.5 puts the handle at 0.75, or at 0.25 when mirrored; the
        // returned input is not affected.
        const float s = RightHandSide ? steering : -steering;
        raceinput::SetSliderValue(SteeringSlider, (s + 1.0f) * 0.5f);
    }
}

void SteeringPanelElement::SetButtonState(int idx, bool pressed)
{
    // Rejects indices outside the array, including the -1 of ActionToIdx, and skips recolouring
    // when nothing changed.
    if (idx < 0 || idx >= BUTTON_COUNT || mButtonState[idx] == pressed)
    {
        return;
    }
    mButtonState[idx] = pressed;
    if (engine::Image* image = GetButtonImage(idx))
    {
        image->SetColor(pressed ? ColorButtonPressed : ColorButtonReleased);
    }
}

void SteeringPanelElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(LeftSide);
    context.Remap(RightSide);
    context.Remap(SteeringRect);
    context.Remap(SteeringSlider);
    context.Remap(ButtonHocke);
    context.Remap(ButtonNeutral);
    context.Remap(ButtonUpright);
    context.Remap(ButtonPressJump);
}

} // namespace korveld
