// Key and axis bindings of the input settings (a key or axis another function holds is refused, its own is
// accepted, Escape and None change nothing), the capture of a key or of an axis moved past its start value, and
// the count badge.

#include "game/menu/CountCircle.h"
#include "game/menu/InputBindings.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld::menu
{
namespace
{

using Key = ConfigData::EKeyboardKey;

// The cases run in order on one shared config, so a later row may rest on an earlier one: Left
// takes 97 in the third row, and that is why Right is refused 97 in the fourth. Moving a row or
// adding one in between changes what the rows after it must expect.
TEST(InputBindingsTest, AssignmentsRefuseWhatAnotherFunctionOfTheSameTableHolds)
{
    ConfigData config;
    const auto defaults = config.KeyboardKeys;
    struct Case
    {
        Key function;
        std::int32_t key;
        EAssignResult expected;
    };
    const Case cases[] = {
        {Key::Left, 275, EAssignResult::Refused},    // the right arrow belongs to Right
        {Key::Left, 276, EAssignResult::Assigned},   // its own key: its own index is skipped
        {Key::Left, 97, EAssignResult::Assigned},    // a free key
        {Key::Right, 97, EAssignResult::Refused},    // now held by Left
        {Key::Restart, 27, EAssignResult::Unchanged}, // Escape
        {Key::Restart, 0, EAssignResult::Unchanged},  // None
        {Key::Hocke, 330, EAssignResult::Assigned},  // the gamepad table is checked on its own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // A copy of the whole table, taken anew for each case, so a refused or unchanged
        // assignment is shown to leave every slot alone and not just the one it was aimed at.
        const auto before = config.KeyboardKeys;
        EXPECT_EQ(AssignKeyboardKey(config, c.function, c.key), c.expected);
        if (c.expected == EAssignResult::Assigned)
        {
            EXPECT_EQ(config.KeyboardKeys[static_cast<std::size_t>(c.function)], c.key);
        }
        else
        {
            EXPECT_EQ(config.KeyboardKeys, before);
        }
    }
    // Right was refused 97 in the loop, so it must still hold its default. Index 3 is Right's slot
    // in the table.
    EXPECT_EQ(config.KeyboardKeys[static_cast<std::size_t>(Key::Right)], defaults[3]);

    // The gamepad table has holders of its own: 331 belongs to Restart there, so PressJump is
    // refused it, while 332 is free. That the loop gave 330 to the keyboard's Hocke plays no part
    // here.
    EXPECT_EQ(AssignGamepadKey(config, ConfigData::EGamepadKey::PressJump, 331), EAssignResult::Refused);
    EXPECT_EQ(AssignGamepadKey(config, ConfigData::EGamepadKey::PressJump, 332), EAssignResult::Assigned);
    // Axes follow the same rule: Y1A1 is held by steering. A name without an axis number, such as
    // Y1A, counts as no choice and gives Unchanged, not Refused.
    EXPECT_EQ(AssignGamepadAxis(config, ConfigData::EGamepadAxis::Forward, "Y1A1"), EAssignResult::Refused);
    EXPECT_EQ(AssignGamepadAxis(config, ConfigData::EGamepadAxis::Forward, "Y1A"), EAssignResult::Unchanged);
    EXPECT_EQ(AssignGamepadAxis(config, ConfigData::EGamepadAxis::Forward, "Y2A4"), EAssignResult::Assigned);
    EXPECT_EQ(config.GamepadAxis[0], "Y2A4");
    EXPECT_EQ(ReadableAxisName("Y2A4"), "Joystick 2 Axis 4");
    EXPECT_EQ(KeyboardFunctionName(Key::Restart), "Reset to Start");
}

TEST(InputBindingsTest, AxisCaptureCountsOnlyAMoveOfMoreThanHalfFromTheStartValue)
{
    // Both maps are read through lambdas that hold them by reference, so a value written here
    // later is what the next Poll sees. A key or axis not set yet reads as false or 0, because
    // operator[] inserts a default entry.
    std::map<std::string, float> axes{{"Y2A3", 0.3f}};
    std::map<std::int32_t, bool> keys;
    KeyCapture::Source source{[&](std::int32_t key) { return keys[key]; },
                              [&](const std::string& name) { return axes[name]; }};
    KeyCapture capture(true, source);
    EXPECT_FALSE(capture.Poll().has_value());
    // The start value is 0.3, so 0.7 is a move of 0.4 and too small, while 0.81 below is a move of
    // 0.51 and counts. The distance from the start decides, not the value itself.
    axes["Y2A3"] = 0.7f;
    EXPECT_FALSE(capture.Poll().has_value());
    axes["Y2A3"] = 0.81f;
    auto result = capture.Poll();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Axis, "Y2A3");
    EXPECT_EQ(result->Key, 0);
    // An earlier axis in the checking order wins.
    axes["Y1A6"] = -0.6f;
    // Y1A6 went from 0 to -0.6, so a negative move counts as well. Y2A3 still stands at 0.81 and
    // would qualify too, which makes this a real test of the order.
    EXPECT_EQ(capture.Poll()->Axis, "Y1A6");
    // Escape ends the capture without a result.
    keys[27] = true;
    result = capture.Poll();
    // A result with key 0 and an empty axis means the capture was ended, whereas an empty optional
    // means it is still waiting. Escape comes first even though both axes are still moved far
    // enough.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Key, 0);
    EXPECT_TRUE(result->Axis.empty());
}

TEST(InputBindingsTest, KeyCaptureTakesTheHeldKeyFromTheInputSystem)
{
    uitest::UiTestHost host;
    // Without a Source the capture reads the engine's input, so scripted keys count once
    // host.Frame() has played them. Script entries must therefore be added before the frame that
    // is to show them.
    KeyCapture capture(false);
    host.Frame();
    EXPECT_FALSE(capture.Poll().has_value());
    std::optional<KeyCapture::Result> seen;
    host.Script().AddFrame().Hold(engine::KeyCode::A);
    host.Frame();
    seen = capture.Poll();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->Key, static_cast<std::int32_t>(engine::KeyCode::A));
    // A is released in the same scripted frame that presses the button, so one key is held and 331
    // can come from the button alone. Two polls in that frame both report it: reading a result
    // does not use it up.
    host.Script().AddFrame().Release(engine::KeyCode::A).Hold(engine::KeyCode::JoystickButton1);
    host.Frame();
    ASSERT_TRUE(capture.Poll().has_value());
    EXPECT_EQ(capture.Poll()->Key, 331);
}

TEST(CountCircleTest, ShowsTheNumberInTheRightColourAndHidesAtZero)
{
    uitest::UiTestHost host;
    engine::Canvas& canvas = host.MakeCanvas();
    engine::RectTransform& rect = host.MakeRect(*canvas.GetGameObject(), "Badge");
    CountCircle::Widgets widgets{rect.GetGameObject(), rect.GetGameObject()->AddComponent<engine::Image>(), nullptr};
    engine::RectTransform& label = host.MakeRect(*rect.GetGameObject(), "Number");
    widgets.Text = label.GetGameObject()->AddComponent<engine::Text>();
    const MenuTextColors colors{engine::Color(0.1f, 0.1f, 0.1f, 1.0f), engine::Color(1.0f, 1.0f, 1.0f, 1.0f),
                                engine::Color(1.0f, 0.0f, 0.0f, 1.0f)};
    CountCircle badge(widgets, &colors);
    struct Case
    {
        bool hideWhenZero;
        bool dark;
        int value;
        bool visible;
        engine::Color color;
    };
    // Zero takes the warning colour; other counts take the dark or the bright colour by
    // UseDarkText. With HideWhenZero a negative count hides the badge like zero does, and the
    // colour is still set on a hidden badge, as the row with -2 checks.
    const Case cases[] = {
        {true, false, 0, false, colors.Warning}, {true, false, 1, true, colors.DefaultBright},
        {true, true, 3, true, colors.Default},   {true, false, -2, false, colors.DefaultBright},
        {false, false, 0, true, colors.Warning}, {false, true, -1, true, colors.Default},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        badge.HideWhenZero = c.hideWhenZero;
        badge.UseDarkText = c.dark;
        // Shown again before each count, so that a badge hidden by the previous row cannot pass
        // for one hidden by this row's count.
        badge.SetVisible(true);
        badge.SetCounter(c.value);
        EXPECT_EQ(badge.Visible(), c.visible);
        EXPECT_EQ(badge.Counter(), c.value);
        EXPECT_EQ(widgets.Text->GetColor(), c.color);
    }
    badge.SetInteractable(false);
    EXPECT_EQ(widgets.Background->GetColor(), badge.ColorInactive);
    badge.SetInteractable(true);
    EXPECT_EQ(widgets.Background->GetColor(), badge.ColorInteractable);
}

} // namespace
} // namespace korveld::menu
