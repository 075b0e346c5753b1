/*
 * Maps a position on a -1..1 range to steering and pose, and keeps the settings, restart action
 * and activation time that the control sets build on. Setup stores the settings and binds the
 * restart button; SetActive(true) then stamps the time that SinceActivation counts from. A click
 * runs OnRestartClick and then InvokeRestart, which calls the callback stored by the latest Setup.
 */
#include "game/menu/race/RaceInputElement.h"

#include "engine/core/Time.h"
#include "engine/input/InputFrame.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <cmath>

namespace korveld
{

namespace raceinput
{

engine::Rect ScreenRect(const engine::RectTransform* rect)
{
    if (rect == nullptr)
    {
        return {};
    }
    // Corners run lower-left, upper-left, upper-right, lower-right.
    const std::array<engine::Vector3, 4> corners = rect->GetWorldCorners();
    return engine::Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
}

bool Counts(const engine::Touch& touch)
{
    return touch.phase == engine::TouchPhase::Began || touch.phase == engine::TouchPhase::Moved ||
           touch.phase == engine::TouchPhase::Stationary;
}

void SetShown(engine::GameObject* object, bool shown)
{
    if (object != nullptr && object->IsActiveSelf() != shown)
    {
        object->SetActive(shown);
    }
}

float FullRangeSteering(float a)
{
    // 0.2 gives 0.6; -0.5 gives -1.5, clamped to -1.
    return engine::Mathf::Clamp(3.0f * a, -1.0f, 1.0f);
}

float FullRangeForward(float a)
{
    // At 0.5 the excess over the threshold is about 0.1667, times 3 is 0.5, so the pose is 0.5. At
    // 1 the product is 2.0001, and the upper clamp keeps the result at -1.
    return 1.0f - engine::Mathf::Clamp((std::fabs(a) - FULL_STEERING_AT) * 3.0f, 0.0f, 2.0f);
}

void SetSliderValue(engine::Slider* slider, float value)
{
    if (slider != nullptr && slider->GetValue() != value)
    {
        slider->SetValueWithoutNotify(value);
    }
}

} // namespace raceinput

void RaceInputElement::Setup(const ConfigData& configData, std::function<void()> restartCallback)
{
    mConfigData = configData;
    mRestartCallback = std::move(restartCallback);
    if (ButtonObjRestart != nullptr)
    {
        // Setup may run again: the flag prevents a second listener, which would restart twice per
        // click. The listener reads the stored callback when clicked, so a new callback needs no
        // rebinding.
        if (!mRestartBound)
        {
            ButtonObjRestart->OnClick().AddListener([this] { OnRestartClick(); });
            mRestartBound = true;
        }
        raceinput::SetShown(ButtonObjRestart->GetGameObject(), mConfigData.LowerRestartButton);
    }
}

bool RaceInputElement::IsActive() const
{
    return GetGameObject() != nullptr && GetGameObject()->IsActiveSelf();
}

void RaceInputElement::SetActive(bool active)
{
    if (active)
    {
        mActivatedAt = engine::Time::Current().FrameRealtime();
    }
    raceinput::SetShown(GetGameObject(), active);
}

void RaceInputElement::OnRestartClick()
{
    InvokeRestart();
}

void RaceInputElement::InvokeRestart()
{
    if (mRestartCallback)
    {
        mRestartCallback();
    }
}

void RaceInputElement::SetPressed(engine::Image* background, bool& state, bool pressed) const
{
    if (state == pressed)
    {
        return;
    }
    state = pressed;
    if (background != nullptr)
    {
        background->SetColor(pressed ? ColorButtonPressed : ColorButtonReleased);
    }
}

float RaceInputElement::SinceActivation() const
{
    // Subtracts in double before narrowing: a float near 100000 seconds moves in steps of about
    // 0.008.
    return static_cast<float>(engine::Time::Current().FrameRealtime() - mActivatedAt);
}

void RaceInputElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ButtonObjRestart);
}

} // namespace korveld
