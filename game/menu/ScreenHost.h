#pragma once

// The services the account and settings screens ask of the menu: page changes, the message queue, option
// dialogs, the error-message popup, sounds and links. A thin host of its own that records what was asked and lets
// the caller (the menu, a test) answer the dialogs; the screens reach it only through this class, so the menu
// framework's page and popup services can take its place without touching them.

#include "engine/math/Color.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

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

    void Play(EMenuSound sound) { mSounds.push_back(sound); }
    const std::vector<EMenuSound>& Sounds() const { return mSounds; }

    /// Opens a link in the system browser or mail client (through the given opener; recorded either way).
    void OpenUrl(const std::string& url);
    void SetUrlOpener(std::function<void(const std::string&)> opener) { mUrlOpener = std::move(opener); }
    const std::vector<std::string>& Urls() const { return mUrls; }

private:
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
