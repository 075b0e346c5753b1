/*
 * Walks the menu from the start page to a running race, then loads that page with input and
 * changing values. ShowControls stores the control choice in the shared ConfigState, and
 * RestOnControls later reads the same state to decide where the scripted fingers go, so the two
 * must agree. AdvanceReadouts bypasses the menu and writes straight into the fake race controller.
 */
#include "tests/support/racescreens/RacePageWorkload.h"

#include "engine/input/ScriptedInputBackend.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/SteeringPanelElement.h"
#include "tests/support/racescreens/RaceScreensRig.h"

namespace korveld::racescreens
{

namespace
{
// Picks a point on the rectangle's horizontal midline: u = 0 is the left edge and 1 the right.
// With x = 100 and width = 200, u = 0.6 gives x = 220.
engine::Vector2 Across(const engine::Rect& rect, float u)
{
    return engine::Vector2(rect.x + rect.width * u, rect.y + rect.height * 0.5f);
}
} // namespace

RaceMenuRace* StartRaceWithEveryDisplay(RaceScreensRig& rig)
{
    FakeRaceScreenController& race = rig.Race();
    // Dividing by 11 keeps the ten markers strictly between the ends, from about 0.09 to 0.91. Odd
    // markers belong to the other racer and even ones to the focused racer, so both kinds appear.
    for (int i = 1; i <= 10; ++i)
    {
        race.CheckpointDistances.push_back(static_cast<float>(i) / 11.0f);
        race.Leaders.push_back(i % 2 == 0 ? ECheckpointLeader::Focused : ECheckpointLeader::Other);
    }
    race.SplitDiffs = {0.5f, -1.25f, 2.0f, -0.004f, 3.5f, -4.25f, 12.0f, -0.5f};
    race.OffPiste = true;
    rig.Manager().TransitionTo(rig.StartParameters());
    if (!rig.OpenWithin<RaceMenuStart>())
    {
        return nullptr;
    }
    rig.Page<RaceMenuStart>()->OnStartRaceClick();
    if (!rig.OpenWithin<RaceMenuPreRace>())
    {
        return nullptr;
    }
    rig.Page<RaceMenuPreRace>()->OnStartButtonClick();
    if (!rig.OpenWithin<RaceMenuRace>())
    {
        return nullptr;
    }
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    // The pop-ups are raised once the race page is open, and the three frames that follow let it
    // take them in together with the new race time.
    race.Callbacks.SplitTime(true, 12.5f);
    race.Callbacks.Jump(18.0f);
    race.RaceTime = 20.0f;
    rig.Frames(3);
    return page;
}

void ShowControls(RaceScreensRig& rig, ConfigData::EInputType type, ConfigData::ETouchMode mode)
{
    rig.Menu().Host().Script().SetCapabilities(engine::InputCapabilities{true, true, true, true, true});
    ConfigData& config = StateService::Get().ConfigState;
    config.InputType = type;
    config.TouchMode = mode;
    config.LowerRestartButton = true;
}

void RestOnControls(RaceScreensRig& rig, RaceMenuRace& page)
{
    engine::ScriptedFrame& frame = rig.Menu().Host().Script().AddFrame();
    const ConfigData& config = StateService::Get().ConfigState;
    // Anything other than Accelerometer is handled as touch, and there TouchMode alone picks the
    // layout.
    if (config.InputType == ConfigData::EInputType::Accelerometer)
    {
        engine::GyroState gyro;
        gyro.gravity = engine::Vector3(0.03f, -1.0f, 0.0f);
        frame.Gyro(gyro);
        frame.FingerDown(
            1, Across(raceinput::ScreenRect(engine::RectTransform::Of(*page.InputMotion->ButtonObjects[0])), 0.5f));
    }
    else if (config.TouchMode == ConfigData::ETouchMode::Continuous)
    {
        frame.FingerDown(1, Across(raceinput::ScreenRect(page.InputTouch->TouchBarRight), 0.6f));
        frame.FingerDown(
            2, Across(raceinput::ScreenRect(engine::RectTransform::Of(*page.InputTouch->ButtonObjects[0])), 0.5f));
    }
    else
    {
        SteeringPanelElement* panel = page.InputTouchClassic->ActiveSteeringPanel();
        frame.FingerDown(1, Across(panel->SteeringTouchRect(), 0.7f));
        frame.FingerDown(2, Across(raceinput::ScreenRect(panel->ButtonPressJump->GetRectTransform()), 0.5f));
    }
    rig.Menu().Host().Flush(2);
}

void AdvanceReadouts(FakeRaceScreenController& race, int frame)
{
    // Continues from the 20 s set at the start of the run; frame 60 gives about 20.996 s.
    race.RaceTime = 20.0f + static_cast<float>(frame) * 0.0166f;
    // Cycles through 60 to 149, so the number changes its digit count along the way.
    race.Speed = static_cast<float>(60 + frame % 90);
    race.FocusedProgress = static_cast<float>(frame % 1000) / 1000.0f;
    // Half a course apart from the focused racer: at frame 600 the focused value is 0.6 and this
    // one has wrapped round to 0.1.
    race.OtherProgress = static_cast<float>((frame + 500) % 1000) / 1000.0f;
    race.OffPiste = (frame / 60) % 2 == 0;
}

} // namespace korveld::racescreens
