/*
 * Runs the menu: it starts the services, switches between pages, keeps a stack of open popups and
 * reacts to focus, quit, memory and network events. Start launches Initialize, which registers the
 * services, sets up popups and pages and then opens StartPage. Page changes go through
 * TransitionAsync, which holds a semaphore while it closes the old page and opens the new one;
 * mHistoryStack remembers page types for the way back. Popups live on mPopupStack, whose last
 * entry has the input focus, while non-critical error texts wait in mMessageQueue until Update
 * shows them.
 */
#include "game/core/MenuManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AudioService.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpDB.h"
#include "game/core/HelpPopup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/ResourceService.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/core/TypeNames.h"
#include "game/model/IResourceLoader.h"
#include "game/model/SceneCatalogue.h"

#include <algorithm>

namespace korveld
{

namespace
{
// Cache shared by Get and Find. It is a handle and not a raw pointer, so Find can test whether it
// still leads to a manager before using it.
engine::Handle<MenuManager> gInstance;

/// Clears the transition flag however the transition ends (the lock is given back by the semaphore itself when
/// the awaiting chain ends or is cancelled).
struct TransitionGuard
{
    bool& flag;
    engine::Semaphore& lock;
    ~TransitionGuard()
    {
        // The flag falls before the lock is released. The other way round, a waiting transition
        // that resumes inside Release would set the flag to true and then have it cleared by this
        // one.
        flag = false;
        lock.Release();
    }
};
} // namespace

MenuManager* MenuManager::Get()
{
    return FindSceneCatalogue(gInstance, "MenuManager");
}

// Looks for the manager and accepts that there may be none: the result is then null and nothing is
// logged here. A miss is not cached, so a manager that appears later is found by the next call.
MenuManager* MenuManager::Find()
{
    if (MenuManager* cached = gInstance.Get())
    {
        return cached;
    }
    MenuManager* found = engine::FindFirst<MenuManager>();
    if (found != nullptr)
    {
        gInstance = engine::Handle<MenuManager>(found);
    }
    return found;
}

void MenuManager::ResetInstance()
{
    gInstance.Reset();
}

std::string MenuManager::SupportAddress()
{
    return InstallationSettings::Current().SupportAddress;
}

namespace
{
/// The resource service when one runs (menus in tests may have none; asking quietly keeps the log readable).
ResourceService* RunningResources()
{
    // The cast also gives null when the running loader is some other IResourceLoader, so callers
    // have just the one null case to handle.
    return dynamic_cast<ResourceService*>(IResourceLoader::Instance());
}
} // namespace

// The clock behind the delay and the timeout in TransitionAsync. Without a resource service it
// falls back to the engine's unscaled time, so transitions can be timed in that case too.
float MenuManager::Now() const
{
    if (ResourceService* resources = RunningResources())
    {
        return resources->FocusedTime();
    }
    return engine::Time::Current().UnscaledTime();
}

void MenuManager::Awake()
{
    IMenuHost::SetInstance(this);
    // The window's focus changes and the quit request reach the platform's events; the menu saves and refreshes
    // on them.
    engine::ApplicationEvents& events = engine::Platform::Get().Events();
    // Both callbacks capture the raw this pointer. The subscription ids are kept so that OnDestroy
    // can remove the callbacks before the object is gone.
    mFocusSubscription = events.OnFocusChanged([this](bool hasFocus) { OnApplicationFocus(hasFocus); });
    mQuitSubscription = events.OnQuitRequested([this] { OnApplicationQuit(); });
}

void MenuManager::Start()
{
    StartTask(Initialize());
}

void MenuManager::OnDestroy()
{
    engine::ApplicationEvents& events = engine::Platform::Get().Events();
    events.Unsubscribe(mFocusSubscription);
    events.Unsubscribe(mQuitSubscription);
    mFocusSubscription = 0;
    mQuitSubscription = 0;
    // Clears the host just when it is still this manager. If another one has registered itself in
    // the meantime, its entry must survive the destruction of this one.
    if (IMenuHost::Instance() == this)
    {
        IMenuHost::SetInstance(nullptr);
    }
}

namespace
{
MenuManager::RaceScreenRoutes& Routes()
{
    // A function-local static is built on first use, so the routes can be set before any manager
    // exists. They are shared by all managers and not tied to one scene's instance.
    static MenuManager::RaceScreenRoutes routes;
    return routes;
}
} // namespace

// Replaces the whole set of routes. A route left empty in the new set makes the matching call log
// a warning instead of opening anything.
void MenuManager::SetRaceScreenRoutes(RaceScreenRoutes routes) { Routes() = std::move(routes); }

void MenuManager::TransitionTo(const RaceMenuStartParameters& parameters)
{
    // The race start page is reached through a registered function, which keeps its concrete type
    // out of this code. An empty route is a normal case and ends in the warning below.
    if (Routes().OpenRaceStart)
    {
        Routes().OpenRaceStart(*this, parameters);
        return;
    }
    engine::Log::Warning("page RaceMenuStart is not available, area " + std::to_string(parameters.AreaId));
}

void MenuManager::OpenPopup(const ScoreboardParameters& parameters)
{
    if (Routes().OpenScoreboard)
    {
        Routes().OpenScoreboard(*this, parameters);
        return;
    }
    engine::Log::Warning("popup Scoreboard is not available");
}

// May return null: when no 3D scene is there, when the scene has not finished registering, or when
// its Skier itself is unset. Callers have to check on each use, because the scene can unregister
// in between.
IMenuSkier* MenuManager::GetMenuSkier()
{
    if (MenuSceneManager == nullptr || !MenuSceneManager->IsRegistered())
    {
        return nullptr;
    }
    return MenuSceneManager->Skier;
}

// ---------------------------------------------------------------------------------------------------------------
// Bootstrap and lifecycle
// ---------------------------------------------------------------------------------------------------------------

engine::Task<void> MenuManager::Initialize()
{
    engine::Log::Info("initializing menumanager");
    mHistoryStack.clear();
    mPopupStack.clear();
    // From here on OpenPopup accepts popups and Update delivers queued messages. Before this,
    // OpenPopup returns null, while messages queued earlier stay in mMessageQueue and are shown
    // afterwards.
    mPopupStackCreated = true;
    if (ResourceService* resources = RunningResources())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::LoadingWithLogo);
    }
    // Server entries are installation settings; the scene's list only carries them at run time.
    if (ServerDB* servers = ServerDB::Get(); servers != nullptr && servers->ServerConfigs.empty())
    {
        servers->ServerConfigs = InstallationSettings::Current().Servers;
    }
    // Objects that live elsewhere are registered by plain pointer. ConfigService and SceneService
    // are created here and handed over as unique_ptr, so this function keeps just borrowed
    // pointers to them.
    StateService* state = ServiceManager::Register(&StateService::Get());
    ConfigService* config = ServiceManager::Register(std::make_unique<ConfigService>());
    SceneService* scenes = ServiceManager::Register(std::make_unique<SceneService>());
    if (AudioService* audio = AudioService::Get())
    {
        ServiceManager::Register(audio);
    }
    // The order matters: the configuration gets its state, is loaded, and is then asked for the
    // server entry that the backend receives in its Init below.
    config->Init(state);
    config->LoadConfig();
    const ServerDB::ServerConfig* serverConfig = config->GetServerConfig();

    // The scene's backend service, found by its interface (the component lives with the online layer).
    IBackendService* backend = engine::FindFirst<IBackendService>();
    // A missing backend does not stop the start. The controllers are then not registered, but the
    // pages are still set up and the start page still opens.
    if (backend == nullptr)
    {
        engine::Log::Error("could not find Nakama Service");
    }
    else
    {
        ServiceManager::Register(backend);
        // The three callbacks lead back into this manager: a critical error, an incoming
        // notification, and the question whether to try again after the connection was lost. The
        // last one returns a task, so the backend can wait for the player's answer.
        backend->Init(
            state, serverConfig, [this](const std::string& reason) { OnCriticalError(reason); },
            [this](const Notification& notification) { OnNotificationReceive(notification); },
            [this]() { return OnNoNetworkConnection(); });
    }
    // Controllers come after the backend: registering one initialises it with that service.
    ControllerManager::InitManager(this, backend, state, config);
    if (backend != nullptr)
    {
        ControllerCatalogue::RegisterAll(ControllerManager::Instance());
    }

    state->LoadingState->RegisterLoadingStateChangeCallback([this] { OnLoadingEvent(); });
    if (NotificationOverlay != nullptr)
    {
        NotificationOverlay->Setup(this);
    }
    // Each popup is set up with this manager and hidden before the first transition, so one that
    // was left visible in the scene does not show at the start. Empty list entries are tolerated.
    for (Popup* popup : Popups)
    {
        if (popup != nullptr)
        {
            popup->Setup(this);
            popup->SetVisible(false);
        }
    }
    // Set before the start page is really open, so that loading events and critical errors that
    // arrive during the rest of the start already have a page to go to.
    mActivePage = StartPage;
    for (MenuPage* page : MenuPages)
    {
        if (page != nullptr)
        {
            page->Setup(this);
            page->SetVisible(false);
        }
    }
    if (ResourceService* resources = RunningResources())
    {
        // The callback can fire as soon as it is set, but OnLowMemory returns without doing
        // anything until mInitialized is true at the end of this function.
        resources->SetLowMemoryCallback([this] { OnLowMemory(); });
        resources->SetCriticalErrorCallback([this](const std::string& message) { OnCriticalError(message); });
    }
    ServiceManager::Register(&AnalyticsService::Get());

    // A failed switch is not reported: the start page opens anyway.
    (void)co_await scenes->SwitchScenes(ESceneState::Menu2d, false, -1);
    // The service is looked up again after the await instead of keeping the earlier pointer,
    // because other code has run while this task was suspended.
    if (ResourceService* resources = RunningResources())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Off);
    }
    // There is no page to leave, so fromPage is null: nothing gets closed and no history entry is
    // made.
    co_await TransitionAsync(nullptr, StartPage, false, 0.0f, nullptr);
    if (SplashScreen != nullptr)
    {
        SplashScreen->SetActive(false);
    }
    // Opens the gate for OnLowMemory, OnApplicationFocus and OnRemoteConfigChanged, which ignore
    // their events until now. RegisterMenuSceneManager also checks it before it applies the camera
    // quality.
    mInitialized = true;
    engine::Log::Info("menumanager initialized");
}

void MenuManager::GotoStart()
{
    StartTask(GotoStartAsync());
}

// Emergency route back to the start page. Popups and pages are hidden directly, without the Close
// and OnClose steps of a normal transition, so it does not depend on the state the pages are in.
// The backend is disconnected and the state reset before the start page opens again.
engine::Task<void> MenuManager::GotoStartAsync()
{
    engine::Log::Error("going back to start of application");
    for (Popup* popup : mPopupStack)
    {
        popup->SetVisible(false);
    }
    mPopupStack.clear();
    for (MenuPage* page : MenuPages)
    {
        if (page != nullptr)
        {
            page->SetVisible(false);
            page->Reset();
        }
    }
    // With an empty history a later TransitionBack leads to StartPage and cannot return to a page
    // from before the reset.
    mHistoryStack.clear();
    if (IBackendService* backend = ServiceManager::TryGet<IBackendService>())
    {
        backend->Disconnect();
    }
    if (SceneService* scenes = ServiceManager::TryGet<SceneService>())
    {
        (void)co_await scenes->SwitchScenes(ESceneState::Menu2d, true, -1);
    }
    StateService::Get().Reset();
    mActivePage = StartPage;
    co_await TransitionAsync(nullptr, StartPage, false, 0.0f, nullptr);
    if (MenuSceneManager != nullptr)
    {
        MenuSceneManager->EmergencyReset();
    }
    SetEnableMenuListener(true);
}

engine::Task<void> MenuManager::RecoverFromFailedStart(std::string message)
{
    engine::Log::Error(message);
    (void)co_await DisplayPopupModal(typeid(ErrorMessagePopup),
                                     std::make_shared<ErrorMessagePopup::Parameters>(message, true));
    // Reached after the modal popup has ended, so the player can read the message before the
    // application quits. If the popup could not be opened, the wait ends at once and the quit
    // follows directly.
    engine::Platform::Get().Quit();
}

void MenuManager::OnCriticalError(const std::string& reason)
{
    engine::Log::Error("got a critical error: " + reason);
    engine::Log::Error("critical error: " + reason);
    const std::string text = reason +
                             "\nThe game will now try to return to the main menu.\nIf this problem persists, please "
                             "contact " +
                             SupportAddress();
    // The active page gets the first say and receives the complete text, including the support
    // address. The popup is the fallback for the time when no page is active.
    if (mActivePage != nullptr)
    {
        mActivePage->OnCriticalError(text);
    }
    else
    {
        OpenPopup(typeid(ErrorMessagePopup), std::make_shared<ErrorMessagePopup::Parameters>(text, true));
    }
}

// Lets the configuration service reduce memory use and then picks one of three reactions. Below
// the limit the player just gets a notification. At the limit a game in focus reports a critical
// error, while one in the background quits.
void MenuManager::OnLowMemory()
{
    if (!mInitialized)
    {
        return;
    }
    ConfigService* config = ServiceManager::TryGet<ConfigService>();
    if (config == nullptr)
    {
        return;
    }
    StartTask(config->OnLowMemory());
    if (config->MemoryReductionLimitReached())
    {
        if (engine::Time::Current().HasFocus())
        {
            StateService& state = StateService::Get();
            // ErrorState makes the report a single one: further low-memory events at the limit
            // return here as long as the flag stays set, instead of raising the same error again.
            if (state.ErrorState)
            {
                return;
            }
            state.ErrorState = true;
            OnCriticalError("Out of memory :-(\nPlease close some background apps and try again.");
        }
        else
        {
            engine::Log::Warning("Quitting application in the background due to OS memory requirements");
            engine::Platform::Get().Quit();
        }
        return;
    }
    if (NotificationOverlay != nullptr)
    {
        Notification notification;
        notification.NotificationType = ENotificationType::System;
        notification.Subject = "Low Memory: Quality settings reduced.";
        notification.Content = "{}";
        NotificationOverlay->Enqueue(notification);
    }
}

// Asks the player what to do and returns true when the caller should try again. Option 0 gives
// true; option 1 logs out, starts the way back to the start page and gives false. A null or
// foreign result, for example because the popup was already open, also gives false, but without
// logging out.
engine::Task<bool> MenuManager::OnNoNetworkConnection()
{
    auto parameters = std::make_shared<DialogPopup::Parameters>(TranslationDB::Get("No internet connection available"),
                                                                TranslationDB::Get("Try again"),
                                                                TranslationDB::Get("Go back to Login"), nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DialogPopup), parameters);
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(result.get());
    if (choice != nullptr && choice->SelectedOption == 0)
    {
        co_return true;
    }
    if (choice != nullptr && choice->SelectedOption == 1)
    {
        if (IBackendService* backend = ServiceManager::TryGet<IBackendService>())
        {
            backend->Logout();
        }
        GotoStart();
    }
    co_return false;
}

void MenuManager::OnNotificationReceive(const Notification& notification)
{
    if (notification.NotificationType == ENotificationType::ReceivedItem)
    {
        // The notification tells that an item arrived, so the inventory is fetched anew. The
        // update runs as its own task and the notification is shown without waiting for it.
        if (IPlayerController* player = ControllerManager::TryGetController<IPlayerController>())
        {
            StartTask(player->UpdatePlayerInventory(nullptr));
        }
    }
    if (NotificationOverlay != nullptr)
    {
        NotificationOverlay->Enqueue(notification);
    }
    PlayNotification();
}

void MenuManager::OnLoadingEvent()
{
    if (mIsQuitting)
    {
        return;
    }
    if (mActivePage != nullptr)
    {
        mActivePage->OnLoadingEvent();
    }
}

void MenuManager::OnRemoteConfigChanged()
{
    if (!mInitialized)
    {
        return;
    }
    // Reaches the pages whose state is Open. The others are skipped, so a page that depends on the
    // remote configuration has to read it again when it opens.
    for (MenuPage* page : MenuPages)
    {
        if (page != nullptr && page->PageState() == MenuPage::EPageState::Open)
        {
            page->OnRemoteConfigUpdate();
        }
    }
}

void MenuManager::OnApplicationFocus(bool hasFocus)
{
    if (!mInitialized)
    {
        return;
    }
    // Losing the focus saves at once, even while quitting. Regaining it starts a refresh, which is
    // skipped when the application is about to end.
    if (!hasFocus)
    {
        if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
        {
            config->SaveConfig();
            config->SaveCache();
            config->SaveStats();
        }
        return;
    }
    if (mIsQuitting)
    {
        return;
    }
    StartTask(RefreshAfterFocus());
}

engine::Task<void> MenuManager::RefreshAfterFocus()
{
    IBackendService* backend = ServiceManager::TryGet<IBackendService>();
    if (backend == nullptr)
    {
        engine::Log::Error("App got back focus. Nakama service is null");
        OnCriticalError("Network service unavailable");
        co_return;
    }
    // Without a login there is no account to refresh, so this ends quietly. A missing backend, in
    // contrast, is treated as a critical error above.
    if (!backend->IsLoggedIn())
    {
        co_return;
    }
    engine::Log::Info("updating player and app data");
    (void)co_await backend->RefreshAccount();
    // Tested again because the quit request may have come while the account refresh was awaited;
    // the pages must not be updated any more then.
    if (mIsQuitting)
    {
        co_return;
    }
    // Fetching the application configuration comes with the login controller.
    OnRemoteConfigChanged();
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        config->SaveStats();
    }
}

void MenuManager::OnApplicationQuit()
{
    // Set before saving, so that loading events and focus changes arriving from now on no longer
    // reach the pages.
    mIsQuitting = true;
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        config->SaveConfig();
        config->SaveCache();
        config->SaveStats();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------------------------

void MenuManager::PlaySound(const std::shared_ptr<const engine::AudioClip>& clip)
{
    // A missing source or clip means silence and not an error, so the Play methods can be called
    // in scenes without sound.
    if (MenuAudioSource != nullptr && clip != nullptr)
    {
        MenuAudioSource->PlayOneShot(clip);
    }
}

void MenuManager::PlayClick()
{
    PlaySound(ClickSound);
}

void MenuManager::PlayConfirm()
{
    PlaySound(ConfirmSound);
}

void MenuManager::PlayDeny()
{
    PlaySound(DenySound);
}

void MenuManager::PlayNotification()
{
    PlaySound(NotificationSound);
}

bool MenuManager::GetEnableMenuListener() const
{
    return MenuAudioListener != nullptr && MenuAudioListener->IsEnabled();
}

void MenuManager::SetEnableMenuListener(bool enable)
{
    if (MenuAudioListener != nullptr)
    {
        MenuAudioListener->SetEnabled(enable);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------------------------------

MenuPage* MenuManager::GetPageByType(std::type_index pageType) const
{
    for (MenuPage* page : MenuPages)
    {
        // A page matches by its own type or by its direct base, so callers can ask for a base page
        // and get the derived one from the scene. The first match in the order of MenuPages wins.
        // IsPageOpen and the history compare the exact type instead.
        if (page != nullptr && (std::type_index(typeid(*page)) == pageType || page->DirectBaseType() == pageType))
        {
            return page;
        }
    }
    return nullptr;
}

void MenuManager::TransitionTo(std::type_index pageType, std::shared_ptr<MenuPage::IParameters> parameters,
                               float delayOpen)
{
    if (mIsInTransition)
    {
        engine::Log::Warning("Called TransitionTo, while still transitioning");
    }
    MenuPage* target = GetPageByType(pageType);
    if (target == nullptr)
    {
        engine::Log::Error("no page of type " + FullTypeName(pageType));
        return;
    }
    MenuPage* from = mActivePage;
    if (from != nullptr)
    {
        // The history stores the concrete type of the page being left, not a pointer. It is pushed
        // before the transition runs; if the new page fails to open, RecoverPage takes the entry
        // off again.
        mHistoryStack.push_back(typeid(*from));
    }
    StartTask(TransitionAsync(from, target, false, delayOpen, std::move(parameters)));
}

// Goes one step back. With the history A, B and C active, B is the target and A remains in the
// history. An empty history leads to StartPage. The call is dropped during a transition, so a
// double click does not go back two steps.
void MenuManager::TransitionBack()
{
    if (mIsInTransition)
    {
        engine::Log::Info("TransitionBack: already in transition, cancelling");
        return;
    }
    MenuPage* target = StartPage;
    if (!mHistoryStack.empty())
    {
        target = GetPageByType(mHistoryStack.back());
        mHistoryStack.pop_back();
    }
    StartTask(TransitionAsync(mActivePage, target, true, 0.0f, nullptr));
}

void MenuManager::TransitionBackTo(std::type_index pageType)
{
    if (mIsInTransition)
    {
        engine::Log::Info("TransitionBackTo: already intransition, cancelling");
        return;
    }
    MenuPage* target = StartPage;
    // Drops entries until the wanted type turns up. With the history A, B, C and B wanted, C and B
    // are removed, B opens and A remains. If the type is not in the history, the whole stack is
    // emptied and StartPage opens. The comparison needs the concrete page type.
    while (!mHistoryStack.empty())
    {
        const std::type_index top = mHistoryStack.back();
        mHistoryStack.pop_back();
        if (top == pageType)
        {
            target = GetPageByType(top);
            break;
        }
    }
    StartTask(TransitionAsync(mActivePage, target, true, 0.0f, nullptr));
}

engine::Task<void> MenuManager::TransitionAsync(MenuPage* fromPage, MenuPage* toPage, bool back, float delayOpen,
                                                std::shared_ptr<MenuPage::IParameters> parameters)
{
    // A transition started while another one holds the lock waits here. The flag is set after the
    // lock is taken, and the guard then resets both on every way out of the coroutine.
    co_await mTransitionSemaphore.Acquire();
    mIsInTransition = true;
    TransitionGuard guard{mIsInTransition, mTransitionSemaphore};
    const float startTime = Now();
    const float timeoutTime = startTime + TRANSITION_TIMEOUT;

    if (fromPage != nullptr)
    {
        fromPage->WillClose();
    }
    if (toPage != nullptr && MenuSceneManager != nullptr)
    {
        // The 3D scene starts moving to the new page's location before that page is prepared, so
        // both can run at the same time.
        MenuSceneManager->TransitionToPage(toPage->SceneLocation);
    }
    // With a delay of 1.0 and a start at 10.0, the opening is due at 11.0. If Prepare ends at
    // 10.4, the code waits another 0.6 seconds; if it ends at 11.3, there is no further wait.
    const float openingTime = Now() + delayOpen;
    if (toPage != nullptr)
    {
        co_await toPage->Prepare();
    }
    // The delay overlaps the preparation instead of adding to it.
    if (const float remaining = openingTime - Now(); remaining > 0.0f)
    {
        co_await engine::Delay(remaining);
    }
    if (fromPage != nullptr)
    {
        const MenuPage::EPageState state = fromPage->PageState();
        // Close runs just from these two states; WillClose is the usual one after the call above.
        // In any other state the error is logged, but OnClose and hiding still follow, so the old
        // page does not stay visible under the new one.
        if (state == MenuPage::EPageState::Open || state == MenuPage::EPageState::WillClose)
        {
            co_await fromPage->Close();
        }
        else
        {
            engine::Log::Error("TransitionAsync: Trying to close page " + FullTypeName(typeid(*fromPage)) +
                               ", but page state = " + std::string(ToString(state)));
        }
        co_await fromPage->OnClose();
        fromPage->SetVisible(false);
    }
    if (toPage != nullptr)
    {
        // The old page is already closed and hidden at this point. A failure here therefore cannot
        // simply stop: RecoverPage has to open the old page again.
        ResourceService::LoadingResult result = co_await toPage->Open(back, parameters);
        if (result.Success())
        {
            co_await engine::Delay(OPEN_SETTLE_SECONDS);
            co_await toPage->OnOpen();
            // The active page changes here, after OnOpen has finished. Until then loading events,
            // critical errors and world clicks still go to the previous one.
            mActivePage = toPage;
            OpenPageHelpOnFirstVisit(toPage);
            if (fromPage != nullptr)
            {
                co_await fromPage->OnClosed(typeid(*toPage));
            }
        }
        else
        {
            co_await RecoverPage(fromPage, toPage, back, result);
        }
    }
    // The timeout is a report and not a limit: a slow transition runs to its end and is logged
    // afterwards.
    if (const float now = Now(); now > timeoutTime)
    {
        engine::Log::Error("transition timeout, took " + std::to_string(now - startTime) + " seconds.");
    }
}

engine::Task<void> MenuManager::RecoverPage(MenuPage* fromPage, MenuPage* toPage, bool back,
                                            const ResourceService::LoadingResult& result)
{
    const std::string reason = result.ErrorString();
    engine::Log::Error("opening page failed, reason: " + reason);
    // Undoes the push made by TransitionTo. With the history A and a failed change from B to C,
    // the stack is A, B and becomes A again, with B active. A transition back has pushed nothing,
    // so nothing is removed.
    if (!back && fromPage != nullptr && !mHistoryStack.empty())
    {
        mHistoryStack.pop_back();
    }
    if (fromPage != nullptr && MenuSceneManager != nullptr)
    {
        MenuSceneManager->SetPage(fromPage->SceneLocation);
    }
    toPage->SetVisible(false);
    toPage->SetPageState(MenuPage::EPageState::Closed);
    if (fromPage != nullptr)
    {
        // The old page went through its full closing, so it needs the whole opening sequence
        // again. It is opened as if coming back and without parameters, since those of its first
        // opening are not kept here.
        co_await fromPage->Prepare();
        (void)co_await fromPage->Open(true, nullptr);
        co_await fromPage->OnOpen();
        mActivePage = fromPage;
    }
    QueuePopupMessage(reason + "\n\nIf the problem persists, please contact " + SupportAddress(), false);
}

bool MenuManager::IsPageOpen(std::type_index pageType) const
{
    return mActivePage != nullptr && std::type_index(typeid(*mActivePage)) == pageType;
}

bool MenuManager::IsPageInHistory(std::type_index pageType) const
{
    return std::find(mHistoryStack.begin(), mHistoryStack.end(), pageType) != mHistoryStack.end();
}

bool MenuManager::HasInputFocus(const MenuPage* page) const
{
    // A page has the focus just while no popup is open. The popup overload below gives it to the
    // top of the stack, so a page and a popup never have it together.
    return page != nullptr && page == mActivePage && mPopupStack.empty();
}

void MenuManager::OpenPageHelpOnFirstVisit(MenuPage* page)
{
    // The order of the tests counts: RequestInitialVisit is called just for a page that has an id.
    if (page != nullptr && page->PageId != ConfigData::EMenuPageId::None && page->RequestInitialVisit())
    {
        OpenPageHelpOnFirstVisit(page->PageId);
    }
}

void MenuManager::OpenPageHelpOnFirstVisit(ConfigData::EMenuPageId pageId)
{
    ConfigData& config = StateService::Get().ConfigState;
    if (config.IsPageVisited(pageId))
    {
        return;
    }
    // Stored with the next save of the settings; a page without help counts as visited all the same.
    config.VisitPage(pageId);
    HelpDB* help = HelpDB::Get();
    if (help != nullptr && help->GetCategory(pageId) != nullptr)
    {
        OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(pageId));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Popups and messages
// ---------------------------------------------------------------------------------------------------------------

Popup* MenuManager::GetPopupByType(std::type_index popupType) const
{
    for (Popup* popup : Popups)
    {
        if (popup != nullptr && std::type_index(typeid(*popup)) == popupType)
        {
            return popup;
        }
    }
    return nullptr;
}

// There is one instance per popup type, so the same type cannot be on the stack twice. A popup
// that is still closing is closed at once and opened anew; one that is open refuses the second
// call. Null tells the caller that nothing was opened.
Popup* MenuManager::OpenPopup(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters)
{
    Popup* popup = GetPopupByType(popupType);
    if (popup == nullptr)
    {
        engine::Log::Error("popup of type " + FullTypeName(popupType) + " does not exist");
        return nullptr;
    }
    if (!mPopupStackCreated)
    {
        return nullptr;
    }
    if (std::find(mPopupStack.begin(), mPopupStack.end(), popup) != mPopupStack.end())
    {
        if (popup->IsClosing())
        {
            popup->ForceImmediateClose();
        }
        else
        {
            engine::Log::Error("popup " + FullTypeName(popupType) +
                               " already open, can not open multiple times");
            return nullptr;
        }
    }
    // The popup is on the stack before Open runs, so HasInputFocus and IsPopupOpen already answer
    // true for it while it opens.
    mPopupStack.push_back(popup);
    popup->Open(std::move(parameters));
    return popup;
}

void MenuManager::ClosePopup(Popup* popup)
{
    const auto removed = std::remove(mPopupStack.begin(), mPopupStack.end(), popup);
    // Must be worked out before the erase, which invalidates the iterator. A popup that was not on
    // the stack is not touched, so closing twice does no harm.
    const bool wasOpen = removed != mPopupStack.end();
    mPopupStack.erase(removed, mPopupStack.end());
    if (wasOpen && popup != nullptr)
    {
        popup->SetVisible(false);
    }
}

void MenuManager::ClosePopup(std::type_index popupType)
{
    std::vector<Popup*> keep;
    std::vector<Popup*> hide;
    for (Popup* popup : mPopupStack)
    {
        (std::type_index(typeid(*popup)) == popupType ? hide : keep).push_back(popup);
    }
    // The stack is replaced before the popups are hidden, so code that runs from SetVisible sees
    // the remaining popups and no longer the closed ones.
    mPopupStack = std::move(keep);
    for (Popup* popup : hide)
    {
        popup->SetVisible(false);
    }
}

void MenuManager::ClosePopups()
{
    while (!mPopupStack.empty())
    {
        Popup* popup = mPopupStack.back();
        mPopupStack.pop_back();
        popup->SetVisible(false);
    }
}

bool MenuManager::IsPopupOpen(std::type_index popupType) const
{
    return std::any_of(mPopupStack.begin(), mPopupStack.end(),
                       [&](const Popup* popup) { return std::type_index(typeid(*popup)) == popupType; });
}

bool MenuManager::HasInputFocus(const Popup* popup) const
{
    return !mPopupStack.empty() && mPopupStack.back() == popup;
}

engine::Task<std::shared_ptr<Popup::IResult>>
MenuManager::DisplayPopupModal(std::type_index popupType, std::shared_ptr<Popup::IParameters> parameters)
{
    // The result is null when the popup could not be opened, and also when it was destroyed during
    // the wait. Callers have to take null as no answer.
    Popup* popup = OpenPopup(popupType, std::move(parameters));
    if (popup == nullptr)
    {
        co_return nullptr;
    }
    // Ends in the first frame in which the popup closes: the caller may resume during its out-transition.
    // The predicate is a named local: a lambda temporary with a non-trivial capture inside the co_await
    // expression is destroyed twice by this compiler's coroutine lowering.
    engine::Handle<Popup> handle(popup);
    std::function<bool()> closing = [handle] { return handle.Get() == nullptr || !handle.Get()->IsOpeningOrOpen(); };
    co_await engine::WaitUntil(std::move(closing));
    co_return handle.Get() != nullptr ? handle.Get()->GetResult() : nullptr;
}

void MenuManager::QueuePopupMessage(const std::string& text, bool critical)
{
    if (!critical)
    {
        mMessageQueue.push_back(text);
        return;
    }
    // A critical message goes ahead of everything else: waiting texts are discarded and open
    // popups closed. Closing them first is needed, because OpenPopup would refuse an
    // ErrorMessagePopup that is still open with an earlier message.
    mMessageQueue.clear();
    ClosePopups();
    OpenPopup(typeid(ErrorMessagePopup), std::make_shared<ErrorMessagePopup::Parameters>(text, true));
}

engine::Task<void> MenuManager::QueuePopupMessageAsync(const std::string& text, bool critical)
{
    QueuePopupMessage(text, critical);
    // Waits for the queue as a whole, not for this one text: messages queued before or after it
    // also have to be shown and closed before the caller goes on.
    co_await engine::WaitUntil([this] { return mMessageQueue.empty() && !IsPopupOpen(typeid(ErrorMessagePopup)); });
}

// Lets one caller per frame handle the escape key. The first call in frame 120 stores 120 and gets
// true, a second one in the same frame gets false, and frame 121 starts afresh. This way one key
// press does not close a popup and also leave the page beneath it.
bool MenuManager::ConsumeEscape()
{
    const std::int64_t frame = engine::Time::Current().FrameCount();
    if (mEscapeFrame == frame)
    {
        return false;
    }
    mEscapeFrame = frame;
    return true;
}

void MenuManager::Update()
{
    // Shows one message at a time: the next text is taken when no ErrorMessagePopup is on the
    // stack any more. Without that test OpenPopup would refuse the popup and the text, already
    // removed from the queue, would be lost.
    if (!mMessageQueue.empty() && mPopupStackCreated && !IsPopupOpen(typeid(ErrorMessagePopup)))
    {
        std::string text = std::move(mMessageQueue.front());
        mMessageQueue.pop_front();
        OpenPopup(typeid(ErrorMessagePopup), std::make_shared<ErrorMessagePopup::Parameters>(text, false));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// 3D menu scene
// ---------------------------------------------------------------------------------------------------------------

void MenuManager::RegisterMenuSceneManager(korveld::MenuSceneManager* menuSceneManager)
{
    engine::Log::Info("registering menuscenemanager");
    // The parameter type is written with its namespace because the member of the same name hides
    // the class name in here. The pointer is set before the pages are told, so they can already
    // use the scene in On3dSceneRegistered.
    MenuSceneManager = menuSceneManager;
    if (mInitialized && menuSceneManager != nullptr)
    {
        menuSceneManager->SetCameraQuality(StateService::Get().ConfigState.EnablePostprocessing);
    }
    for (MenuPage* page : MenuPages)
    {
        if (page != nullptr)
        {
            page->On3dSceneRegistered();
        }
    }
}

void MenuManager::UnRegisterMenuSceneManager()
{
    // Cleared before the pages are told, so GetMenuSkier already returns null to a page that asks
    // during On3dSceneUnregistered.
    MenuSceneManager = nullptr;
    for (MenuPage* page : MenuPages)
    {
        if (page != nullptr)
        {
            page->On3dSceneUnregistered();
        }
    }
}

void MenuManager::HandleWorldTriggerClick(MenuSceneManager::EPage pageTrigger)
{
    // An open popup blocks clicks into the 3D world, in line with HasInputFocus, so that a click
    // beside the popup does not trigger something on the page behind it.
    if (mPopupStack.empty() && mActivePage != nullptr)
    {
        mActivePage->OnWorldTriggerClick(pageTrigger);
    }
}

void MenuManager::RemapReferences(const engine::CloneContext& context)
{
    // The loops take each pointer by reference, so that Remap can change the list entry itself;
    // with a copy the clone would keep pointing at the pages and popups of the original. A new
    // scene reference in this class has to be added here as well.
    for (MenuPage*& page : MenuPages)
    {
        context.Remap(page);
    }
    context.Remap(StartPage);
    for (Popup*& popup : Popups)
    {
        context.Remap(popup);
    }
    context.Remap(NotificationOverlay);
    context.Remap(MenuAudioSource);
    context.Remap(MenuAudioListener);
    context.Remap(SplashScreen);
    context.Remap(MenuSceneManager);
}

} // namespace korveld
