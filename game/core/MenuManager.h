#pragma once

#include "engine/async/Semaphore.h"
#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"
#include "game/core/IMenuHost.h"
#include "game/core/MenuPage.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/Popup.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace korveld
{
namespace engine
{
class AudioClip;
class AudioListener;
class AudioSource;
} // namespace engine

class Notification;
class NotificationOverlay;

/// The menu scene's one menu manager: it turns the started engine into the running application (the bootstrap:
/// services, settings, backend, controllers, popups and pages set up hidden, the start page opened) and then owns
/// the menu: pages with their transitions and back history, the popup stack with modal display and the message
/// queue, the notification banner, the registered 3D menu scene, the menu sounds and the menu's audio listener.
/// It also reacts to critical errors, low memory, a lost network, incoming notifications and focus changes, and
/// returns to the start page after a fatal problem.
class MenuManager : public engine::Component, public IMenuHost
{
public:
    KV_COMPONENT_CLONE(MenuManager)
    std::string TypeName() const override { return "MenuManager"; }

    /// Seconds of focused time after which a page transition is reported as overlong.
    static constexpr float TRANSITION_TIMEOUT = 20.0f;
    /// Real seconds between a page's Open and its OnOpen.
    static constexpr double OPEN_SETTLE_SECONDS = 0.01;

    // ---- Set in the scene ----
    std::vector<MenuPage*> MenuPages;
    MenuPage* StartPage = nullptr;
    std::vector<Popup*> Popups;
    korveld::NotificationOverlay* NotificationOverlay = nullptr;
    engine::AudioSource* MenuAudioSource = nullptr;
    std::shared_ptr<const engine::AudioClip> ClickSound;
    std::shared_ptr<const engine::AudioClip> ConfirmSound;
    std::shared_ptr<const engine::AudioClip> DenySound;
    std::shared_ptr<const engine::AudioClip> NotificationSound;
    engine::AudioListener* MenuAudioListener = nullptr;
    engine::Color TextColorDefault = engine::Color(0.1f, 0.1f, 0.1f, 1.0f);
    engine::Color TextColorDefaultBright = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    engine::Color TextColorWarning = engine::Color(0.9f, 0.2f, 0.2f, 1.0f);
    engine::GameObject* SplashScreen = nullptr;

    /// The 3D menu scene's manager while it is registered, else null.
    korveld::MenuSceneManager* MenuSceneManager = nullptr;

    /// The menu manager of the loaded scenes; logs "could not find MenuManager" and answers null when absent.
    static MenuManager* Get();
    /// Like Get without the error line (used while polling for it).
    static MenuManager* Find();
    static void ResetInstance();

    /// True once the bootstrap has finished.
    bool IsInitialized() const { return mInitialized; }
    bool Initialized() const { return mInitialized; }
    bool IsQuitting() const { return mIsQuitting; }

    // ---- Lifecycle ----
    /// Starts the return to the start page and returns at once.
    void GotoStart();
    /// Shows a critical error through the active page (or the message popup) and returns to the start.
    void OnCriticalError(const std::string& reason);
    void OnLowMemory();
    /// Asked by the backend while the device has no network: true to check again, false to give up.
    engine::Task<bool> OnNoNetworkConnection();
    void OnNotificationReceive(const Notification& notification);
    void OnLoadingEvent();
    void OnRemoteConfigChanged() override;
    /// The platform's focus change and quit, handed in by the host.
    void OnApplicationFocus(bool hasFocus);
    void OnApplicationQuit();

    // ---- Sounds ----
    void PlayClick();
    void PlayConfirm();
    void PlayDeny();
    void PlayNotification();
    bool GetEnableMenuListener() const;
    void SetEnableMenuListener(bool enable);

    // ---- Pages ----
    /// The first page whose class, or whose direct base class, is `pageType`.
    MenuPage* GetPageByType(std::type_index pageType) const;
    template <class T> T* GetPage() const { return static_cast<T*>(GetPageByType(typeid(T))); }
    void TransitionTo(std::type_index pageType, std::shared_ptr<MenuPage::IParameters> parameters = nullptr,
                      float delayOpen = 0.0f);
    void TransitionBack();
    void TransitionBackTo(std::type_index pageType);
    engine::Task<void> TransitionAsync(MenuPage* fromPage, MenuPage* toPage, bool back, float delayOpen,
                                       std::shared_ptr<MenuPage::IParameters> parameters);
    bool IsPageOpen(std::type_index pageType) const;
    bool IsPageInHistory(std::type_index pageType) const;
    void ClearBackStack() { mHistoryStack.clear(); }
    bool HasInputFocus(const MenuPage* page) const;
    void OpenPageHelpOnFirstVisit(MenuPage* page);
    void OpenPageHelpOnFirstVisit(ConfigData::EMenuPageId pageId);
    MenuPage* GetActivePage() const { return mActivePage; }
    bool IsInTransition() const { return mIsInTransition; }
    const std::vector<std::type_index>& History() const { return mHistoryStack; }

    // ---- Popups ----
    /// The first popup whose class is exactly `popupType`.
    Popup* GetPopupByType(std::type_index popupType) const;
    template <class T> T* GetPopup() const { return static_cast<T*>(GetPopupByType(typeid(T))); }
    Popup* OpenPopup(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters = nullptr);
    template <class T> T* OpenPopup(std::shared_ptr<Popup::IParameters> parameters = nullptr)
    {
        return static_cast<T*>(OpenPopup(typeid(T), std::move(parameters)));
    }
    /// Hide at once and take off the stack (no Close, no sound, no result).
    void ClosePopup(Popup* popup);
    void ClosePopup(std::type_index popupType);
    void ClosePopups();
    /// Empties the stack without hiding anything.
    void ClearPopupStack() { mPopupStack.clear(); }
    bool IsPopupOpen(std::type_index popupType) const;
    /// `popup` is the top of the popup stack.
    bool HasInputFocus(const Popup* popup) const;
    const std::vector<Popup*>& PopupStack() const { return mPopupStack; }
    /// Opens the popup and completes with its result in the first frame in which it is closing or closed.
    engine::Task<std::shared_ptr<Popup::IResult>> DisplayPopupModal(std::type_index popupType,
                                                                    std::shared_ptr<Popup::IParameters> parameters);
    void QueuePopupMessage(const std::string& text, bool critical) override;
    engine::Task<void> QueuePopupMessageAsync(const std::string& text, bool critical);
    std::size_t QueuedMessageCount() const { return mMessageQueue.size(); }
    /// Texts waiting for the message popup, oldest first.
    const std::deque<std::string>& MessageQueue() const { return mMessageQueue; }
    /// True for the first caller in a frame in which Escape went down: one key press acts once.
    bool ConsumeEscape();

    // ---- Requests of the controllers (IMenuHost) ----
    /// Where the race start and rankings requests go: the race screens set these when they register.
    struct RaceScreenRoutes
    {
        std::function<void(MenuManager&, const RaceMenuStartParameters&)> OpenRaceStart;
        std::function<void(MenuManager&, const ScoreboardParameters&)> OpenScoreboard;
    };
    static void SetRaceScreenRoutes(RaceScreenRoutes routes);

    /// Opens the race start page through the routes; logged while no race screens are registered.
    void TransitionTo(const RaceMenuStartParameters& parameters) override;
    /// Opens the rankings popup through the routes; logged while no race screens are registered.
    void OpenPopup(const ScoreboardParameters& parameters) override;
    IMenuSkier* GetMenuSkier() override;

    // ---- 3D menu scene ----
    void RegisterMenuSceneManager(korveld::MenuSceneManager* menuSceneManager);
    void UnRegisterMenuSceneManager();
    korveld::MenuSceneManager* GetMenuSceneManager() const { return MenuSceneManager; }
    void HandleWorldTriggerClick(MenuSceneManager::EPage pageTrigger);

    /// The support address appended to critical and recovery texts (an installation setting).
    static std::string SupportAddress();

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Task<void> Initialize();
    engine::Task<void> GotoStartAsync();
    engine::Task<void> RecoverFromFailedStart(std::string message);
    engine::Task<void> RefreshAfterFocus();
    engine::Task<void> RecoverPage(MenuPage* fromPage, MenuPage* toPage, bool back,
                                   const ResourceService::LoadingResult& result);
    void PlaySound(const std::shared_ptr<const engine::AudioClip>& clip);
    float Now() const;

    MenuPage* mActivePage = nullptr;
    std::vector<std::type_index> mHistoryStack;
    std::vector<Popup*> mPopupStack;
    bool mPopupStackCreated = false;
    bool mInitialized = false;
    bool mIsQuitting = false;
    bool mIsInTransition = false;
    engine::Semaphore mTransitionSemaphore;
    std::deque<std::string> mMessageQueue;
    std::int64_t mEscapeFrame = -1;
    std::uint64_t mFocusSubscription = 0;
    std::uint64_t mQuitSubscription = 0;
};

} // namespace korveld
