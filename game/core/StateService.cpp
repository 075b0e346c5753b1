/*
 * Builds and hands out the one holder of application state and manages its ties to objects outside
 * it. The area catalogue and the server list are held by handles and looked up again when they are
 * gone. The user settings are shared as a raw pointer to ConfigState, which Get installs and
 * ResetInstance takes away before the holder dies.
 */
#include "game/core/StateService.h"

#include "game/core/AreaDB.h"

namespace korveld
{

namespace
{
std::unique_ptr<StateService>& Storage()
{
    static std::unique_ptr<StateService> instance;
    return instance;
}
} // namespace

StateService::StateService()
{
    mAreaDB = engine::Handle<AreaDB>(AreaDB::Get());
    GameStateData = std::make_shared<korveld::GameStateData>();
    LoadingState = std::make_unique<korveld::LoadingState>();
    mServerList = engine::Handle<ServerDB>(ServerDB::Get());
}

StateService& StateService::Get()
{
    auto& instance = Storage();
    if (!instance)
    {
        instance = std::make_unique<StateService>();
        // The application's user settings are the ones the course renderers read (instances built by a harness
        // keep their settings to themselves).
        ITrackViewSettings::SetUserSettings(&instance->ConfigState);
    }
    return *instance;
}

void StateService::ResetInstance()
{
    // Only this holder's own settings are uninstalled; a pointer installed by someone else stays.
    // It must happen before the holder is destroyed, or the readers would be left with a pointer
    // into freed memory.
    if (Storage() && ITrackViewSettings::UserSettings() == &Storage()->ConfigState)
    {
        ITrackViewSettings::SetUserSettings(nullptr);
    }
    Storage().reset();
}

// Player, configuration, caches and news are kept. Raw pointers to the old LoadingState dangle
// afterwards.
void StateService::Reset()
{
    GameStateData = std::make_shared<korveld::GameStateData>();
    // Taken out before the next assignment destroys the old LoadingState, so the listener need not
    // register again.
    std::function<void()> callback = LoadingState->GetChangeCallback();
    LoadingState = std::make_unique<korveld::LoadingState>();
    LoadingState->RegisterLoadingStateChangeCallback(std::move(callback));
    ErrorState = false;
}

AreaDB* StateService::GetAreaDB()
{
    if (mAreaDB.Get() == nullptr)
    {
        mAreaDB = engine::Handle<AreaDB>(AreaDB::Get());
    }
    return mAreaDB.Get();
}

ServerDB* StateService::GetServerList()
{
    if (mServerList.Get() == nullptr)
    {
        mServerList = engine::Handle<ServerDB>(ServerDB::Get());
    }
    return mServerList.Get();
}

const ServerDB::ServerConfig* StateService::CurrentServerConfig()
{
    ServerDB* list = GetServerList();
    // With three servers the indexes 0 to 2 pass, while -1 and 3 give null.
    if (list == nullptr || ConfigState.Server < 0 ||
        static_cast<std::size_t>(ConfigState.Server) >= list->ServerConfigs.size())
    {
        return nullptr;
    }
    return &list->ServerConfigs[static_cast<std::size_t>(ConfigState.Server)];
}

} // namespace korveld
