/*
 * Pins the numbers that SDL's keys and mouse buttons turn into, and checks that unmapped input
 * gives None or -1.
 */
#include "engine/sdl/SdlKeyMap.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(SdlKeyMap, SdlKeysBecomeTheStoredKeyCodes)
{
    // The expected codes are plain integers, not enum names, so renumbering KeyCode makes the test
    // fail.
    struct KeyCase
    {
        SDL_Keycode sdl;
        int32_t code;
    };
    // Letters and digits keep their ASCII values, but the arrows need a true mapping: SDL orders
    // them right, left, down, up, while here they run up, down, right, left from 273 to 276.
    const KeyCase cases[] = {
        {SDLK_SPACE, 32},       {SDLK_r, 114},        {SDLK_UP, 273},       {SDLK_DOWN, 274},    {SDLK_RIGHT, 275},
        {SDLK_LEFT, 276},       {SDLK_ESCAPE, 27},    {SDLK_RETURN, 13},    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
        {SDLK_a, 97},           {SDLK_z, 122},        {SDLK_0, 48},         {SDLK_9, 57},        {SDLK_RSHIFT, 303},
        {SDLK_LSHIFT, 304},     {SDLK_RCTRL, 305},    {SDLK_LCTRL, 306},    {SDLK_RALT, 307},    {SDLK_LALT, 308},
        {SDLK_F1, 282},         {SDLK_F12, 293},      {SDLK_F15, 296},      {SDLK_KP_0, 256},    {SDLK_KP_9, 265},
        {SDLK_KP_ENTER, 271},   {SDLK_DELETE, 127},   {SDLK_PAGEDOWN, 281}, {SDLK_PAUSE, 19},    {SDLK_MINUS, 45},
        {SDLK_LEFTBRACKET, 91}, {SDLK_BACKQUOTE, 96},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        EXPECT_EQ(static_cast<int32_t>(KeyCodeFromSdl(c.sdl)), c.code);
    }
    EXPECT_EQ(KeyCodeFromSdl(SDLK_VOLUMEUP), KeyCode::None);
    EXPECT_EQ(KeyCodeFromSdl(0x7FFF0000), KeyCode::None);
}

TEST(SdlKeyMap, MouseButtons)
{
    // SDL counts left, middle, right as 1, 2, 3. Here right comes before middle, so subtracting
    // one would swap the two.
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_X1), 3);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_X2), 4);
    EXPECT_EQ(MouseButtonFromSdl(99), -1);
    EXPECT_EQ(MouseButtonFromSdl(0), -1);
}
