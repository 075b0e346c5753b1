/*
 * Carries out the work the main screens have in common, on a MenuPage the caller passes in.
 * Services and controllers are looked up at the moment of use and tested for null, so a step is
 * skipped when its service is absent. NotificationsControl borrows its badge and button, so Bind
 * has to come first for Refresh to show anything; Request and Show both lead back to Refresh. The
 * popup functions are coroutines that go on using the page or the control after a wait, so both
 * must stay alive until they finish.
 */
#include "game/menu/main/MainScreenShared.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/backend/api/INotificationsController.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/FrameTimer.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuPage.h"
#include "game/core/NotificationsPopup.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/CountCircle.h"

namespace korveld::menu
{

namespace
{
/// `text` with "{0}", "{1}" replaced by the values.
std::string Fill(std::string text, const std::vector<std::string>& values)
{
    // Marks are handled in value order: i = 0 looks for "{0}", i = 1 for "{1}". Only the first
    // occurrence of each is replaced, and a mark the text lacks is skipped.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const std::string mark = "{" + std::to_string(i) + "}";
        if (const std::size_t at = text.find(mark); at != std::string::npos)
        {
            text.replace(at, mark.size(), values[i]);
        }
    }
    return text;
}
} // namespace

void BindButton(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

void VersionCheck::Run(MenuPage& page)
{
    if (mChecked)
    {
        return;
    }
    // Set before the tests below, so a run that ends early, for example because there is no
    // ConfigService, still uses up the check.
    mChecked = true;
    MenuManager* menu = page.GetMenuManager();
    if (menu != nullptr && menu->IsPopupOpen(typeid(ErrorMessagePopup)))
    {
        return;
    }
    const ConfigService* config = ServiceManager::TryGet<ConfigService>();
    if (config == nullptr)
    {
        return;
    }
    // The returns make the cases exclude one another: a version that is too old hides the other
    // two, and a tester hears only of test versions, even when a release is available.
    if (config->VersionTooOld())
    {
        page.QueueMessage(Fill(TranslationDB::Get("Your apps version {0} is too old!\nPlease update at least to version {1}!"),
                               {InstallationSettings::Current().ApplicationVersion,
                                config->GetConfigValue("MinimumVersion")}));
        return;
    }
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    if (player != nullptr && player->IsTester())
    {
        if (config->NewTestVersionAvailabe())
        {
            page.QueueMessage(Fill(TranslationDB::Get("Test Version {0} is now available!\nPlease update!"),
                                   {config->GetConfigValue("TestVersion")}));
        }
        return;
    }
    if (config->NewReleaseVersionAvailabe())
    {
        page.EnqueueNotification(
            Fill(TranslationDB::Get("Update {0} is now available."), {config->GetConfigValue("CurrentVersion")}));
    }
}

engine::Task<void> FirstStartFrameTiming(engine::GameObject* frameTimer)
{
    float frameTime = 0.0f;
    FrameTimer* timer = frameTimer != nullptr ? frameTimer->GetComponent<FrameTimer>() : nullptr;
    if (timer != nullptr)
    {
        frameTime = co_await timer->GetMedianGpuFrameTime();
    }
    // Looked up only after the wait, so no pointer to the service is held while the measurement
    // runs.
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        config->FirstTimeSetup(frameTime);
    }
}

engine::Task<void> ShowSettingsModal(MenuPage& page)
{
    std::shared_ptr<Popup::IResult> result = co_await page.DisplayPopupModal(typeid(ConfigPopup));
    MenuManager* menu = page.GetMenuManager();
    // Done whatever the popup returned, since the setting is read from the state and not from the
    // result.
    if (menu != nullptr && menu->GetMenuSceneManager() != nullptr)
    {
        menu->GetMenuSceneManager()->SetCameraQuality(StateService::Get().ConfigState.EnablePostprocessing);
    }
    // A null result, or one of another type, gives a null answer here, so no restart message
    // follows.
    const auto* answer = dynamic_cast<const ConfigPopup::Result*>(result.get());
    if (answer != nullptr && answer->ShouldRestart)
    {
        (void)co_await page.DisplayPopupModal(
            typeid(ErrorMessagePopup),
            std::make_shared<ErrorMessagePopup::Parameters>(
                TranslationDB::Get("For all changes to take effect, you may have to restart the game."), false));
    }
}

void NotificationsControl::Bind(CountCircle* badge, engine::Button* button)
{
    mBadge = badge;
    mButton = button;
}

void NotificationsControl::Refresh()
{
    // Read anew from the state on each call: 3 notifications give a badge of 3 and an active
    // button, 0 an inactive one.
    const int count = static_cast<int>(StateService::Get().PlayerState.Notifications.size());
    if (mBadge != nullptr)
    {
        mBadge->SetCounter(count);
    }
    if (mButton != nullptr)
    {
        mButton->SetInteractable(count > 0);
    }
}

void NotificationsControl::Request(MenuPage& page)
{
    // Within this control only Refresh turns the button on again, and only with a count above 0.
    if (mButton != nullptr)
    {
        mButton->SetInteractable(false);
    }
    if (auto* notifications = ControllerManager::GetController<INotificationsController>())
    {
        notifications->UpdateNotifications(
            [this, &page](bool success, const std::string& message)
            {
                if (success)
                {
                    Refresh();
                }
                else
                {
                    page.QueueMessage(message);
                }
            });
    }
}

engine::Task<void> NotificationsControl::Show(MenuPage& page)
{
    // The callback holds a plain pointer to this control, so the control must outlive the popup.
    auto parameters = std::make_shared<NotificationsPopup::Parameters>([this] { Refresh(); });
    (void)co_await page.DisplayPopupModal(typeid(NotificationsPopup), parameters);
    Refresh();
}

void LogMissingPage(const std::string& page)
{
    engine::Log::Info("main screen: the " + page + " page is not part of the menu yet");
}

} // namespace korveld::menu
