#pragma once

#include "game/menu/MenuPopup.h"

#include <string>

namespace korveld::engine
{
class Button;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

/// Shown on the very first start: the game needs an account; option 0 registers, option 1 logs in.
class WelcomePopup : public MenuPopup<int>
{
public:
    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::Text* WelcomeText = nullptr;
        engine::Button* RegisterButton = nullptr;
        engine::Button* LoginButton = nullptr;
    };

    WelcomePopup(Widgets widgets, ScreenHost* host);

    /// `german` picks the German welcome text. `optionCallback` receives the chosen option's index.
    void Open(bool german, ClosedCallback optionCallback);
    void OnOptionClick(int index);

    static std::string WelcomeString(bool german);

private:
    Widgets mWidgets;
};

} // namespace korveld::menu
