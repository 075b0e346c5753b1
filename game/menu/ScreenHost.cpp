#include "game/menu/ScreenHost.h"

#include "engine/ui/Theme.h"

namespace korveld::menu
{

MenuTextColors MenuTextColors::FromTheme()
{
    const engine::Theme& theme = engine::Theme::Get();
    return {theme.GetColor("text.primary"), theme.GetColor("text.onAccent"), theme.GetColor("danger")};
}

void ScreenHost::ShowPage(const std::string& page)
{
    mPage = page;
    mPages.push_back(page);
}

void ScreenHost::QueueMessage(const std::string& message)
{
    mMessages.push_back(message);
}

void ScreenHost::ShowDialog(const std::string& text, std::vector<std::string> options, OptionCallback callback)
{
    mDialogs.push_back({text, std::move(options), std::move(callback)});
}

bool ScreenHost::AnswerDialog(int index)
{
    if (mDialogs.empty())
    {
        return false;
    }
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

void ScreenHost::OpenUrl(const std::string& url)
{
    mUrls.push_back(url);
    if (mUrlOpener)
    {
        mUrlOpener(url);
    }
}

} // namespace korveld::menu
