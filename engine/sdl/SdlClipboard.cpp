/*
 * Passes text between the system clipboard and the engine; a failed read gives an empty string and
 * a failed write a logged warning.
 */
#include "engine/sdl/SdlClipboard.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace korveld::engine
{

std::string SdlClipboard::GetText()
{
    if (SDL_HasClipboardText() != SDL_TRUE)
    {
        return {};
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
    {
        return {};
    }
    // SDL allocated this buffer, so it is copied and then released with SDL_free.
    std::string copy(text);
    SDL_free(text);
    return copy;
}

void SdlClipboard::SetText(const std::string& text)
{
    if (SDL_SetClipboardText(text.c_str()) != 0)
    {
        Log::Warning(std::string("clipboard: ") + SDL_GetError());
    }
}

} // namespace korveld::engine
