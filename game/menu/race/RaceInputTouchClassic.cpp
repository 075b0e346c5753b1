/*
 * Turns touches on one of two steering panels into race input and smooths the forward pose on the
 * way. Setup picks the active panel that InputUpdate reads, and it also drops the pose filter.
 * Smoothing therefore needs SetActive(true) after Setup; until then the pose passes through
 * unchanged.
 */
#include "game/menu/race/RaceInputTouchClassic.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "game/menu/race/SteeringPanelElement.h"
#include "game/race/Filter.h"

namespace korveld
{

void RaceInputTouchClassic::Setup(const ConfigData& configData, std::function<void()> restartCallback)
{
    RaceInputElement::Setup(configData, std::move(restartCallback));
    const bool right = mConfigData.TouchSteeringSide == ConfigData::ETouchSteeringSide::Right;
    mActiveSteeringPanel = right ? SteeringRightElement : SteeringLeftElement;
    SteeringPanelElement* other = right ? SteeringLeftElement : SteeringRightElement;
    if (other != nullptr)
    {
        other->SetActive(false);
    }
    if (mActiveSteeringPanel != nullptr)
    {
        mActiveSteeringPanel->SetActive(true);
        mActiveSteeringPanel->Setup(mConfigData);
    }
    mPoseFilter.reset();
}

void RaceInputTouchClassic::SetActive(bool active)
{
    RaceInputElement::SetActive(active);
    if (active)
    {
        // A fresh filter for each activation keeps poses from an earlier run out of the first
        // frames of the next.
        mPoseFilter = std::make_shared<Filter>(raceinput::POSE_FILTER_SECONDS, raceinput::POSE_FILTER_SAMPLES);
        return;
    }
    for (SteeringPanelElement* panel : {SteeringLeftElement, SteeringRightElement})
    {
        if (panel != nullptr)
        {
            panel->SetActive(false);
        }
    }
    mPoseFilter.reset();
}

RaceControlInput RaceInputTouchClassic::InputUpdate()
{
    if (mActiveSteeringPanel == nullptr)
    {
        // Without a panel the caller gets a value-initialized input instead of a null dereference.
        return {};
    }
    RaceControlInput input = engine::Input::TouchSupported() ? mActiveSteeringPanel->TouchSteerUpdate()
                                                             : mActiveSteeringPanel->MouseSimUpdate();
    // Only Forward goes through the filter; the other inputs are returned as the panel gave them.
    // The unscaled frame time keeps the smoothing independent of the game's time scale.
    if (mPoseFilter != nullptr)
    {
        input.Forward =
            mPoseFilter->Update(input.Forward, SinceActivation(), engine::Time::Current().UnscaledDeltaTime());
    }
    return input;
}

void RaceInputTouchClassic::OnRestartClick()
{
    RaceInputElement::OnRestartClick();
    if (mPoseFilter != nullptr)
    {
        // Poses from before the restart would otherwise still weigh on the first ones after it.
        mPoseFilter->Clear();
    }
}

void RaceInputTouchClassic::RemapReferences(const engine::CloneContext& context)
{
    RaceInputElement::RemapReferences(context);
    context.Remap(SteeringLeftElement);
    context.Remap(SteeringRightElement);
}

} // namespace korveld
