/*
 * Forwards menu requests to an attached manager and keeps a log of them. Pages, messages, error
 * texts, sounds and links are appended to their lists in both modes, while dialogs and the close
 * callbacks of error messages are stored only without a manager. AnswerDialog and
 * CloseErrorMessage work on those two queues from the front. The mode is looked up at each call,
 * so what was asked while detached is not replayed by a later AttachMenu.
 */
#include "game/menu/ScreenHost.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Theme.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/MenuManager.h"

#include <memory>

namespace korveld::menu
{

MenuTextColors MenuTextColors::FromTheme()
{
    const engine::Theme& theme = engine::Theme::Get();
    return {theme.GetColor("text.primary"), theme.GetColor("text.onAccent"), theme.GetColor("danger")};
}

namespace
{
/// The standard dialog holds up to three option buttons; longer lists go to the option chooser.
constexpr std::size_t DIALOG_MAX_OPTIONS = 3;

/// Shows the message popup and calls `closed` once it has closed.
engine::Task<void> ShowMessageModal(MenuManager* menu, std::string text, std::function<void()> closed)
{
    (void)co_await menu->DisplayPopupModal(typeid(ErrorMessagePopup),
                                           std::make_shared<ErrorMessagePopup::Parameters>(std::move(text), false));
    if (closed)
    {
        closed();
    }
}

Popup* PopupOn(engine::GameObject* root)
{
    return root != nullptr ? root->GetComponent<Popup>() : nullptr;
}
} // namespace

// The colours are copied once at attaching. Detaching with null keeps the last manager's colours.
void ScreenHost::AttachMenu(MenuManager* menu)
{
    mMenu = menu;
    if (menu != nullptr)
    {
        mColors = {menu->TextColorDefault, menu->TextColorDefaultBright, menu->TextColorWarning};
    }
}

void ScreenHost::RegisterPage(const std::string& page, std::type_index type)
{
    // std::type_index has no default constructor, so operator[] would not compile here. A second
    // registration of a name replaces the first.
    mPageTypes.insert_or_assign(page, type);
}

bool ScreenHost::ShowPopupFrame(engine::GameObject* root)
{
    Popup* popup = mMenu != nullptr ? PopupOn(root) : nullptr;
    if (popup == nullptr)
    {
        return false;
    }
    // A popup that is already opening or open is not opened twice, and the call still reports
    // true.
    if (!popup->IsOpeningOrOpen())
    {
        mMenu->OpenPopup(typeid(*popup));
    }
    return true;
}

bool ScreenHost::HidePopupFrame(engine::GameObject* root)
{
    Popup* popup = mMenu != nullptr ? PopupOn(root) : nullptr;
    if (popup == nullptr)
    {
        return false;
    }
    if (popup->IsOpeningOrOpen())
    {
        popup->Close();
    }
    return true;
}

void ScreenHost::ShowPage(const std::string& page)
{
    // Recorded before the checks, so CurrentPage changes even when no transition follows because
    // the host is detached or the name is unregistered.
    mPage = page;
    mPages.push_back(page);
    if (mMenu == nullptr)
    {
        return;
    }
    auto type = mPageTypes.find(page);
    if (type == mPageTypes.end())
    {
        engine::Log::Error("no page registered as " + page);
        return;
    }
    mMenu->TransitionTo(type->second);
}

void ScreenHost::QueueMessage(const std::string& message)
{
    mMessages.push_back(message);
    if (mMenu != nullptr)
    {
        mMenu->QueuePopupMessage(message, false);
    }
}

void ScreenHost::ShowDialog(const std::string& text, std::vector<std::string> options, OptionCallback callback)
{
    if (mMenu == nullptr)
    {
        mDialogs.push_back({text, std::move(options), std::move(callback)});
        return;
    }
    // Calling an empty std::function throws, so the wrapper makes a dialog without a callback
    // answerable.
    auto answer = [callback = std::move(callback)](int index)
    {
        if (callback)
        {
            callback(index);
        }
    };
    // Three options still fit the standard dialog; a fourth moves the list to the option chooser.
    if (options.size() > DIALOG_MAX_OPTIONS)
    {
        mMenu->OpenPopup(typeid(ConfigOptionPopup),
                         std::make_shared<ConfigOptionPopup::Parameters>(std::move(options), std::move(answer)));
        return;
    }
    auto parameters = std::make_shared<DialogPopup::Parameters>(text, "", std::move(answer));
    parameters->Options = std::move(options);
    mMenu->OpenPopup(typeid(DialogPopup), std::move(parameters));
}

bool ScreenHost::AnswerDialog(int index)
{
    if (mDialogs.empty())
    {
        return false;
    }
    // Moved out before the pop destroys the entry. A callback that opens another dialog then
    // appends to a queue this one has already left.
    OptionCallback callback = std::move(mDialogs.front().Callback);
    mDialogs.pop_front();
    if (callback)
    {
        callback(index);
    }
    return true;
}

void ScreenHost::ShowErrorMessage(const std::string& text, std::function<void()> closed)
{
    mErrors.push_back(text);
    if (mMenu != nullptr)
    {
        // Text and callback are passed by value, so the coroutine owns them after this function
        // has returned.
        mMenu->StartTask(ShowMessageModal(mMenu, text, std::move(closed)));
        return;
    }
    // The entry itself marks an open message, so an empty callback is stored as one that does
    // nothing; CloseErrorMessage can then call it untested.
    mErrorClosed.push_back(closed ? std::move(closed) : [] {});
}

bool ScreenHost::CloseErrorMessage()
{
    if (mErrorClosed.empty())
    {
        return false;
    }
    std::function<void()> closed = std::move(mErrorClosed.front());
    mErrorClosed.pop_front();
    closed();
    return true;
}

void ScreenHost::Play(EMenuSound sound)
{
    mSounds.push_back(sound);
    if (mMenu == nullptr)
    {
        return;
    }
    switch (sound)
    {
    case EMenuSound::Click:
        mMenu->PlayClick();
        break;
    case EMenuSound::Confirm:
        mMenu->PlayConfirm();
        break;
    case EMenuSound::Deny:
        mMenu->PlayDeny();
        break;
    }
}

void ScreenHost::OpenUrl(const std::string& url)
{
    mUrls.push_back(url);
    // A set opener takes precedence even when a manager is attached. With neither, the link is
    // only recorded.
    if (mUrlOpener)
    {
        mUrlOpener(url);
    }
    else if (mMenu != nullptr)
    {
        if (auto opened = engine::Platform::Get().OpenUrl(url); !opened)
        {
            engine::Log::Warning("could not open " + url + ": " + opened.Error());
        }
    }
}

} // namespace korveld::menu
