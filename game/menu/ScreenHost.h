#pragma once

// The services the account and settings screens ask of the menu: page changes, the message queue, option
// dialogs, the error-message popup, sounds, links and showing the screens' own popups. Attached to the menu
// manager it hands each request to the menu framework (page transitions, the popup stack, the standard dialog and
// message popups); detached it records what was asked and lets the caller (a test) answer the dialogs.

#include "engine/math/Color.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

namespace korveld
{
class MenuManager;
}
namespace korveld::engine
{
class GameObject;
}

namespace korveld::menu
{

enum class EMenuSound
{
    Click,
    Confirm,
    Deny,
};

/// The menu's three text colours.
struct MenuTextColors
{
    engine::Color Default;
    engine::Color DefaultBright;
    engine::Color Warning;

    /// From the theme: the primary text, the bright on-accent text and the danger colour.
    static MenuTextColors FromTheme();
};

class ScreenHost
{
public:
    using OptionCallback = std::function<void(int)>;

    /// One option dialog on screen (or waiting behind another).
    struct Dialog
    {
        std::string Text;
        std::vector<std::string> Options;
        OptionCallback Callback;
    };

    explicit ScreenHost(MenuTextColors colors = MenuTextColors::FromTheme()) : mColors(colors) {}

    const MenuTextColors& Colors() const { return mColors; }

    /// From now on the requests go to `menu` (null detaches); the colours become the menu manager's.
    void AttachMenu(MenuManager* menu);
    MenuManager* Menu() const { return mMenu; }
    /// The page class a page name stands for once attached ("MainScreenBase" -> its class).
    void RegisterPage(const std::string& page, std::type_index type);
    /// Attached: puts the popup component on `root` on the menu's popup stack (true), or takes it off with its
    /// out-transition and click sound (true). Detached, or without a popup component there: false.
    bool ShowPopupFrame(engine::GameObject* root);
    bool HidePopupFrame(engine::GameObject* root);

    /// Moves to the page registered under `page` ("MainScreenBase", ...).
    void ShowPage(const std::string& page);
    const std::string& CurrentPage() const { return mPage; }
    const std::vector<std::string>& PagesShown() const { return mPages; }

    /// Queues a message for the player (shown one at a time).
    void QueueMessage(const std::string& message);
    const std::vector<std::string>& Messages() const { return mMessages; }

    /// Opens a dialog with options; the answer's index goes to `callback` (which may be empty).
    void ShowDialog(const std::string& text, std::vector<std::string> options, OptionCallback callback = {});
    /// The dialog in front, or null.
    const Dialog* FrontDialog() const { return mDialogs.empty() ? nullptr : &mDialogs.front(); }
    std::size_t OpenDialogs() const { return mDialogs.size(); }
    /// Answers the dialog in front with `index` (closes it first, then calls its callback); false without one.
    bool AnswerDialog(int index);

    /// The error-message popup: `closed` runs when the player closes it.
    void ShowErrorMessage(const std::string& text, std::function<void()> closed = {});
    const std::vector<std::string>& ErrorMessages() const { return mErrors; }
    /// Closes the front error message; false without one.
    bool CloseErrorMessage();
    bool IsErrorMessageOpen() const { return !mErrorClosed.empty(); }

    void Play(EMenuSound sound);
    const std::vector<EMenuSound>& Sounds() const { return mSounds; }

    /// Opens a link in the system browser or mail client (through the given opener; recorded either way).
    void OpenUrl(const std::string& url);
    void SetUrlOpener(std::function<void(const std::string&)> opener) { mUrlOpener = std::move(opener); }
    const std::vector<std::string>& Urls() const { return mUrls; }

private:
    MenuManager* mMenu = nullptr;
    std::map<std::string, std::type_index> mPageTypes;
    MenuTextColors mColors;
    std::string mPage;
    std::vector<std::string> mPages;
    std::vector<std::string> mMessages;
    std::deque<Dialog> mDialogs;
    std::vector<std::string> mErrors;
    std::deque<std::function<void()>> mErrorClosed;
    std::vector<EMenuSound> mSounds;
    std::vector<std::string> mUrls;
    std::function<void(const std::string&)> mUrlOpener;
};

} // namespace korveld::menu
