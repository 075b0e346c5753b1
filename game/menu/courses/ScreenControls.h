#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

namespace korveld::menu
{

/// Binds a button of the scene when the scene has it.
inline void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

/// Sets a text of the scene when the scene has it.
inline void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

} // namespace korveld::menu
