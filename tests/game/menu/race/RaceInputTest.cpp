// The race page's on-screen controls headless: the set the settings choose, fed with scripted touches, the
// pointer and the device's tilt through the race page, and what reaches the race controller.

#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/SteeringPanelElement.h"
#include "tests/support/racescreens/RaceScreensRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace korveld::racescreens
{
namespace
{

using engine::Vector2;
using EActionButton = ConfigData::EActionButton;
using EInputType = ConfigData::EInputType;
using ETouchMode = ConfigData::ETouchMode;

// Poses pass through a filter, so the classic tests compare them after a hold longer than its
// window. The bar and tilt tests use a wider 2e-3, because their inputs fall slightly off the
// round values.
constexpr float POSE_TOLERANCE = 1e-4f;

/// A point across a screen rectangle: `u` and `v` from 0 (left, bottom) to 1.
Vector2 Across(const engine::Rect& rect, float u, float v = 0.5f)
{
    // Nothing clamps u or v, so values beyond 0 to 1 give points outside the rectangle. With x =
    // 100 and width = 200, u = 0.25 gives x = 150.
    return Vector2(rect.x + rect.width * u, rect.y + rect.height * v);
}

Vector2 CentreOf(const engine::Image* image)
{
    return Across(raceinput::ScreenRect(image->GetRectTransform()), 0.5f);
}

// Works from the object's RectTransform alone, so it needs no Image. The pointer is dereferenced
// and must not be null.
Vector2 CentreOf(const engine::GameObject* object)
{
    return Across(raceinput::ScreenRect(engine::RectTransform::Of(*object)), 0.5f);
}

// Drives the race page through a scripted input backend and reads the outcome from a fake race
// controller. A test queues frames on the script, a flush of the host plays them, and the
// controller's Inputs list then holds what the active control set reported. Fingers and keys stay
// down between calls until a later frame releases them, so a test that reuses the page must lift
// them first.
class RaceInputTest : public ::testing::Test
{
protected:
    // Must stay the first member: race and script are references taken from the rig, and members
    // are initialised in declaration order.
    RaceScreensRig rig;
    FakeRaceScreenController& race = rig.Race();
    // This is the configuration held by the state service, not a copy. A write here changes what
    // the page reads the next time it sets up its controls.
    ConfigData& config = StateService::Get().ConfigState;
    engine::ScriptedInputBackend& script = rig.Menu().Host().Script();

    // Turns on all five capability flags for the touch and tilt tests. The pointer test replaces
    // them with the default set before it starts its run.
    void SetUp() override { script.SetCapabilities(engine::InputCapabilities{true, true, true, true, true}); }
    void TearDown() override { script.SetCapabilities(engine::InputCapabilities{}); }

    // Looked up again on each call rather than cached, so the restart callback in Reset resolves
    // the page when it fires.
    RaceMenuRace* Page() { return rig.Page<RaceMenuRace>(); }

    /// A live run with these settings, past the start push.
    void StartRun(EInputType type, ETouchMode mode = ETouchMode::Classic)
    {
        // The settings have to be written before the run starts, because the page picks and lays
        // out its control set from them as it opens.
        config.InputType = type;
        config.TouchMode = mode;
        rig.StartLiveRun();
        race.RaceTime = 2.0f;
    }

    /// The set laid out again for changed settings, as the page's opening does it.
    void Reset(RaceInputElement& element)
    {
        // The release is flushed while the set is still active, so it sees the fingers go up
        // before it is hidden and laid out again. Otherwise a touch from the previous case could
        // carry over into the new layout.
        script.AddFrame().ReleaseAll();
        rig.Menu().Host().Flush();
        // Setup runs while the set is inactive, and the activation after it brings the new layout
        // to the screen. Changing config alone does not alter a set that is already open.
        element.SetActive(false);
        element.Setup(config, [this] { Page()->OnRestartClick(); });
        element.SetActive(true);
    }

    /// Puts fingers down at `positions` (ids 1, 2, ...), holds them for 0.2 s (the pose filter's window is
    /// 0.1 s) and answers the last input the controller got; the fingers stay down.
    FakeRaceScreenController::Input Touch(const std::vector<Vector2>& positions, int frames = 12)
    {
        // The down frame is only queued here. It is played by the flush inside Hold, together with
        // the holding frames, so Touch with 12 frames plays 13 in all.
        engine::ScriptedFrame& down = script.AddFrame();
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            // Ids follow the order of the positions, starting at 1. Tests that move a finger later
            // rely on this, and Lift uses the same numbering.
            down.FingerDown(static_cast<int64_t>(i + 1), positions[i]);
        }
        return Hold(frames);
    }
    FakeRaceScreenController::Input Hold(int frames = 12)
    {
        // Cleared before the flush, so the list covers just the frames played by this call,
        // including frames the test queued beforehand such as a finger move.
        race.Inputs.clear();
        for (int i = 0; i < frames; ++i)
        {
            script.AddFrame();
        }
        rig.Menu().Host().Flush();
        // A page that has stopped feeding the controller fails here. The default input returned
        // below merely keeps the caller from reading the back of an empty list.
        EXPECT_FALSE(race.Inputs.empty());
        return race.Inputs.empty() ? FakeRaceScreenController::Input{} : race.Inputs.back();
    }
    // Needs the positions in the same order as the matching Touch, since the ids are rebuilt from
    // the index. With no positions it plays a frame without finger events.
    void Lift(const std::vector<Vector2>& positions)
    {
        engine::ScriptedFrame& up = script.AddFrame();
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            up.FingerUp(static_cast<int64_t>(i + 1), positions[i]);
        }
        // After the flush the list holds what was reported from the lifting frame on, which lets a
        // test check the moment of release without the held frames before it.
        race.Inputs.clear();
        rig.Menu().Host().Flush();
    }
};

TEST_F(RaceInputTest, TheSettingsChooseOneSetForALiveRun)
{
    struct Case
    {
        EInputType type;
        ETouchMode mode;
        // The set expected to show; an empty string means that the input type has no on-screen
        // controls.
        const char* shown;
    };
    const Case cases[] = {
        {EInputType::Accelerometer, ETouchMode::Continuous, "InputMotion"},
        {EInputType::TouchKeys, ETouchMode::Continuous, "InputTouch"},
        {EInputType::TouchKeys, ETouchMode::Classic, "InputTouchClassic"},
        {EInputType::Keyboard, ETouchMode::Classic, ""},
        {EInputType::Gamepad, ETouchMode::Continuous, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        config.InputType = c.type;
        config.TouchMode = c.mode;
        // Switched on for all cases, so that a set with on-screen controls must show its own
        // restart button and the page must hide the upper one.
        config.LowerRestartButton = true;
        rig.StartLiveRun();
        RaceMenuRace* page = Page();
        // The name is wrapped in a std::string so that the text is compared; two plain character
        // pointers would compare addresses.
        EXPECT_EQ(page->InputMotion->IsActive(), std::string(c.shown) == "InputMotion");
        EXPECT_EQ(page->InputTouch->IsActive(), std::string(c.shown) == "InputTouch");
        EXPECT_EQ(page->InputTouchClassic->IsActive(), std::string(c.shown) == "InputTouchClassic");
        // A set with its own restart button hides the upper one.
        const bool own = std::string(c.shown).size() > 0;
        EXPECT_EQ(page->ButtonRestart->GetGameObject()->IsActiveSelf(), !own);
        if (own)
        {
            const RaceInputElement* element = page->InputElementFor(config);
            EXPECT_TRUE(element->ButtonObjRestart->GetGameObject()->IsActiveSelf());
        }
        // Going back to the start menu lets the next case open the race page afresh, which is when
        // the set is chosen from the changed settings.
        rig.Manager().TransitionBackTo(typeid(RaceMenuStart));
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
        EXPECT_FALSE(page->InputMotion->IsActive() || page->InputTouch->IsActive() ||
                     page->InputTouchClassic->IsActive())
            << "leaving the page hides every set";
    }
    // The tilt case ran first in the loop, so this would catch a reader left on by it through the
    // later cases.
    EXPECT_FALSE(engine::Input::GyroEnabled()) << "the tilt reader is released with its set";
}

TEST_F(RaceInputTest, ClassicTouchValues)
{
    StartRun(EInputType::TouchKeys, ETouchMode::Classic);
    RaceInputTouchClassic* set = Page()->InputTouchClassic;
    // One row per layout and finger combination. Strip fingers are put down before button fingers,
    // so they get the lower ids, and the expected values are those reached after the hold.
    struct Case
    {
        const char* name;
        bool rightSide;
        bool defaultHocke;
        /// Fingers: across the strip (0..1) for values >= 0, or a button.
        std::vector<float> strip;
        std::vector<EActionButton> buttons;
        float steering;
        float forward;
        bool jump;
    };
    // A strip position u gives 2u - 1, times a gain of 1.1, limited to the range -1 to 1. So 0.25
    // gives -0.5 and then -0.55, while 0.955 gives 0.91 and then 1.001, which is cut to 1. Fingers
    // at both ends cancel out. For the pose, 1 is tuck, 0 neutral and -1 upright; the default tuck
    // setting replaces 0 as the value without a pose button.
    const Case cases[] = {
        {"no finger", false, false, {}, {}, 0.0f, 0.0f, false},
        {"centre", false, false, {0.5f}, {}, 0.0f, 0.0f, false},
        {"a quarter", false, false, {0.25f}, {}, -0.55f, 0.0f, false},
        {"95.5 % already full", false, false, {0.955f}, {}, 1.0f, 0.0f, false},
        {"both edges at once", false, false, {0.0f, 0.9999f}, {}, 0.0f, 0.0f, false},
        {"steer and jump", false, false, {0.75f}, {EActionButton::PressJump}, 0.55f, 0.0f, true},
        {"tuck", false, false, {}, {EActionButton::Hocke}, 0.0f, 1.0f, false},
        {"upright wins over tuck",
         false,
         false,
         {},
         {EActionButton::Hocke, EActionButton::Upright},
         0.0f,
         -1.0f,
         false},
        {"right-hand panel", true, false, {0.75f}, {EActionButton::Upright}, 0.55f, -1.0f, false},
        {"default tuck", false, true, {}, {}, 0.0f, 1.0f, false},
        {"default tuck, neutral", false, true, {}, {EActionButton::Neutral}, 0.0f, 0.0f, false},
        {"default tuck, upright", true, true, {0.5f}, {EActionButton::Upright}, 0.0f, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        config.TouchSteeringSide =
            c.rightSide ? ConfigData::ETouchSteeringSide::Right : ConfigData::ETouchSteeringSide::Left;
        config.TouchClassicDefaultHocke = c.defaultHocke;
        // The page stays open across the cases, so the new side and default pose take effect only
        // through this new layout. The panel and its rectangles are read after it.
        Reset(*set);
        SteeringPanelElement* panel = set->ActiveSteeringPanel();
        // Asserted rather than expected, because the finger positions below are measured on this
        // panel.
        ASSERT_EQ(panel, c.rightSide ? set->SteeringRightElement : set->SteeringLeftElement);
        EXPECT_FALSE(
            (c.rightSide ? set->SteeringLeftElement : set->SteeringRightElement)->GetGameObject()->IsActiveSelf());
        std::vector<Vector2> fingers;
        for (float u : c.strip)
        {
            fingers.push_back(Across(panel->SteeringTouchRect(), u));
        }
        for (EActionButton button : c.buttons)
        {
            fingers.push_back(CentreOf(panel->GetButtonImage(button)));
        }
        const FakeRaceScreenController::Input input = Touch(fingers);
        EXPECT_NEAR(input.Steering, c.steering, 1e-4f);
        EXPECT_NEAR(input.Pose, c.forward, POSE_TOLERANCE);
        EXPECT_EQ(input.Jump, c.jump);
        for (EActionButton button : c.buttons)
        {
            EXPECT_TRUE(panel->ButtonState(SteeringPanelElement::ActionToIdx(button)))
                << "a held button shows pressed, whichever finger was tested last";
        }
        if (!c.strip.empty())
        {
            // The left-hand panel mirrors its indicator.
            const float s = c.rightSide ? c.steering : -c.steering;
            // The indicator shows only while a finger steers, even when the steering comes out as
            // 0, as with the centre case.
            EXPECT_TRUE(panel->SteeringSlider->GetGameObject()->IsActiveSelf());
            // Maps -1 to 1 onto the slider's 0 to 1. Left-hand steering of -0.55 is mirrored to
            // 0.55 and gives 0.775, the same as right-hand steering of 0.55.
            EXPECT_NEAR(panel->SteeringSlider->GetValue(), (s + 1.0f) * 0.5f, 1e-4f);
        }
        else
        {
            EXPECT_FALSE(panel->SteeringSlider->GetGameObject()->IsActiveSelf());
        }
        // Each case ends with its fingers up, because the next one reuses ids from 1.
        Lift(fingers);
    }
}

TEST_F(RaceInputTest, ClassicFingersAndHiddenButtons)
{
    StartRun(EInputType::TouchKeys, ETouchMode::Classic);
    RaceInputTouchClassic* set = Page()->InputTouchClassic;
    SteeringPanelElement* panel = set->ActiveSteeringPanel();
    const engine::Rect strip = panel->SteeringTouchRect();

    // A finger sliding out of the strip keeps steering at the edge it left by.
    const Vector2 inside = Across(strip, 0.8f);
    Touch({inside});
    // Id 1 is the finger that Touch just put down. The target is outside the strip both sideways
    // and in height, so steering can go on only if the finger is remembered from where it landed.
    script.AddFrame().FingerMove(1, Vector2(strip.XMax() + 200.0f, strip.y + strip.height * 2.0f));
    EXPECT_FLOAT_EQ(Hold().Steering, 1.0f);
    // The panel keeps the id of the steering finger, and -1 stands for none. It has to go back to
    // -1 on release, as checked below.
    EXPECT_NE(panel->LastSteeringFingerId(), -1);
    // The frame the finger lifts gives nothing.
    Lift({Vector2(strip.XMax() + 200.0f, strip.y)});
    ASSERT_FALSE(race.Inputs.empty());
    EXPECT_FLOAT_EQ(race.Inputs.back().Steering, 0.0f);
    EXPECT_EQ(panel->LastSteeringFingerId(), -1);

    // A finger that lands outside the strip never steers, however it moves beside it.
    const Vector2 outside(strip.XMax() + 40.0f, strip.y + strip.height * 2.5f);
    // The start point misses the strip in both directions, and the move then changes only x.
    // Steering must stay at 0 since this finger was not taken up when it landed.
    Touch({outside});
    script.AddFrame().FingerMove(1, Vector2(strip.XMax() + 300.0f, outside.y));
    EXPECT_FLOAT_EQ(Hold().Steering, 0.0f);
    Lift({outside});

    // The hidden one of tuck and neutral never reports a press.
    for (bool defaultHocke : {false, true})
    {
        SCOPED_TRACE(defaultHocke ? "default tuck" : "default neutral");
        config.TouchClassicDefaultHocke = defaultHocke;
        Reset(*set);
        // The button for the pose that is already the default is hidden, and the other one takes
        // its place: default tuck shows neutral, default neutral shows tuck.
        EXPECT_EQ(panel->ButtonHocke->GetGameObject()->IsActiveSelf(), !defaultHocke);
        EXPECT_EQ(panel->ButtonNeutral->GetGameObject()->IsActiveSelf(), defaultHocke);
        const EActionButton hidden = defaultHocke ? EActionButton::Hocke : EActionButton::Neutral;
        const Vector2 at = CentreOf(panel->GetButtonImage(hidden));
        // A hidden button still has a rectangle, so a hit test on position alone would report a
        // press. The panel is asked directly here, and then through real frames below.
        EXPECT_FALSE(panel->IsButtonPressed(hidden, at));
        Touch({at});
        EXPECT_FALSE(panel->ButtonState(SteeringPanelElement::ActionToIdx(hidden)));
        Lift({at});
    }
}

TEST_F(RaceInputTest, ClassicWithThePointer)
{
    // Has to come before the run starts, so that the page sets up its controls without the touch
    // capabilities given by SetUp.
    script.SetCapabilities(engine::InputCapabilities{});
    StartRun(EInputType::TouchKeys, ETouchMode::Classic);
    SteeringPanelElement* panel = Page()->InputTouchClassic->ActiveSteeringPanel();
    const engine::Rect strip = panel->SteeringTouchRect();
    race.Inputs.clear();
    // The pointer gets no gain; dragged out of the strip it holds the strip's edge; released, nothing.
    script.AddFrame().MouseAt(Across(strip, 0.955f)).Hold(engine::KeyCode::Mouse0);
    // 2 × 0.955 - 1 = 0.91. With the finger gain of 1.1 this would already be full steering, so
    // the value tells the two paths apart.
    EXPECT_NEAR(Hold().Steering, 0.91f, 1e-4f);
    // The mouse button is still down from the earlier frame. The point lies left of the strip and
    // above it, and the steering holds at the left edge's -1.
    script.AddFrame().MouseAt(Vector2(strip.x - 100.0f, strip.y + strip.height * 3.0f));
    EXPECT_FLOAT_EQ(Hold().Steering, -1.0f);
    // Sliding onto the button with the mouse held counts as a press; no new click is needed.
    script.AddFrame().MouseAt(CentreOf(panel->ButtonUpright));
    EXPECT_NEAR(Hold().Pose, -1.0f, POSE_TOLERANCE);
    script.AddFrame().Release(engine::KeyCode::Mouse0);
    const FakeRaceScreenController::Input released = Hold();
    EXPECT_FLOAT_EQ(released.Steering, 0.0f);
    // Hold plays enough frames for the filtered pose to return from -1 to 0 before it is read.
    EXPECT_NEAR(released.Pose, 0.0f, POSE_TOLERANCE);
    EXPECT_FALSE(panel->SteeringSlider->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(panel->ButtonState(SteeringPanelElement::ActionToIdx(EActionButton::Upright)));
}

TEST_F(RaceInputTest, ContinuousBarValues)
{
    StartRun(EInputType::TouchKeys, ETouchMode::Continuous);
    RaceInputTouch* set = Page()->InputTouch;
    const engine::Rect left = raceinput::ScreenRect(set->TouchBarLeft);
    const engine::Rect right = raceinput::ScreenRect(set->TouchBarRight);
    // Bar positions: left bar from -1 (outer edge) to 0, right bar from 0 to 1 (outer edge).
    auto at = [&](float a) { return a < 0.0f ? Across(left, 1.0f + a) : Across(right, a); };
    struct Case
    {
        const char* name;
        std::vector<float> positions;
        float steering;
        float forward;
    };
    // With a as the distance from the inner edge, steering is 3a up to 1 and the pose is 2 - 3a up
    // to 1. At 0.5 that is full steering with pose 0.5, at 0.8 pose -0.4. Steering from both bars
    // adds up, so opposite fingers cancel, while the lowest pose wins: -0.8 with 0.5 gives
    // steering 0 and pose -0.4.
    const Case cases[] = {
        {"no finger: tuck", {}, 0.0f, 1.0f},     {"inner sixth", {1.0f / 6.0f}, 0.5f, 1.0f},
        {"a third", {0.3334f}, 1.0f, 1.0f},      {"two thirds", {2.0f / 3.0f}, 1.0f, 0.0f},
        {"outer edge", {0.9999f}, 1.0f, -1.0f},  {"left outer edge", {-0.9999f}, -1.0f, -1.0f},
        {"mirrored", {-0.5f, 0.5f}, 0.0f, 0.5f}, {"the most upright finger decides", {-0.8f, 0.5f}, 0.0f, -0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Vector2> fingers;
        for (float a : c.positions)
        {
            fingers.push_back(at(a));
        }
        const FakeRaceScreenController::Input input = Touch(fingers, 2);
        EXPECT_NEAR(input.Steering, c.steering, 2e-3f);
        EXPECT_NEAR(input.Pose, c.forward, 2e-3f);
        EXPECT_FALSE(input.Jump);
        // The indicator on the steering side: (|steering| - forward + 1) / 3.
        EXPECT_EQ(set->SliderLeftState(), c.steering < -1e-3f);
        EXPECT_EQ(set->SliderRightState(), c.steering > 1e-3f);
        if (c.steering > 1e-3f)
        {
            // Computed from the reported input rather than the table, so rounding in the positions
            // does not count twice. Steering 1 with pose 0 gives 2 × 0.333 = 0.666.
            EXPECT_NEAR(set->SliderRight->GetValue(), (input.Steering - input.Pose + 1.0f) * 0.333f, 1e-4f);
        }
        Lift(fingers);
    }

    // Both jump areas press-jump and light up together.
    const FakeRaceScreenController::Input jump = Touch({CentreOf(set->ButtonObjects[1])}, 2);
    EXPECT_TRUE(jump.Jump);
    // Only area 1 is touched, yet areas 0 and 1 must both report the pressed state.
    EXPECT_TRUE(set->ButtonState(0) && set->ButtonState(1));
    Lift({CentreOf(set->ButtonObjects[1])});
    // The restart area is hidden without the lower restart button and does nothing.
    ASSERT_FALSE(set->ButtonObjects[2]->IsActiveSelf());
    Touch({CentreOf(set->ButtonObjects[2])}, 2);
    // A restart would have left the race page, so its still being open shows that the hidden area
    // ignored the finger.
    EXPECT_TRUE(rig.IsOpen<RaceMenuRace>());
}

TEST_F(RaceInputTest, ContinuousRestartAreaRestartsOnce)
{
    config.LowerRestartButton = true;
    StartRun(EInputType::TouchKeys, ETouchMode::Continuous);
    RaceInputTouch* set = Page()->InputTouch;
    ASSERT_TRUE(set->ButtonObjects[2]->IsActiveSelf());
    // Opening the run may already have put the racers to the start, so the count is taken as a
    // baseline.
    const int resets = race.CountCalls("SetToStart");
    // The finger rests on the area for several frames; the page restarts once (and the power start, opening,
    // puts the racers to the start once more).
    script.AddFrame().FingerDown(1, CentreOf(set->ButtonObjects[2]));
    for (int i = 0; i < 6; ++i)
    {
        script.AddFrame();
    }
    rig.Menu().Host().Flush();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    // A few more frames after the change of page give a repeated restart the chance to show up in
    // the count.
    rig.Frames(5);
    // One call comes from the restart and one from the opening of the power start. A restart on
    // each frame of the resting finger would push the count higher.
    EXPECT_EQ(race.CountCalls("SetToStart"), resets + 2);
}

TEST_F(RaceInputTest, TiltValuesAndButtons)
{
    config.MotionInputSensitivity = 0.5f;
    StartRun(EInputType::Accelerometer);
    RaceInputMotion* set = Page()->InputMotion;
    EXPECT_TRUE(set->HasTiltReader());
    EXPECT_TRUE(engine::Input::GyroEnabled());
    // The gyroscope's gravity times the gain (sensitivity × 14 + 1, or × 5 + 1 under full-range steering).
    auto tiltFrame = [&](float tilt, float gain)
    {
        engine::GyroState gyro;
        gyro.gravity = engine::Vector3(tilt / gain, -1.0f, 0.0f);
        return &script.AddFrame().Gyro(gyro);
    };
    struct Case
    {
        const char* name;
        ConfigData::EMotionMode mode;
        float tilt;
        /// A finger on this action's button, or none.
        EActionButton press;
        float steering;
        float forward;
        bool jump;
    };
    // Outside full range the tilt is the steering and the buttons set the pose. Under full range
    // the tilt t gives both: steering 3t up to 1 and pose 2 - 3|t| up to 1. So 0.5 gives 1 and
    // 0.5, while -0.2 gives -0.6 and a full tuck.
    const Case cases[] = {
        {"tilt alone", ConfigData::EMotionMode::DefaultNeutral, 0.2f, EActionButton::None, 0.2f, 0.0f, false},
        {"upright", ConfigData::EMotionMode::DefaultNeutral, -0.3f, EActionButton::Upright, -0.3f, -1.0f, false},
        {"tuck", ConfigData::EMotionMode::DefaultNeutral, 0.0f, EActionButton::Hocke, 0.0f, 1.0f, false},
        {"jump", ConfigData::EMotionMode::DefaultNeutral, 0.0f, EActionButton::PressJump, 0.0f, 0.0f, true},
        {"default tuck", ConfigData::EMotionMode::DefaultHocke, 0.1f, EActionButton::None, 0.1f, 1.0f, false},
        {"full range at 0.5", ConfigData::EMotionMode::FullRangeSteering, 0.5f, EActionButton::None, 1.0f, 0.5f, false},
        {"full range, small tilt", ConfigData::EMotionMode::FullRangeSteering, -0.2f, EActionButton::PressJump, -0.6f,
         1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        config.MotionMode = c.mode;
        Reset(*set);
        // Sensitivity is 0.5, so the gain is 0.5 × 5 + 1 = 3.5 under full range and 0.5 × 14 + 1 =
        // 8 otherwise.
        const float gain = c.mode == ConfigData::EMotionMode::FullRangeSteering ? 3.5f : 8.0f;
        std::vector<Vector2> fingers;
        for (std::size_t i = 0; i < RaceInputMotion::BUTTON_COUNT; ++i)
        {
            // The button is found by its action because the layout depends on the mode and the
            // slots.
            if (c.press != EActionButton::None && set->Functions()[i] == c.press)
            {
                fingers.push_back(CentreOf(set->ButtonObjects[i]));
            }
        }
        // Fails if the wanted action has no button in this layout, or has two.
        ASSERT_EQ(fingers.size(), c.press == EActionButton::None ? 0u : 1u);
        engine::ScriptedFrame* frame = tiltFrame(c.tilt, gain);
        if (!fingers.empty())
        {
            frame->FingerDown(1, fingers[0]);
        }
        const FakeRaceScreenController::Input input = Hold();
        EXPECT_NEAR(input.Steering, c.steering, 1e-4f);
        EXPECT_NEAR(input.Pose, c.forward, 2e-3f);
        EXPECT_EQ(input.Jump, c.jump);
        // The sliders show the tilt itself, not the steering made from it: at full range with 0.5
        // the steering is 1 but the right slider stays at 0.5. The slider for the other direction
        // stays at 0.
        EXPECT_NEAR(set->SliderSteeringRight->GetValue(), std::max(0.0f, c.tilt), 1e-4f);
        EXPECT_NEAR(set->SliderSteeringLeft->GetValue(), std::max(0.0f, -c.tilt), 1e-4f);
        Lift(fingers);
    }
}

TEST_F(RaceInputTest, TiltButtonLayoutFromTheSlots)
{
    using F = RaceInputMotion::ButtonFunctions;
    constexpr EActionButton N = EActionButton::None;
    constexpr EActionButton H = EActionButton::Hocke;
    constexpr EActionButton U = EActionButton::Upright;
    constexpr EActionButton J = EActionButton::PressJump;
    constexpr EActionButton Z = EActionButton::Neutral;
    struct Case
    {
        const char* name;
        std::array<EActionButton, 4> slots;
        ConfigData::EMotionMode mode;
        F expected; // small 0, 1, 2, 3, large 4, 5
    };
    // Slots 0 and 1 fill small buttons 0 and 1 or share large button 4; slots 2 and 3 do the same
    // with 2, 3 and 5. A pair becomes large when one slot is empty or both hold the same action.
    // Full range blanks the poses after the size is chosen: press-jump beside upright stays on its
    // small button, while press-jump beside an empty slot gets the large one.
    const Case cases[] = {
        {"defaults", {U, H, J, N}, ConfigData::EMotionMode::DefaultNeutral, {U, H, N, N, N, J}},
        {"one action twice: one large button",
         {H, H, J, J},
         ConfigData::EMotionMode::DefaultNeutral,
         {N, N, N, N, H, J}},
        {"only the second slot", {N, Z, U, J}, ConfigData::EMotionMode::DefaultHocke, {N, N, U, J, Z, N}},
        {"full range keeps press-jump only",
         {U, H, J, N},
         ConfigData::EMotionMode::FullRangeSteering,
         {N, N, N, N, N, J}},
        {"full range, press-jump beside a pose",
         {J, U, H, J},
         ConfigData::EMotionMode::FullRangeSteering,
         {J, N, N, J, N, N}},
        {"nothing", {N, N, N, N}, ConfigData::EMotionMode::DefaultNeutral, {N, N, N, N, N, N}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh configuration for each row keeps the slots and mode of the table out of the
        // shared settings used by the page below.
        ConfigData settings;
        settings.MotionInputButtons = c.slots;
        settings.MotionMode = c.mode;
        EXPECT_EQ(RaceInputMotion::SetupButtons(settings), c.expected);
    }

    // On the page: only the buttons with an action show, each with its action's icon.
    config.MotionMode = ConfigData::EMotionMode::FullRangeSteering;
    StartRun(EInputType::Accelerometer);
    RaceInputMotion* set = Page()->InputMotion;
    for (std::size_t i = 0; i < RaceInputMotion::BUTTON_COUNT; ++i)
    {
        // The slots are left as they are in the shared configuration, with press-jump alone in the
        // second pair, so large button 5 is the only one left under full range.
        EXPECT_EQ(set->ButtonObjects[i]->IsActiveSelf(), i == 5) << i;
    }
    EXPECT_EQ(set->ButtonImages[5]->GetSpritePath(), set->ImagePressJump);
}

TEST_F(RaceInputTest, LowerRestartButtonRestarts)
{
    config.LowerRestartButton = true;
    StartRun(EInputType::TouchKeys, ETouchMode::Classic);
    RaceInputTouchClassic* set = Page()->InputTouchClassic;
    ASSERT_TRUE(set->HasPoseFilter());
    rig.Click(set->ButtonObjRestart);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    // Leaving for the power start has to hide the controls as well, or they would stay over the
    // next page.
    EXPECT_FALSE(set->IsActive());
}

TEST_F(RaceInputTest, SnapshotsOfEachSet)
{
    struct Case
    {
        const char* name;
        EInputType type;
        ETouchMode mode;
    };
    const Case cases[] = {
        {"race_controls_tilt", EInputType::Accelerometer, ETouchMode::Classic},
        {"race_controls_continuous", EInputType::TouchKeys, ETouchMode::Continuous},
        {"race_controls_classic", EInputType::TouchKeys, ETouchMode::Classic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned for each case, so the lower restart button appears in the continuous picture
        // and is switched off again for the classic one.
        config.LowerRestartButton = c.mode == ETouchMode::Continuous;
        StartRun(c.type, c.mode);
        // Fixed speed and progress keep the rest of the race display the same from run to run, so
        // the pictures can be compared.
        race.Speed = 74.0f;
        race.FocusedProgress = 0.3f;
        RaceMenuRace* page = Page();
        std::vector<Vector2> fingers;
        if (c.type == EInputType::Accelerometer)
        {
            engine::GyroState gyro;
            gyro.gravity = engine::Vector3(0.05f, -1.0f, 0.0f);
            // The tilt goes in its own frame ahead of the finger and has to last through the
            // frames that Touch plays.
            script.AddFrame().Gyro(gyro);
            fingers.push_back(CentreOf(page->InputMotion->ButtonObjects[0]));
        }
        else if (c.mode == ETouchMode::Continuous)
        {
            fingers.push_back(Across(raceinput::ScreenRect(page->InputTouch->TouchBarRight), 0.5f));
        }
        else
        {
            SteeringPanelElement* panel = page->InputTouchClassic->ActiveSteeringPanel();
            fingers.push_back(Across(panel->SteeringTouchRect(), 0.7f));
            fingers.push_back(CentreOf(panel->ButtonPressJump));
        }
        Touch(fingers, 4);
        // Taken while the fingers are still down, so the picture shows pressed buttons and moved
        // indicators; the lift comes afterwards.
        rig.Menu().Snapshot(c.name);
        Lift(fingers);
        rig.Manager().TransitionBackTo(typeid(RaceMenuStart));
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    }
}

} // namespace
} // namespace korveld::racescreens
