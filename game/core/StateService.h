#pragma once

#include "engine/scene/Handle.h"
#include "game/core/AppConfig.h"
#include "game/core/ConfigData.h"
#include "game/core/LoadingState.h"
#include "game/model/ChallengeOverview.h"
#include "game/model/GameStateData.h"
#include "game/model/IService.h"
#include "game/model/NewsBlock.h"
#include "game/model/PlayerData.h"
#include "game/model/ServerDB.h"
#include "game/model/SkiSettingsCache.h"
#include "game/model/TrackCache.h"

#include <memory>

namespace korveld
{

class AreaDB;

/// The single holder of the application state. Owns its models; the area catalogue and the server list are scene
/// objects it only refers to (weakly: a catalogue that went away is looked for again).
class StateService : public IService
{
public:
    /// Builds every model in order: AppConfig, PlayerData, ConfigData, AreaDB.Get, GameStateData, LoadingState,
    /// ServerDB.Get, TrackCache, SkiSettingsCache, NewsList, ChallengeOverview; ErrorState false.
    StateService();

    /// The single state holder, built on first use; its ConfigState becomes the application's user settings
    /// (ITrackViewSettings::UserSettings).
    static StateService& Get();
    /// Drops the single holder and uninstalls its user settings (test fixtures).
    static void ResetInstance();

    /// Fresh GameStateData and LoadingState (the loading-state change callback moves over), ErrorState false.
    void Reset();

    /// The ski-area catalogue (looked up again when the remembered one is gone), or null.
    AreaDB* GetAreaDB();
    /// The server list (looked up again when the remembered one is gone), or null.
    ServerDB* GetServerList();
    /// The server entry at ConfigState.Server, or null when there is no list or the index is out of range.
    const ServerDB::ServerConfig* CurrentServerConfig();

    korveld::AppConfig AppConfig;
    PlayerData PlayerState;
    ConfigData ConfigState;
    /// Shared so a running scene switch keeps the object it flagged even when Reset replaces it.
    std::shared_ptr<korveld::GameStateData> GameStateData;
    std::unique_ptr<korveld::LoadingState> LoadingState;
    korveld::TrackCache TrackCache;
    korveld::SkiSettingsCache SkiSettingsCache;
    NewsList NewsState;
    korveld::ChallengeOverview ChallengeOverview;
    /// A critical error is being shown.
    bool ErrorState = false;

private:
    engine::Handle<AreaDB> mAreaDB;
    engine::Handle<ServerDB> mServerList;
};

} // namespace korveld
