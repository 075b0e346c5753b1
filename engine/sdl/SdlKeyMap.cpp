/*
 * Translates SDL key and mouse button numbers into the input layer's own. A key is tried as plain
 * ASCII first, then as part of a consecutive run that only needs an offset, and last one by one;
 * whatever remains becomes None.
 */
#include "engine/sdl/SdlKeyMap.h"

#include <SDL_mouse.h>

namespace korveld::engine
{

// SDL marks keys that have no character with a high bit, so they cannot fall into the ASCII ranges
// tested first. Codes 65 to 90 are left out because SDL names letter keys by their lower-case
// codes, 97 to 122.
KeyCode KeyCodeFromSdl(SDL_Keycode key)
{
    // Printable ASCII keys share their numbers with the input layer's codes.
    if ((key >= 8 && key <= 9) || key == 12 || key == 13 || key == 19 || key == 27 || (key >= 32 && key <= 64) ||
        (key >= 91 && key <= 127))
    {
        return IsValidKeyCode(key) ? static_cast<KeyCode>(key) : KeyCode::None;
    }
    // The offset relies on both sides numbering these keys without gaps: SDLK_F5 is 4 above
    // SDLK_F1, so it gives F1 + 4. F13 starts a separate run in SDL and has its own test.
    if (key >= SDLK_F1 && key <= SDLK_F12)
    {
        return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + (key - SDLK_F1));
    }
    if (key >= SDLK_F13 && key <= SDLK_F15)
    {
        return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F13) + (key - SDLK_F13));
    }
    // SDL places keypad 0 after keypad 9, so it is not part of this run and is handled in the
    // switch.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    {
        return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::Keypad1) + (key - SDLK_KP_1));
    }
    switch (key)
    {
    case SDLK_KP_0:
        return KeyCode::Keypad0;
    case SDLK_KP_PERIOD:
        return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE:
        return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY:
        return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS:
        return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS:
        return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER:
        return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS:
        return KeyCode::KeypadEquals;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_INSERT:
        return KeyCode::Insert;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_PAGEUP:
        return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
        return KeyCode::PageDown;
    case SDLK_NUMLOCKCLEAR:
        return KeyCode::Numlock;
    case SDLK_CAPSLOCK:
        return KeyCode::CapsLock;
    case SDLK_SCROLLLOCK:
        return KeyCode::ScrollLock;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RGUI:
        return KeyCode::RightCommand;
    case SDLK_LGUI:
        return KeyCode::LeftCommand;
    case SDLK_MODE:
        return KeyCode::AltGr;
    case SDLK_HELP:
        return KeyCode::Help;
    case SDLK_PRINTSCREEN:
        return KeyCode::Print;
    case SDLK_SYSREQ:
        return KeyCode::SysReq;
    case SDLK_PAUSE:
        return KeyCode::Pause;
    case SDLK_MENU:
    case SDLK_APPLICATION:
        return KeyCode::Menu;
    default:
        return KeyCode::None;
    }
}

// SDL counts left, middle, right from 1, so right and middle change places here.
int MouseButtonFromSdl(int sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // SDL_BUTTON_X1 is 4 and becomes 3; numbers beyond the input layer's limit, and 0, give
        // -1.
        return sdlButton >= SDL_BUTTON_X1 && sdlButton - 1 < MAX_MOUSE_BUTTONS ? sdlButton - 1 : -1;
    }
}

} // namespace korveld::engine
