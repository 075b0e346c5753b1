#pragma once

#include "engine/input/KeyCode.h"

#include <SDL_keycode.h>

namespace korveld::engine
{

/// The input layer's key code of an SDL key; `KeyCode::None` for keys it does not know.
/// Letters map to their lower-case codes whatever the shift state; keypad keys to the Keypad range.
KeyCode KeyCodeFromSdl(SDL_Keycode key);

/// Mouse button number of the input layer (0 left, 1 right, 2 middle, 3.. extra) of an SDL button
/// (SDL_BUTTON_LEFT ...); -1 for none.
int MouseButtonFromSdl(int sdlButton);

} // namespace korveld::engine
