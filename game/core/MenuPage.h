#pragma once

#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/Popup.h"
#include "game/core/ResourceService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace korveld
{

class MenuManager;
class Notification;

/// Base of every full-screen page of the menu. The menu manager's page transition drives the asynchronous steps
/// (Prepare, Open, OnOpen, WillClose, Close, OnClose, OnClosed) and nothing else calls them; pages override them to
/// load data and fill their controls, the base keeps the state right and yields one frame per step. The base also
/// routes Escape (back) while the page has the input focus, keeps the loading popup in step
/// with the loading state, and forwards popup, message, sound and transition requests to the menu manager.
class MenuPage : public engine::Component
{
public:
    enum class EPageState : std::int32_t
    {
        Closed = 0,
        Opening = 1,
        Open = 2,
        Closing = 3,
        WillClose = 4,
    };
    /// Marker base of the pages' parameter records.
    struct IParameters
    {
        virtual ~IParameters() = default;
    };

    /// The page's object stays active while the page is hidden.
    bool AlwaysVisible = false;
    /// Settings for pages that animate their own controls (the base reads neither).
    bool AutoSetupTransitions = false;
    float TransitionDuration = 0.3f;
    /// Where the 3D menu scene's camera goes while this page is shown.
    MenuSceneManager::EPage SceneLocation = MenuSceneManager::EPage::None;
    /// Help id and visited-page bit; None for pages without help.
    ConfigData::EMenuPageId PageId = ConfigData::EMenuPageId::None;

    /// The class a page lookup also finds this page under besides its own (MainScreenBase for the main screens).
    virtual std::type_index DirectBaseType() const { return typeid(MenuPage); }

    // ---- Steps of the page transition ----
    virtual engine::Task<void> Prepare();
    virtual engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters);
    virtual engine::Task<void> Close();
    virtual void WillClose();
    virtual void Setup(MenuManager* menuManager);
    virtual void On3dSceneRegistered() {}
    virtual void On3dSceneUnregistered() {}
    virtual void SetupTransitionAnims() {}
    /// Bound to back buttons and called on Escape: when open, click sound and back.
    virtual void OnBackClick();
    virtual engine::Task<void> OnOpen();
    virtual engine::Task<void> OnClose();
    /// After the next page has opened; pages may release resources here.
    virtual engine::Task<void> OnClosed(std::type_index nextPageType);
    /// Deny sound, loading state cleared, the message queued as critical.
    virtual void OnCriticalError(const std::string& message);
    virtual void QueueMessage(const std::string& message);
    /// Keeps the loading popup in step with the loading state.
    virtual void OnLoadingEvent();
    virtual void OnRemoteConfigUpdate() {}
    virtual void OnNotificationReceive(const Notification& notification);
    virtual void OnWorldTriggerClick(MenuSceneManager::EPage /*pageTrigger*/) {}
    /// The app-store rating prompt (phones only); starts and returns at once.
    virtual void CheckForAppRating();
    /// Bound to help buttons: click sound and the help of PageId.
    virtual void OnHelpClick();
    /// False suppresses the help on the first visit.
    virtual bool RequestInitialVisit() { return true; }
    /// Not prepared, Closed (used by the return to the start).
    virtual void Reset();

    EPageState PageState() const { return mPageState; }
    bool IsOpen() const { return mPageState == EPageState::Open; }
    bool IsPrepared() const { return mIsPrepared; }
    /// The state set by the transition's failure path.
    void SetPageState(EPageState state) { mPageState = state; }

    /// Active when `visible` or AlwaysVisible; showing reports a screen visit to analytics.
    void SetVisible(bool visible);
    /// The active page with no popup open.
    bool HasInputFocus() const;
    void TransitionTo(std::type_index pageType, std::shared_ptr<IParameters> parameters = nullptr,
                      float delayOpen = 0.0f);
    template <class T> void TransitionTo(std::shared_ptr<IParameters> parameters = nullptr, float delayOpen = 0.0f)
    {
        TransitionTo(typeid(T), std::move(parameters), delayOpen);
    }
    void TransitionBack();
    void TransitionBackTo(std::type_index pageType);
    void PlayClick();
    void PlayConfirm();
    void PlayDeny();
    Popup* OpenPopup(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters = nullptr);
    engine::Task<std::shared_ptr<Popup::IResult>>
    DisplayPopupModal(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters = nullptr);
    void ClosePopups();
    void ClosePopup(std::type_index popupType);
    Popup* GetPopup(std::type_index popupType);
    void EnqueueNotification(const Notification& notification);
    /// Shown in the banner as an AdminMessage notification.
    void EnqueueNotification(const std::string& message);

    MenuManager* GetMenuManager() const { return mMenuManager; }

protected:
    /// Escape and the authoring-environment keys.
    void Update() override;

    MenuManager* mMenuManager = nullptr;
    EPageState mPageState = EPageState::Closed;
    bool mIsPrepared = false;

private:
    engine::Task<void> AskForAppRating();
};

/// The state's name ("Open", "WillClose", ...).
std::string_view ToString(MenuPage::EPageState state);

} // namespace korveld
