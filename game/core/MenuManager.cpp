#include "game/core/MenuManager.h"

#include "engine/core/Log.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AudioService.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerManager.h"
#include "game/core/InstallationSettings.h"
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

void MenuManager::Start()
{
    StartTask(Initialize());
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
    config->GetServerConfig();
    // The backend client and the twelve controllers are registered by the online layer once it exists; the
    // registry is bound here so lookups answer their "not initialized" errors until then.
    ControllerManager::InitManager(this, nullptr, state, config);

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

void MenuManager::OnCriticalError(const std::string& message)
{
    StateService::Get().ErrorState = true;
    engine::Log::Error("critical error: " + message);
}

} // namespace korveld
