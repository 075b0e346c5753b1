#include "game/core/MenuManager.h"

#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AudioService.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/ResourceService.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<MenuManager> gInstance;
}

MenuManager* MenuManager::Get()
{
    return FindSceneCatalogue(gInstance, "MenuManager");
}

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

void MenuManager::Awake()
{
    IMenuHost::SetInstance(this);
}

void MenuManager::Start()
{
    StartTask(Initialize());
}

void MenuManager::OnDestroy()
{
    if (IMenuHost::Instance() == this)
    {
        IMenuHost::SetInstance(nullptr);
    }
}

engine::Task<void> MenuManager::Initialize()
{
    // Server entries are installation settings; the scene's list only carries them at run time.
    if (ServerDB* servers = ServerDB::Get(); servers != nullptr && servers->ServerConfigs.empty())
    {
        servers->ServerConfigs = InstallationSettings::Current().Servers;
    }
    StateService* state = ServiceManager::Register(&StateService::Get());
    ConfigService* config = ServiceManager::Register(std::make_unique<ConfigService>());
    SceneService* scenes = ServiceManager::Register(std::make_unique<SceneService>());
    if (AudioService* audio = AudioService::Get())
    {
        ServiceManager::Register(audio);
    }
    config->Init(state);
    config->LoadConfig();
    const ServerDB::ServerConfig* serverConfig = config->GetServerConfig();

    // The scene's backend service, found by its interface (the component lives with the online layer).
    IBackendService* backend = engine::FindFirst<IBackendService>();
    if (backend == nullptr)
    {
        engine::Log::Error("could not find Nakama Service");
    }
    else
    {
        ServiceManager::Register(backend);
        backend->Init(
            state, serverConfig, [this](const std::string& reason) { OnCriticalError(reason); },
            [](const Notification&) {}, [this]() { return OnNoNetworkConnection(); });
    }
    // Controllers come after the backend: registering one initialises it with that service.
    ControllerManager::InitManager(this, backend, state, config);
    if (backend != nullptr)
    {
        ControllerCatalogue::RegisterAll(ControllerManager::Instance());
    }

    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetLowMemoryCallback([this] { OnLowMemory(); });
        resources->SetCriticalErrorCallback([this](const std::string& message) { OnCriticalError(message); });
    }
    ServiceManager::Register(&AnalyticsService::Get());

    ResourceService::LoadingResult result = co_await scenes->SwitchScenes(ESceneState::Menu2d, false, -1);
    if (!result.Success())
    {
        OnCriticalError(result.ErrorString());
    }
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Off);
    }
    mInitialized = true;
}

void MenuManager::OnLowMemory()
{
    ConfigService* config = ServiceManager::TryGet<ConfigService>();
    if (config == nullptr)
    {
        return;
    }
    StartTask(config->OnLowMemory());
    if (config->MemoryReductionLimitReached())
    {
        OnCriticalError("out of memory");
    }
}

engine::Task<bool> MenuManager::OnNoNetworkConnection()
{
    // Until the menus can ask the player, a lost network gives up at once (the call then reports it).
    engine::Log::Warning("no network connection: giving up");
    co_return false;
}

void MenuManager::TransitionTo(const RaceMenuStartParameters& parameters)
{
    engine::Log::Warning("page RaceMenuStart is not available, area " + std::to_string(parameters.AreaId));
}

void MenuManager::OpenPopup(const ScoreboardParameters&)
{
    engine::Log::Warning("popup Scoreboard is not available");
}

void MenuManager::QueuePopupMessage(const std::string& message, bool critical)
{
    if (critical)
    {
        mMessageQueue.clear();
    }
    mMessageQueue.push_back(message);
    engine::Log::Info("message queued: " + message);
}

void MenuManager::OnRemoteConfigChanged()
{
    // The open pages refresh themselves here once they exist.
}

IMenuSkier* MenuManager::GetMenuSkier()
{
    if (MenuSceneManager == nullptr || !MenuSceneManager->IsRegistered())
    {
        return nullptr;
    }
    return MenuSceneManager->Skier;
}

void MenuManager::OnCriticalError(const std::string& message)
{
    StateService::Get().ErrorState = true;
    engine::Log::Error("critical error: " + message);
}

} // namespace korveld
