/*
 * A test page whose buttons each open one kind of popup, message, notification or loading state
 * with example data. Setup connects the buttons. Choices that return a result run as coroutines:
 * they wait for the popup to close, then write the outcome to the status text. The others just
 * open or queue something and read nothing back.
 */
#include "game/core/MenuDevPage.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/NotificationsPopup.h"
#include "game/core/StateService.h"

#include <chrono>

namespace korveld
{

namespace
{
// Skips buttons that the scene leaves unset, so a page with only some of them still works.
void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}
} // namespace

// The listeners keep a plain pointer to this page, and nothing here removes them. The page must
// therefore outlive the clicks, and Setup should run once per page.
void MenuDevPage::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    Bind(ButtonDialog, [this] { StartTask(ShowDialog()); });
    Bind(ButtonMessage, [this] { QueueMessage("This is a message.\nIt waits in the queue until the one before is closed."); });
    Bind(ButtonTextEntry, [this] { StartTask(ShowTextEntry()); });
    Bind(ButtonLoading, [this] { StartTask(ShowLoading()); });
    Bind(ButtonTextChooser, [this] { StartTask(ShowTextChooser()); });
    Bind(ButtonIconChooser, [this] { StartTask(ShowIconChooser()); });
    Bind(ButtonHelp, [this] { OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("settings", "")); });
    Bind(ButtonQueue,
         [this]
         {
             // Three messages are queued in one click to show that they appear one after another.
             for (int i = 1; i <= 3; ++i)
             {
                 QueueMessage("Queued message " + std::to_string(i) + " of 3");
             }
         });
    Bind(ButtonCritical, [this] { OnCriticalError("A critical message: OK returns to the start page."); });
    Bind(ButtonDateTime, [this] { StartTask(ShowDateTime()); });
    Bind(ButtonLicense,
         [this]
         {
             std::string text = "Terms of use\n\n";
             // The text holds 42 newlines, two after the title and one after each of the 40 lines.
             // LicensePopup therefore builds 43 elements, of which the second and the last are
             // empty.
             for (int i = 1; i <= 40; ++i)
             {
                 text += std::to_string(i) + ". A line of a long text, shown as one element per line.\n";
             }
             OpenPopup(typeid(LicensePopup), std::make_shared<LicensePopup::Parameters>(text));
         });
    Bind(ButtonBanner,
         [this]
         {
             // Checked at the time of the click, not during Setup, so an overlay that is set later
             // is found too.
             if (mMenuManager != nullptr && mMenuManager->NotificationOverlay != nullptr)
             {
                 Notification notification;
                 notification.Subject = "A notification slides in; click it to see the list.";
                 mMenuManager->NotificationOverlay->Enqueue(notification);
             }
         });
    Bind(ButtonNotifications, [this] { OpenPopup(typeid(NotificationsPopup), std::make_shared<NotificationsPopup::Parameters>()); });
}

void MenuDevPage::SetStatus(const std::string& text)
{
    if (StatusText != nullptr)
    {
        StatusText->SetText(text);
    }
}

engine::Task<void> MenuDevPage::ShowDialog()
{
    auto parameters = std::make_shared<DialogPopup::Parameters>("Start the race now?", "Start", "Later", "Never", nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DialogPopup), parameters);
    // A null result and a result of another type both give null here, and either one is reported
    // as cancelled. The shared pointer above keeps the object alive while choice is read. The
    // other choosers follow the same pattern.
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(result.get());
    SetStatus(choice != nullptr ? "Dialog: option " + std::to_string(choice->SelectedOption) : "Dialog: cancelled");
}

engine::Task<void> MenuDevPage::ShowTextEntry()
{
    auto parameters = std::make_shared<InputFieldPopup::Parameters>(
        "Name your course", "", "Course name", "Save", 5, 20, StringValidation::EValidationType::LetterDigitSpaceDash,
        nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(InputFieldPopup), parameters);
    const auto* entry = dynamic_cast<const InputFieldPopup::Result*>(result.get());
    SetStatus(entry != nullptr ? "Text entry: " + entry->Text : "Text entry: cancelled");
}

engine::Task<void> MenuDevPage::ShowTextChooser()
{
    auto parameters = std::make_shared<ConfigOptionPopup::Parameters>(
        std::vector<std::string>{"Low", "Medium", "High", "Ultra"}, nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(ConfigOptionPopup), parameters);
    const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(result.get());
    SetStatus(choice != nullptr ? "Text chooser: " + std::to_string(choice->SelectedOption) : "Text chooser: cancelled");
}

engine::Task<void> MenuDevPage::ShowIconChooser()
{
    auto parameters = std::make_shared<VisualOptionPopup::Parameters>(
        std::vector<std::string>{"Sun", "Snow", "Ice"}, std::vector<engine::Sprite*>{nullptr, nullptr, nullptr}, nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(VisualOptionPopup), parameters);
    const auto* choice = dynamic_cast<const VisualOptionPopup::Result*>(result.get());
    SetStatus(choice != nullptr ? "Icon chooser: " + std::to_string(choice->SelectedOption) : "Icon chooser: cancelled");
}

engine::Task<void> MenuDevPage::ShowLoading()
{
    LoadingState& loading = *StateService::Get().LoadingState;
    // Push must come before Update, which ignores names that are not registered. With no other
    // category loading, GetPercent then returns 0.5.
    loading.Push(LOADING_CATEGORY, true);
    loading.Update(LOADING_CATEGORY, "example data", 0.5f);
    co_await engine::Delay(LOADING_SECONDS);
    // The loading state is fetched again instead of reusing the reference from before the wait,
    // because the state object may have been replaced in the meantime.
    StateService::Get().LoadingState->Remove(LOADING_CATEGORY);
}

engine::Task<void> MenuDevPage::ShowDateTime()
{
    // The clock's own tick length depends on the platform, so the time is converted to
    // milliseconds, the unit that FromUnixMilliseconds takes.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const DateTime today = DateTime::FromUnixMilliseconds(now.count());
    auto parameters = std::make_shared<DateTimePopup::Parameters>(today, today, nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DateTimePopup), parameters);
    const auto* picked = dynamic_cast<const DateTimePopup::Result*>(result.get());
    // The picked time is converted to local time for display only; the result object keeps its
    // value.
    SetStatus(picked != nullptr ? "Date and time: " + picked->DateTime.ToLocalTime().ToString() + " local"
                                : "Date and time: cancelled");
}

// Has to list the same pointers as the scene-file registration of MenuDevPage.
void MenuDevPage::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ButtonDialog);
    context.Remap(ButtonMessage);
    context.Remap(ButtonTextEntry);
    context.Remap(ButtonLoading);
    context.Remap(ButtonTextChooser);
    context.Remap(ButtonIconChooser);
    context.Remap(ButtonHelp);
    context.Remap(ButtonQueue);
    context.Remap(ButtonCritical);
    context.Remap(ButtonDateTime);
    context.Remap(ButtonLicense);
    context.Remap(ButtonBanner);
    context.Remap(ButtonNotifications);
    context.Remap(StatusText);
}

} // namespace korveld
