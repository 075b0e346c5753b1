/*
 * Pins the numeric values and names of key codes, and the arithmetic that gives joystick and mouse
 * buttons their codes. The tests compare the lookups in both directions against a fixed table,
 * then probe the gaps between ranges and the complete list of codes. Changing a number or a name
 * breaks settings already stored, so a failure here is a compatibility problem.
 */
#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korveld::engine;

namespace
{

struct KeyCase
{
    int32_t code;
    const char* name;
};

// The stored settings depend on these numbers; the names are what the settings screens show.
constexpr KeyCase KEY_TABLE[] = {
    {8, "Backspace"},
    {9, "Tab"},
    {13, "Return"},
    {27, "Escape"},
    {32, "Space"},
    {48, "Alpha0"},
    {57, "Alpha9"},
    {97, "A"},
    {114, "R"},
    {122, "Z"},
    {256, "Keypad0"},
    {271, "KeypadEnter"},
    {273, "UpArrow"},
    {274, "DownArrow"},
    {275, "RightArrow"},
    {276, "LeftArrow"},
    {282, "F1"},
    {296, "F15"},
    {303, "RightShift"},
    {304, "LeftShift"},
    {305, "RightControl"},
    {306, "LeftControl"},
    {307, "RightAlt"},
    {308, "LeftAlt"},
    {323, "Mouse0"},
    {329, "Mouse6"},
    {330, "JoystickButton0"},
    {331, "JoystickButton1"},
    {349, "JoystickButton19"},
    {350, "Joystick1Button0"},
    {375, "Joystick2Button5"},
    {509, "Joystick8Button19"},
};

} // namespace

TEST(KeyCode, NamesAndNumbersMatchInBothDirections)
{
    // The lookup by name returns an optional, so its presence is asserted before it is
    // dereferenced.
    for (const KeyCase& c : KEY_TABLE)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(c.code)), c.name);
        ASSERT_TRUE(KeyCodeFromName(c.name).has_value());
        EXPECT_EQ(static_cast<int32_t>(*KeyCodeFromName(c.name)), c.code);
        EXPECT_TRUE(IsValidKeyCode(c.code));
    }
}

TEST(KeyCode, JoystickAndMouseButtonsFollowTheNumbering)
{
    EXPECT_EQ(JoystickButtonKey(0, 0), KeyCode::JoystickButton0);
    EXPECT_EQ(static_cast<int32_t>(JoystickButtonKey(1, 0)), 350);
    // A joystick code is 330 + joystick * 20 + button, so joystick 3 with button 7 is 397.
    // Joysticks run from 0 to 8 and buttons from 0 to 19; anything outside gives None instead of
    // spilling into a neighbouring range.
    EXPECT_EQ(static_cast<int32_t>(JoystickButtonKey(3, 7)), 330 + 60 + 7);
    EXPECT_EQ(JoystickButtonKey(9, 0), KeyCode::None);
    EXPECT_EQ(JoystickButtonKey(1, 20), KeyCode::None);
    EXPECT_EQ(JoystickButtonKey(-1, 0), KeyCode::None);
    EXPECT_EQ(MouseButtonKey(1), KeyCode::Mouse1);
    // Mouse buttons end at 6, code 329. Without the range check, button 7 would come out as 330,
    // the first joystick button.
    EXPECT_EQ(MouseButtonKey(7), KeyCode::None);
}

TEST(KeyCode, UnnamedValuesAreRejectedAndShownAsNumbers)
{
    // These values lie in gaps between named keys or beyond both ends. Their name is the plain
    // decimal number, so 314 shows as "314".
    for (int32_t code : {1, 14, 128, 255, 314, 320, 510, -5})
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsValidKeyCode(code));
        EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(code)), std::to_string(code));
    }
    EXPECT_EQ(KeyCodeName(KeyCode::None), "None");
    EXPECT_FALSE(KeyCodeFromName("space").has_value()); // names are case-sensitive
    EXPECT_FALSE(KeyCodeFromName("").has_value());
}

TEST(KeyCode, AllKeyCodesAscendUniqueAndExcludeNone)
{
    auto all = AllKeyCodes();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Comparing neighbours proves uniqueness because the list was found sorted just before.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), KeyCode::None), all.end());
    EXPECT_EQ(all.front(), KeyCode::Backspace);
    // The highest code is joystick 8 with button 19: 330 + 160 + 19 = 509.
    EXPECT_EQ(static_cast<int32_t>(all.back()), 509);
    // 9 joystick ranges of 20 buttons, 7 mouse buttons, 26 letters, 10 digits, 10 keypad digits, 15 F-keys
    EXPECT_EQ(all.size(), 75u + 180u + 7u + 26u + 10u + 10u + 15u);
}
