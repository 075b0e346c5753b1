/*
 * Supplies the default steps of a page transition and the helpers through which a page talks to
 * the menu manager. Across those steps the page state runs from Opening through Open, WillClose
 * and Closing to Closed, and back clicks are accepted only in Open. Setup must run first, because
 * it stores the manager pointer that the popup, sound, message and transition requests go through;
 * without it those requests do nothing or answer null. Update turns Escape into a back click when
 * the page has the input focus. The app rating prompt runs as a task of its own and keeps its
 * memory in the configuration state.
 */
#include "game/core/MenuPage.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "game/core/DialogPopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/Notification.h"

#include <chrono>

namespace korveld
{

std::string_view ToString(MenuPage::EPageState state)
{
    switch (state)
    {
    case MenuPage::EPageState::Closed:
        return "Closed";
    case MenuPage::EPageState::Opening:
        return "Opening";
    case MenuPage::EPageState::Open:
        return "Open";
    case MenuPage::EPageState::Closing:
        return "Closing";
    case MenuPage::EPageState::WillClose:
        return "WillClose";
    }
    // Reached only by a value outside the enumeration, for example one cast from an integer.
    return "Unknown";
}

engine::Task<void> MenuPage::Prepare()
{
    // Set before the wait, so an Open that arrives during this frame finds the page prepared and
    // does not prepare it again.
    mIsPrepared = true;
    co_await engine::NextFrame();
}

engine::Task<ResourceService::LoadingResult> MenuPage::Open(bool /*back*/, std::shared_ptr<IParameters> /*parameters*/)
{
    // Close clears the flag, so a page shown again goes through Prepare again. Prepare is virtual,
    // so a derived page's loading runs here too when the transition has not done it beforehand.
    if (!mIsPrepared)
    {
        co_await Prepare();
    }
    SetVisible(true);
    // The page is visible from here on but not yet Open, so OnBackClick ignores clicks until
    // OnOpen has finished.
    mPageState = EPageState::Opening;
    co_return ResourceService::LoadingResult{};
}

engine::Task<void> MenuPage::Close()
{
    mIsPrepared = false;
    mPageState = EPageState::Closing;
    co_await engine::NextFrame();
}

void MenuPage::WillClose()
{
    // A page that is still opening, or already closing or closed, keeps its state. Once an open
    // page is in WillClose, OnBackClick no longer reacts, so a second press cannot ask for another
    // step back.
    if (mPageState == EPageState::Open)
    {
        mPageState = EPageState::WillClose;
    }
}

void MenuPage::Setup(MenuManager* menuManager)
{
    // Stored before the animation setup, so that an override of SetupTransitionAnims can already
    // use the manager.
    mMenuManager = menuManager;
    SetupTransitionAnims();
}

void MenuPage::OnBackClick()
{
    if (mPageState == EPageState::Open)
    {
        PlayClick();
        TransitionBack();
    }
}

engine::Task<void> MenuPage::OnOpen()
{
    co_await engine::NextFrame();
    mPageState = EPageState::Open;
}

engine::Task<void> MenuPage::OnClose()
{
    // The page stays visible for one more frame after Close and is hidden only then; Closed is set
    // last, so that state implies SetVisible(false) has run.
    co_await engine::NextFrame();
    SetVisible(false);
    mPageState = EPageState::Closed;
}

engine::Task<void> MenuPage::OnClosed(std::type_index /*nextPageType*/)
{
    co_await engine::NextFrame();
}

void MenuPage::OnCriticalError(const std::string& message)
{
    PlayDeny();
    StateService::Get().LoadingState->Clear();
    if (mMenuManager != nullptr)
    {
        mMenuManager->QueuePopupMessage(message, true);
    }
}

void MenuPage::QueueMessage(const std::string& message)
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->QueuePopupMessage(message, false);
    }
}

void MenuPage::OnLoadingEvent()
{
    if (mMenuManager == nullptr)
    {
        return;
    }
    const LoadingState& loading = *StateService::Get().LoadingState;
    if (loading.IsLoading())
    {
        auto* popup = mMenuManager->GetPopup<LoadingPopup>();
        // The popup is opened only by the first event of a loading phase; later events update the
        // one that is already open.
        if (!mMenuManager->IsPopupOpen(typeid(LoadingPopup)))
        {
            popup = mMenuManager->OpenPopup<LoadingPopup>();
        }
        // Opening can yield null, in which case progress is simply not shown.
        if (popup != nullptr)
        {
            popup->SetMessage(loading.GetDescription());
            popup->OnProgress(loading.GetPercent());
            popup->EnableProgress(loading.HasProgress());
        }
    }
    else if (mMenuManager->IsPopupOpen(typeid(LoadingPopup)))
    {
        mMenuManager->ClosePopup(typeid(LoadingPopup));
    }
}

void MenuPage::OnNotificationReceive(const Notification& notification)
{
    engine::Log::Info("got notification from " + notification.SenderId + ", title: " + notification.Subject +
                      ", content: " + notification.Content);
}

void MenuPage::CheckForAppRating()
{
    const engine::RuntimePlatform platform = engine::Platform::Get().Identity();
    if (platform != engine::RuntimePlatform::Android && platform != engine::RuntimePlatform::IPhonePlayer)
    {
        return;
    }
    StartTask(AskForAppRating());
}

engine::Task<void> MenuPage::AskForAppRating()
{
    StateService& state = StateService::Get();
    ConfigData& config = state.ConfigState;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const DateTime now =
        DateTime::FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
    // Integer division drops the started hour: after 23 hours 59 minutes this is 23, and the
    // question stays blocked.
    const std::int64_t wholeHours = (now.ticks - config.LastRatingQuestion.ticks) / (DateTime::TICKS_PER_SECOND * 3600);
    // Leaving here keeps LastPlayerFinishes as it was, so a multiple of ten passed during the
    // waiting time still counts later. With 18 stored and a count of 21 nothing happens now, but
    // the next check after the wait compares 1 < 2 and asks.
    if (wholeHours < 24 || config.DisableRatingDialog)
    {
        co_return;
    }
    const PlayerStats stats = state.PlayerState.Stats();
    const std::int32_t count = stats.FinishesDownhill() + stats.FinishesSuperG() + 1;
    // Asks when the count has entered a new block of ten since the last check, or sits exactly on
    // a multiple of ten. Stored 8 and count 12 give 0 < 1, so it asks although 10 was skipped;
    // stored 12 and count 15 give 1 < 1 and remainder 5, so it does not. With 0 stored only the
    // exact multiple counts.
    const bool ask = (config.LastPlayerFinishes > 0 && config.LastPlayerFinishes / 10 < count / 10) || count % 10 == 0;
    if (ask)
    {
        // Stored before the dialog is awaited, so the 24 hours also start when the player closes
        // it without choosing.
        config.LastRatingQuestion = now;
        if (engine::Platform::Get().Identity() == engine::RuntimePlatform::Android)
        {
            auto parameters = std::make_shared<DialogPopup::Parameters>(
                TranslationDB::Get("If you like this game, would you consider rating it in the app-store?"),
                TranslationDB::Get("Sure!"), TranslationDB::Get("Maybe later"), TranslationDB::Get("Don't bug me!"),
                nullptr);
            std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DialogPopup), parameters);
            // A null result, or one of another type, leaves choice null and is treated like "Maybe
            // later": the dialog stays enabled.
            const auto* choice = dynamic_cast<const DialogPopup::Result*>(result.get());
            if (choice != nullptr && choice->SelectedOption == 0)
            {
                (void)engine::Platform::Get().OpenUrl("market://details?id=" +
                                                      InstallationSettings::Current().ApplicationId);
                config.DisableRatingDialog = true;
            }
            else if (choice != nullptr && choice->SelectedOption == 2)
            {
                config.DisableRatingDialog = true;
            }
        }
    }
    config.LastPlayerFinishes = count;
}

void MenuPage::OnHelpClick()
{
    PlayClick();
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(PageId));
}

void MenuPage::Reset()
{
    // Only the flags change. The object's visibility is left alone, so hiding the page is up to
    // the caller.
    mIsPrepared = false;
    mPageState = EPageState::Closed;
}

void MenuPage::SetVisible(bool visible)
{
    GetGameObject()->SetActive(visible || AlwaysVisible);
    if (visible)
    {
        (void)engine::Platform::Get().Analytics().Send("screen_visit", {{"screen_name", GetGameObject()->GetName()}});
    }
}

bool MenuPage::HasInputFocus() const
{
    return mMenuManager != nullptr && mMenuManager->HasInputFocus(this);
}

void MenuPage::TransitionTo(std::type_index pageType, std::shared_ptr<IParameters> parameters, float delayOpen)
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->TransitionTo(pageType, std::move(parameters), delayOpen);
    }
}

void MenuPage::TransitionBack()
{
    // Only a warning: the request still goes to the manager, whereas OnBackClick drops it.
    if (mPageState != EPageState::Open)
    {
        engine::Log::Warning("TransitionBack: page is not open");
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->TransitionBack();
    }
}

void MenuPage::TransitionBackTo(std::type_index pageType)
{
    if (mPageState != EPageState::Open)
    {
        engine::Log::Warning("TransitionBack: page is not open");
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->TransitionBackTo(pageType);
    }
}

void MenuPage::PlayClick()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
}

void MenuPage::PlayConfirm()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayConfirm();
    }
}

void MenuPage::PlayDeny()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayDeny();
    }
}

Popup* MenuPage::OpenPopup(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters)
{
    return mMenuManager != nullptr ? mMenuManager->OpenPopup(popupType, std::move(parameters)) : nullptr;
}

engine::Task<std::shared_ptr<Popup::IResult>> MenuPage::DisplayPopupModal(std::type_index popupType,
                                                                            std::shared_ptr<Popup::IParameters> parameters)
{
    if (mMenuManager == nullptr)
    {
        // Callers have to expect a null result; AskForAppRating does so by testing its cast
        // pointer.
        co_return nullptr;
    }
    co_return co_await mMenuManager->DisplayPopupModal(popupType, std::move(parameters));
}

void MenuPage::ClosePopups()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->ClosePopups();
    }
}

void MenuPage::ClosePopup(std::type_index popupType)
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->ClosePopup(popupType);
    }
}

Popup* MenuPage::GetPopup(std::type_index popupType)
{
    return mMenuManager != nullptr ? mMenuManager->GetPopupByType(popupType) : nullptr;
}

void MenuPage::EnqueueNotification(const Notification& notification)
{
    if (mMenuManager != nullptr && mMenuManager->NotificationOverlay != nullptr)
    {
        mMenuManager->NotificationOverlay->Enqueue(notification);
    }
}

void MenuPage::EnqueueNotification(const std::string& message)
{
    Notification notification;
    notification.Subject = message;
    notification.NotificationType = ENotificationType::AdminMessage;
    notification.Content = "{}";
    EnqueueNotification(notification);
}

void MenuPage::Update()
{
    // The order of the tests matters. HasInputFocus is true only with a manager set, which makes
    // the dereference after it valid, and ConsumeEscape comes last so that a page without focus
    // does not use up the key press meant for another.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && HasInputFocus() && mMenuManager->ConsumeEscape())
    {
        OnBackClick();
    }
    // Tab and Shift+Tab are the event system's: its input module walks the controls for every screen and popup,
    // so a second walk here would move the selection twice per press.
    if (engine::Platform::Get().IsEditor() && mMenuManager != nullptr && HasInputFocus())
    {
        if (engine::Input::GetKeyDown(engine::KeyCode::End))
        {
            // Editor shortcuts: End runs the critical error handling and Delete the low memory
            // handling, without a real fault having to occur.
            mMenuManager->OnCriticalError("crashtest");
        }
        if (engine::Input::GetKeyDown(engine::KeyCode::Delete))
        {
            mMenuManager->OnLowMemory();
        }
    }
}

} // namespace korveld
