#pragma once

#include "engine/scene/Handle.h"
#include "game/model/AdTextureData.h"
#include "game/model/ChallengeList.h"
#include "game/model/ModelEnums.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/model/RaceState.h"
#include "game/model/TrackList.h"

#include <cstdint>
#include <string>

namespace korveld
{

class CoreSceneSetup;
class EditorSceneSetup;
class RaceSceneSetup;

/// The state of the running session: loaded area and scenes, the race being set up, the current listings and the
/// cached ghost outfit. One instance lives in the application state.
class GameStateData
{
public:
    /// The ski area whose scenes are loaded; -1 for none.
    std::int32_t CurrentAreaId = -1;
    bool CurrentAreaCoreLoaded = false;
    bool CurrentAreaEditorLoaded = false;
    bool CurrentAreaRacingLoaded = false;
    korveld::RaceState RaceState;
    korveld::TrackList TrackList;
    korveld::ChallengeList ChallengeList;
    WeatherType CurrentWeather = WeatherType::Sun;
    TrackRaceType CurrentTrackRaceType = TrackRaceType::Downhill;
    TrackFilter CurrentTrackFilter = TrackFilter::Rating;
    /// The player picked as ghost when the ghost choice is a picked player.
    std::string ReplayCustomPlayerId;
    std::string CurrentPreviewTrackId;
    /// An asset or scene load is running.
    bool IsLoading = false;
    /// A scene switch is running.
    bool IsChangingScenes = false;
    bool MenuSceneLoaded = false;
    ESceneState SceneState = ESceneState::Menu2d;
    /// Descriptors found in the loaded area scenes (absent once their scene is gone).
    engine::Handle<korveld::CoreSceneSetup> CoreSceneSetup;
    engine::Handle<korveld::EditorSceneSetup> EditorSceneSetup;
    engine::Handle<korveld::RaceSceneSetup> RaceSceneSetup;
    /// Advert textures by placement.
    AdTextureData AdTextures;
    /// The outfit of the ghost last shown.
    PlayerOutfitInstance CachedGhostOutfit;
};

} // namespace korveld
