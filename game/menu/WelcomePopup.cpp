/*
 * Ties two buttons to the option indices of a popup and puts a welcome text in one of two
 * languages on it. Open sets the text and passes the callback on to Show; a click then runs
 * through OnOptionClick into Close with the index, 0 for register and 1 for login.
 */
#include "game/menu/WelcomePopup.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace korveld::menu
{

WelcomePopup::WelcomePopup(Widgets widgets, ScreenHost* host) : MenuPopup(widgets.Root, host), mWidgets(widgets)
{
    // Widgets may be null: a missing button just gets no listener.
    if (mWidgets.RegisterButton != nullptr)
    {
        // The listener captures this, so it must not outlive the popup.
        mListeners.Add(mWidgets.RegisterButton->OnClick(), [this] { OnOptionClick(0); });
    }
    if (mWidgets.LoginButton != nullptr)
    {
        mListeners.Add(mWidgets.LoginButton->OnClick(), [this] { OnOptionClick(1); });
    }
    // Starts hidden; Open brings it up through Show.
    SetRootActive(false);
}

std::string WelcomePopup::WelcomeString(bool german)
{
    if (german)
    {
        return "Vielen Dank, dass du unser Spiel spielst!\nDies ist ein Online-Multiplayer-Spiel. Um es zu nutzen "
               "benötigst du einen Spieleraccount. Wenn du bereits einen angelegt hast, kannst du dich sofort "
               "einloggen.\nBitte beachte, dass dieses Spiel eine aktive Internetverbindung benötigt.\n\nViel Spaß!";
    }
    return "Thank you for playing our game!\nThis is an online multiplayer game. To play, you need to create a game "
           "account. If you already have an account, you can log in right away.\nPlease note that this game needs an "
           "active internet connection to work properly.\n\nHave fun!";
}

void WelcomePopup::Open(bool german, ClosedCallback optionCallback)
{
    if (mWidgets.WelcomeText != nullptr)
    {
        mWidgets.WelcomeText->SetText(WelcomeString(german));
    }
    Show(std::move(optionCallback));
}

void WelcomePopup::OnOptionClick(int index)
{
    Close(index);
}

} // namespace korveld::menu
