/*
 * Takes a race from loading its ski area to unloading it, and passes the calls of the race screens
 * on to the discipline's driver. Loading and course building are coroutines started on the
 * engine's scheduler; they report through a result or callback and keep the loading state and
 * screen up to date. CreateDriver makes the course renderer and the driver, InitDriver connects
 * them to the area, camera and services, and DestroyDriver undoes both. The driver pointer doubles
 * as the sign that a course exists: without it, calls about racers do nothing or return a neutral
 * value. The order is area, course, racers, their resources, then the start.
 */
#include "game/controllers/RaceControllerCommon.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/controllers/RaceArea.h"
#include "game/controllers/RaceCamera.h"
#include "game/controllers/RaceServices.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/FrameTimer.h"
#include "game/core/MenuManager.h"
#include "game/core/RaceSceneSetup.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/course/StartArea.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/model/IAdController.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierTemplateLoader.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/GameplayFree.h"
#include "game/race/GameplaySlalom.h"
#include "game/race/GameplaySuperG.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "game/world/AdSceneManager.h"
#include "game/world/CameraManager.h"
#include "game/world/TreeManager.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"

#include <chrono>

namespace korveld
{

namespace
{
using Clock = std::chrono::steady_clock;

/// Whole milliseconds between two wall-clock readings (timing log lines only; nothing else reads them).
long long Millis(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

constexpr const char* CONNECTION_HINT = "\nPlease check your internet connection and try again.";
constexpr const char* LOADING_WARNING = "called SceneLoadAsync while loading is still going on";
constexpr const char* PLAYER_MODELS = "Loading Player Models";

/// Built-in skier templates per discipline (content/skier): the live racer's, then the older physics versions'
/// that re-simulate ghosts recorded with them. Used when the race scene carries no skier factory.
std::vector<const char*> SkierTemplatePaths(TrackRaceType raceType)
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return {"skier/downhill", "skier/downhill_v4", "skier/downhill_v3", "skier/downhill_v2", "skier/downhill_v1"};
    case TrackRaceType::SuperG:
        return {"skier/superg"};
    case TrackRaceType::Slalom:
        return {"skier/slalom"};
    case TrackRaceType::Free:
        return {"skier/freeride"};
    }
    return {};
}

// Points into the factory, so the list can be filled as well as read. A discipline outside the
// four gives null, and some callers dereference without a test, so a new discipline needs a case
// here as well as in SkierTemplatePaths and CreateDriver.
std::vector<SkierFactory::SkierVersion>* FactoryList(SkierFactory& factory, TrackRaceType raceType)
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return &factory.Downhill;
    case TrackRaceType::SuperG:
        return &factory.SuperG;
    case TrackRaceType::Slalom:
        return &factory.Slalom;
    case TrackRaceType::Free:
        return &factory.Free;
    }
    return nullptr;
}
} // namespace

RaceControllerCommon::RaceControllerCommon() = default;

// Defaulted here, where RaceArea, RaceServices and the template scene are complete types, as their
// owning pointers need for deletion.
RaceControllerCommon::~RaceControllerCommon() = default;

// A state service given to this controller goes first, otherwise the global one is used.
// Everything below goes through this method so that both cases behave alike.
StateService& RaceControllerCommon::State() const
{
    return mState != nullptr ? *mState : StateService::Get();
}

// Read afresh on each call and not cached, because the setup object belongs to a scene that comes
// and goes. Null is a normal answer, so callers test it.
CoreSceneSetup* RaceControllerCommon::Core() const
{
    return State().GameStateData->CoreSceneSetup.Get();
}

RaceSceneSetup* RaceControllerCommon::Race() const
{
    return State().GameStateData->RaceSceneSetup.Get();
}

namespace
{
/// The area's `T`: the one the race scene setup names, else the one in the core scene (the content build keeps the
/// slope groups and forests with the terrain they stand on).
template <class T> T* AreaComponent(T* named, CoreSceneSetup* core)
{
    // A component named by the race scene wins. Without a core scene nothing is searched, and the
    // result is then null.
    if (named != nullptr || core == nullptr)
    {
        return named;
    }
    engine::Scene* scene = core->GetGameObject()->GetScene();
    return scene != nullptr ? scene->FindFirst<T>(true) : nullptr;
}
} // namespace

// Asks for the race scene first, even though the component may live in the core scene. With no
// race scene the answer is null, whatever the core scene holds.
SegmentGroupManager* RaceControllerCommon::GroupManager() const
{
    RaceSceneSetup* race = Race();
    return race != nullptr ? AreaComponent(race->SegmentGroupManager, Core()) : nullptr;
}

TreeManager* RaceControllerCommon::Trees() const
{
    RaceSceneSetup* race = Race();
    return race != nullptr ? AreaComponent(race->TreeManager, Core()) : nullptr;
}

// Adds the race camera to the manager's object on first use, so even this const call can change
// the scene. Later calls find the same component, and it stays with the core scene's camera when a
// driver is destroyed.
RaceCamera* RaceControllerCommon::Camera() const
{
    CoreSceneSetup* core = Core();
    CameraManager* manager = core != nullptr ? core->CameraManager : nullptr;
    if (manager == nullptr)
    {
        return nullptr;
    }
    engine::GameObject* object = manager->GetGameObject();
    RaceCamera* camera = object->GetComponent<RaceCamera>();
    return camera != nullptr ? camera : object->AddComponent<RaceCamera>();
}

// The two listeners get opposite values, so turning one on turns the other off. GenerateTrackAsync
// switches to the camera's at its end, and SceneUnloadAsync switches back to the menu's.
void RaceControllerCommon::Use3dListener(bool use3d) const
{
    // The camera's listener is switched first, then the menu's.
    CoreSceneSetup* core = Core();
    if (core != nullptr && core->CameraManager != nullptr)
    {
        core->CameraManager->SetEnable3dListener(use3d);
    }
    if (MenuManager* menu = MenuManager::Get())
    {
        menu->SetEnableMenuListener(!use3d);
    }
}

FrameTimer* RaceControllerCommon::GetFrameTimer() const
{
    CoreSceneSetup* core = Core();
    CameraManager* manager = core != nullptr ? core->CameraManager : nullptr;
    return manager != nullptr ? manager->GetGameObject()->GetComponent<FrameTimer>() : nullptr;
}

void RaceControllerCommon::FindPlayer(std::int32_t, std::string, std::string, FindPlayerCallback callback)
{
    // No race controller looks players up; the caller hears so instead of waiting for an answer.
    engine::Log::Error("FindPlayer is not implemented by the race controller");
    if (callback)
    {
        callback(-1, "FindPlayer is not implemented");
    }
}

// Hands the task to the scheduler of the current scene manager, which resumes it over later
// frames. If there is no such scheduler, the error log is the only trace of the call.
void RaceControllerCommon::Launch(engine::Task<void> task)
{
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes != nullptr && scenes->GetScheduler() != nullptr)
    {
        scenes->GetScheduler()->Start(std::move(task));
    }
    else
    {
        engine::Log::Error("race controller: no loop to run on");
    }
}

// The entry is identified by its translated text, so RemoveLoading has to be given the same
// category to take it away again.
void RaceControllerCommon::PushLoading(const std::string& category) const
{
    if (State().LoadingState)
    {
        State().LoadingState->Push(TranslationDB::Get(category), false);
    }
}

void RaceControllerCommon::RemoveLoading(const std::string& category) const
{
    if (State().LoadingState)
    {
        State().LoadingState->Remove(TranslationDB::Get(category));
    }
}

void RaceControllerCommon::ProgressStep(const std::string& status, float progress) const
{
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetLoadingProgress("", TranslationDB::Get(status), progress);
    }
}

namespace
{
void ScreenMode(ResourceService::EScreenMode mode)
{
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(mode);
    }
}
} // namespace

// ---- Area and course ----

void RaceControllerCommon::LoadArea(std::int32_t areaId, std::function<void(float)> /*progress*/, DoneCallback done)
{
    Launch(LoadAreaTask(areaId, std::move(done)));
}

// Answers without loading when the outcome is already known. With area 5 loaded, asking for 5
// reports success and asking for 7 reports failure, since one area has to be unloaded before
// another can load. The loading screen is shown only around a real load.
engine::Task<void> RaceControllerCommon::LoadAreaTask(std::int32_t areaId, DoneCallback done)
{
    AreaDB* areas = State().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(areaId) : nullptr;
    if (area == nullptr)
    {
        if (done)
            done(false, "area " + std::to_string(areaId) + " not found");
        co_return;
    }
    GameStateData& game = *State().GameStateData;
    if (game.CurrentAreaRacingLoaded)
    {
        if (done)
        {
            if (game.CurrentAreaId == areaId)
                done(true, "area already loaded");
            else
                done(false, "could not load new area, another area is currently loaded");
        }
        co_return;
    }
    game.CurrentAreaId = areaId;
    ScreenMode(ResourceService::EScreenMode::Loading);
    co_await SceneLoadAsync(*area, std::move(done));
    ScreenMode(ResourceService::EScreenMode::Off);
}

// Loads the area and then, if a course is given, builds it. If the requested area is already
// loaded it returns success right away and does not touch the course; a different loaded area is
// an error. Each exit after the loading screen is switched on also switches it off.
engine::Task<ResourceService::LoadingResult>
RaceControllerCommon::LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                                       std::string /*replayPlayerId*/, std::string challengeId)
{
    using R = ResourceService::LoadingResult;
    AreaDB* areas = State().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(areaId) : nullptr;
    if (area == nullptr)
    {
        co_return R("Area Id " + std::to_string(areaId) + " not found");
    }
    GameStateData& game = *State().GameStateData;
    if (game.CurrentAreaRacingLoaded)
    {
        if (game.CurrentAreaId == areaId)
        {
            co_return R();
        }
        co_return R("Could not load area " + std::to_string(areaId) + ", because area " +
                    std::to_string(game.CurrentAreaId) + " is currently loaded.");
    }
    ScreenMode(ResourceService::EScreenMode::Loading);
    // Lets one frame pass with the loading screen set before the heavy work starts.
    co_await engine::NextFrame();
    // SceneLoadAsync takes the area by reference and reads it across its suspensions. The copy
    // lives in this coroutine's frame, so it stays valid even if the database entry changes
    // meanwhile.
    const AreaData areaCopy = *area;
    R loaded = co_await SceneLoadAsync(areaCopy, nullptr);
    if (!loaded.Success())
    {
        ScreenMode(ResourceService::EScreenMode::Off);
        co_return loaded;
    }
    if (trackData)
    {
        // A course that cannot be built is reported like a failed load: the race start page shows it and goes
        // back, and the area stays loaded for the next try or the unload.
        std::string error;
        // The lambda writes into a local by reference. That holds because this coroutine waits
        // here until the build is over, and a failing build calls the callback before it returns
        // false, so the message is there when it is read.
        const bool built = co_await GenerateTrackAsync(trackData, weather, std::move(challengeId),
                                                       [&error](bool ok, std::string message)
                                                       {
                                                           if (!ok)
                                                               error = std::move(message);
                                                       });
        if (!built)
        {
            ScreenMode(ResourceService::EScreenMode::Off);
            co_return R(error);
        }
    }
    ScreenMode(ResourceService::EScreenMode::Off);
    co_return R();
}

void RaceControllerCommon::LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData,
                                            WeatherType weather, std::string replayPlayerId, std::string challengeId,
                                            DoneCallback callback)
{
    Launch(LoadAreaAndTrackTask(areaId, std::move(trackData), weather, std::move(challengeId), std::move(callback)));
    (void)replayPlayerId;
}

// Turns the awaited result into a callback. The parameters are taken by value because the caller
// of Launch returns long before the load ends; references would then point to values that are
// gone.
engine::Task<void> RaceControllerCommon::LoadAreaAndTrackTask(std::int32_t areaId, std::shared_ptr<TrackData> trackData,
                                                              WeatherType weather, std::string challengeId,
                                                              DoneCallback callback)
{
    const auto result = co_await LoadAreaAndTrack(areaId, std::move(trackData), weather, "", std::move(challengeId));
    if (callback)
    {
        callback(result.Success(), result.ErrorString());
    }
}

// Switches to the area's scenes and sets up terrain, weather look, trees and segments in them.
// IsLoading stays true from the first line until just before each exit, and the unload waits on
// that flag, so an exit that left it set would block unloading for good. The callback's error text
// carries an added connection hint, while the returned result carries the plain error.
engine::Task<ResourceService::LoadingResult> RaceControllerCommon::SceneLoadAsync(const AreaData& area,
                                                                                  DoneCallback done)
{
    StateService& state = State();
    GameStateData& game = *state.GameStateData;
    game.IsLoading = true;
    engine::Log::Info("loading racing scene, area id = " + std::to_string(area.Id) +
                      ", prev = " + std::to_string(game.CurrentAreaId) +
                      ", loaded = " + (game.CurrentAreaCoreLoaded ? "True" : "False"));
    SceneService* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes == nullptr)
    {
        game.IsLoading = false;
        const std::string error = "no scene service";
        if (done)
            done(false, error + CONNECTION_HINT);
        co_return ResourceService::LoadingResult(error);
    }
    const auto t1 = Clock::now();
    ResourceService::LoadingResult switched = co_await scenes->SwitchScenes(ESceneState::Race, false, area.Id);
    // Read only after the switch, since the new scenes bring these setup objects with them;
    // pointers taken earlier could belong to scenes that are now gone.
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    // A switch that succeeds but lacks either setup object is turned into a failure, so the code
    // below can use both without further tests.
    if (switched.Success() && (core == nullptr || race == nullptr))
    {
        switched = ResourceService::LoadingResult("the area has no core or race scene setup");
    }
    if (!switched.Success())
    {
        // The scene service has put the previous scene lists back.
        game.IsLoading = false;
        if (done)
            done(false, switched.ErrorString() + CONNECTION_HINT);
        co_return switched;
    }
    const auto t2 = Clock::now();
    const auto t5 = Clock::now();
    // Depends on the current weather, which SetupRace stores, so that call has to come before the
    // load. The look may be null.
    const WeatherSetting* look = race->GetByWeather(game.CurrentWeather);
    if (core->TerrainManager != nullptr)
    {
        core->TerrainManager->Init();
        // The weather's own terrain material goes first; without a look, or with a look that names
        // none, the race scene's general material is used.
        const auto material =
            look != nullptr && look->TerrainMaterial ? look->TerrainMaterial : race->TerrainRaceMaterial;
        core->TerrainManager->SetTerrainMaterial(material);
    }
    race->ApplyWeatherSetting(look);
    if (core->CameraManager != nullptr)
    {
        core->CameraManager->SetWeatherSettings(look);
    }
    const auto t6 = Clock::now();
    if (Trees() != nullptr && core->CameraManager != nullptr)
    {
        // Trees get the camera's transform and the settings here. Their renderer follows only in
        // GenerateTrackAsync, once the active segments are known.
        Trees()->Init(core->CameraManager->GetTransform(), &state.ConfigState);
    }
    const auto t7 = Clock::now();
    if (core->SegmentManager != nullptr)
    {
        core->SegmentManager->Setup(GroupManager(), core->CameraManager, &state.ConfigState);
    }
    const auto t8 = Clock::now();
    co_await engine::EndOfFrame();
    engine::Log::Info("loading timing: bundles and scene: " + std::to_string(Millis(t1, t2)) + "ms, terrain init: " +
                      std::to_string(Millis(t5, t6)) + "ms, trees init: " + std::to_string(Millis(t6, t7)) +
                      "ms, segment setup: " + std::to_string(Millis(t7, t8)) + "ms");
    // Cleared before the callback runs, so that an unload started from the callback does not have
    // to wait for this load.
    game.IsLoading = false;
    if (done)
        done(true, "ok");
    co_return ResourceService::LoadingResult();
}

namespace
{
// Created on first use and shared by all race controllers, so its setup does not depend on the
// order in which static objects are initialised.
RaceControllerCommon::SkierPresentation& Presentation()
{
    static RaceControllerCommon::SkierPresentation presentation;
    return presentation;
}
} // namespace

// Has to be set before the first course is built from the built-in templates. Those are dressed
// once, when the factory is made, and are then reused until the area is unloaded; a later change
// shows only in the next factory.
void RaceControllerCommon::SetSkierPresentation(SkierPresentation presentation)
{
    Presentation() = std::move(presentation);
}

// Prefers the factory of the race scene, then the one built earlier, and otherwise builds one from
// the built-in texts. The error text is written only when the result is null.
SkierFactory* RaceControllerCommon::Factory(std::string& error)
{
    RaceSceneSetup* race = Race();
    if (race != nullptr && race->SkierFactory != nullptr)
    {
        return race->SkierFactory;
    }
    if (mOwnFactory != nullptr)
    {
        return mOwnFactory;
    }
    // The physics templates of the built-in texts race, the live version and the older ones per discipline, dressed
    // by the presentation the application set.
    CoreSceneSetup* core = Core();
    if (core == nullptr || core->GameplayRoot == nullptr)
    {
        error = "the core scene has no gameplay root";
        return nullptr;
    }
    // The skier templates live in a scene of their own, away from the area, while the factory
    // object sits under the core scene's gameplay root. The factory's lists point at the
    // templates, so this scene has to outlive the factory.
    mSkierTemplates = std::make_unique<engine::Scene>("skier templates");
    mOwnFactory = core->GameplayRoot->CreateChild("Skier Factory")->AddComponent<SkierFactory>();
    for (TrackRaceType type :
         {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom, TrackRaceType::Free})
    {
        for (const char* path : SkierTemplatePaths(type))
        {
            auto text = engine::Resources::LoadText(path);
            // A missing text is skipped and one that does not build is logged and skipped. A list
            // may therefore end up short or empty, and GenerateTrackAsync tests for the empty
            // case.
            if (text == nullptr)
            {
                continue;
            }
            engine::GameObject* object = mSkierTemplates->CreateGameObject(path);
            auto built = SkierTemplateLoader::Build(text->GetText(), *object);
            if (!built)
            {
                engine::Log::Error(std::string("skier template ") + path + ": " + built.Error());
                continue;
            }
            if (const SkierPresentation& dress = Presentation())
            {
                engine::GameObject* thrown = mSkierTemplates->CreateGameObject("thrown parts");
                thrown->SetActive(false);
                dress(*object, *thrown);
            }
            FactoryList(*mOwnFactory, type)
                ->push_back(SkierFactory::SkierVersion{built.Value()->PhysicsVersion, built.Value(), false});
        }
    }
    return mOwnFactory;
}

// Makes the course renderer from the area's template for the discipline, then adds the matching
// driver to the gameplay root. The earlier driver has to be gone first, as its pointers are
// overwritten here. If only the renderer was made, mRenderer is set and mGamePlay is not, a state
// that DestroyDriver also handles.
bool RaceControllerCommon::CreateDriver(TrackRaceType raceType, std::string& error)
{
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    if (core == nullptr || race == nullptr || core->GameplayRoot == nullptr)
    {
        error = "no area is loaded for racing";
        return false;
    }
    engine::GameObject* rendererTemplate = race->GetTrackRendererPrefab(static_cast<int>(raceType));
    engine::SceneManager* scenes = engine::SceneManager::Current();
    engine::GameObject* course = rendererTemplate != nullptr && scenes != nullptr
                                     ? scenes->Instantiate(*rendererTemplate, core->TrackRoot)
                                     : nullptr;
    mRenderer = course != nullptr ? course->GetComponent<TrackRenderer>() : nullptr;
    if (mRenderer == nullptr)
    {
        error = "the area has no course renderer for " + SkierFactory::RaceTypeName(raceType);
        // An object without a TrackRenderer is removed here because no member keeps it, so
        // DestroyDriver could not find it later.
        if (course != nullptr)
            engine::SceneManager::DestroyImmediate(course);
        return false;
    }
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        mGamePlay = core->GameplayRoot->AddComponent<GameplayDownhill>();
        break;
    case TrackRaceType::SuperG:
        mGamePlay = core->GameplayRoot->AddComponent<GameplaySuperG>();
        break;
    case TrackRaceType::Slalom:
        mGamePlay = core->GameplayRoot->AddComponent<GameplaySlalom>();
        break;
    case TrackRaceType::Free:
        mGamePlay = core->GameplayRoot->AddComponent<GameplayFree>();
        break;
    }
    return mGamePlay != nullptr;
}

// Needs a successful CreateDriver, as it uses the core scene, the renderer and the driver without
// testing them. The driver gets plain pointers to the area adapter and the services, which this
// controller owns and has to keep until the driver is gone.
void RaceControllerCommon::InitDriver()
{
    CoreSceneSetup* core = Core();
    mRaceArea = std::make_unique<RaceArea>(core->SegmentManager, core->TerrainManager);
    mServices = std::make_unique<RaceServices>(&State());
    RaceCamera* camera = Camera();
    if (camera != nullptr)
    {
        camera->SetConfig(&State().ConfigState);
    }
    // Factory fails only without a core scene or its gameplay root, and CreateDriver has already
    // insisted on both, so the message is not needed.
    std::string ignored;
    RaceSetup setup;
    setup.CameraManager = camera;
    setup.TrackRenderer = mRenderer;
    setup.Factory = Factory(ignored);
    setup.SegmentManager = mRaceArea.get();
    setup.Physics = engine::PhysicsWorld::Current();
    setup.Terrain = core->TerrainManager;
    setup.LoopClock = &engine::Time::Current();
    // The services are handed over before Init, so they are already in place when the driver sets
    // itself up.
    mGamePlay->SetServices(mServices.get());
    mGamePlay->Init(setup);
}

// Tears down in reverse order of use: racers, driver and renderer first, then the camera's
// pointers, and last the adapter, services and course data that they were using. It copes with a
// driver, with a renderer alone and with neither, so a failed build can call it at any stage and a
// second call finds nothing left to destroy.
void RaceControllerCommon::DestroyDriver()
{
    if (mGamePlay != nullptr)
    {
        // The racers' objects go at the end of the frame, the driver at once: switched off first, their visuals
        // never run again against the destroyed driver.
        for (const auto& player : mGamePlay->GetPlayers())
        {
            if (SkierPhysicsBase* physics = player->Physics())
            {
                physics->GetGameObject()->SetActive(false);
            }
        }
        // Removes every racer and releases and destroys the course renderer.
        mGamePlay->Release();
        engine::SceneManager::DestroyImmediate(mGamePlay);
        mGamePlay = nullptr;
    }
    else if (mRenderer != nullptr)
    {
        engine::SceneManager::DestroyImmediate(mRenderer->GetGameObject());
    }
    // With a driver, its Release has already destroyed the renderer's object, so the pointer is
    // only cleared here and not used.
    mRenderer = nullptr;
    if (RaceCamera* camera = Camera())
    {
        // The camera belongs to the core scene and lives on after the driver. Without this it
        // would follow a destroyed racer in its next LateUpdate.
        camera->SetData(nullptr, nullptr);
        camera->SetPlayer(nullptr);
    }
    mRaceArea.reset();
    mServices.reset();
    mTrackDefinition.reset();
}

// Builds a course in the loaded area: adverts, renderer and driver, skier factory, course mesh,
// active segments, and finally the driver's setup. It gives up time between the stages, so frames
// are drawn and other tasks may run in the middle. Each exit calls the callback once and returns
// the matching bool; failures go through one helper that also removes what was built so far.
engine::Task<bool> RaceControllerCommon::GenerateTrackAsync(std::shared_ptr<TrackData> trackData, WeatherType weather,
                                                            std::string challengeId, DoneCallback done)
{
    StateService& state = State();
    GameStateData& game = *state.GameStateData;
    // Captures by reference, which is fine since it is called only inside this coroutine. It
    // returns false so that an error can be reported, cleaned up and returned in one statement.
    auto fail = [&](const std::string& error)
    {
        engine::Log::Error("GenerateTrack failed: " + error);
        DestroyDriver();
        if (done)
            done(false, error);
        return false;
    };
    game.RaceState.TrackData = trackData;
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    if (!trackData || core == nullptr || race == nullptr)
    {
        co_return fail(trackData ? "no area is loaded for racing" : "no course given");
    }
    // The gameplay root is shared by successive courses, so the previous driver has to leave it
    // before CreateDriver adds the next.
    if (mGamePlay != nullptr)
    {
        DestroyDriver();
    }

    ProgressStep("Updating Resources", 0.1f);
    if (race->AdSceneManager != nullptr)
    {
        IAdController* adverts = ControllerManager::TryGetController<IAdController>();
        co_await race->AdSceneManager->UpdateAdTextures(adverts, trackData->Id, challengeId, game.CurrentAreaId, "");
    }

    ProgressStep("Track Renderer Init", 0.2f);
    const auto ts1a = Clock::now();
    std::string error;
    if (!CreateDriver(trackData->RaceType, error))
    {
        co_return fail(error);
    }
    std::string factoryError;
    SkierFactory* factory = Factory(factoryError);
    // Tested before the costly mesh work: a factory without a skier for this discipline could not
    // put a racer on the finished course.
    if (factory == nullptr || FactoryList(*factory, trackData->RaceType)->empty())
    {
        co_return fail(factory == nullptr ? factoryError
                                          : "no skier for " + SkierFactory::RaceTypeName(trackData->RaceType));
    }
    const auto ts1b = Clock::now();

    ProgressStep("Generating Track Mesh", 0.4f);
    // Waits for the end of the frame so that the new progress text can be drawn before the long
    // step. The clock reading comes after the wait, which keeps the idle time out of the logged
    // duration.
    co_await engine::EndOfFrame();
    const auto ts2a = Clock::now();
    auto definition = trackData->TrackDefinition();
    // Two cases stop the build: data that cannot be decoded, and a decoded result that holds no
    // course. Only the first has an error text of its own, hence the two messages.
    if (!definition || definition.Value() == nullptr)
    {
        co_return fail(definition ? std::string("the course holds no data")
                                  : "the course does not decode: " + definition.Error());
    }
    // Ownership moves to this controller before the renderer is given a plain pointer, so the data
    // outlives this coroutine. DestroyDriver frees it only after the renderer is gone.
    mTrackDefinition = std::move(definition).Value();
    // Uses the weather passed in and not the one in the game state, so a course can be rebuilt
    // under another weather while the area stays loaded.
    const WeatherSetting* look = race->GetByWeather(weather);
    auto initialised =
        co_await mRenderer->Initialize(mTrackDefinition.get(), look, core->TerrainManager, core->SegmentManager);
    if (!initialised)
    {
        co_return fail("the course could not be built: " + initialised.Error());
    }
    const auto ts2b = Clock::now();

    ProgressStep("Calculating Track Segments", 0.7f);
    co_await engine::EndOfFrame();
    const auto ts3a = Clock::now();
    if (SegmentManager* segments = core->SegmentManager)
    {
        // Two statements: g++ 12 miscompiles a co_await in each arm of a conditional expression.
        engine::Result<void> found = engine::Result<void>::Ok();
        if (trackData->RaceType == TrackRaceType::Free)
            found = co_await segments->FindActiveSegmentsFromStart(trackData->StartId, false);
        else
            found = co_await segments->FindActiveSegments(mRenderer);
        // Not a reason to stop: the course is already built, so the race goes on with whatever
        // segments are active.
        if (!found)
        {
            engine::Log::Warning("active segments: " + found.Error());
        }
        if (Trees() != nullptr)
        {
            // Comes after the search above, because the trees are given the segment manager whose
            // active segments have just been settled.
            Trees()->InitRenderer(segments, core->CameraManager);
        }
        if (core->TerrainManager != nullptr)
        {
            core->TerrainManager->SetWeather(look);
        }
    }
    const auto ts3b = Clock::now();

    ProgressStep("Initializing Gameplay", 0.9f);
    co_await engine::EndOfFrame();
    if (mGamePlay == nullptr)
    {
        // The area went while the course was built.
        co_return fail("the area was unloaded while the course was built");
    }
    const auto ts4a = Clock::now();
    // Comes last because the driver is given the finished course and an area whose active segments
    // decide its start and finish areas.
    InitDriver();
    const auto ts4b = Clock::now();
    co_await engine::EndOfFrame();
    Use3dListener(true);
    engine::Log::Info("GenerateTrack Timing: renderer init: " + std::to_string(Millis(ts1a, ts1b)) +
                      "ms, track generation: " + std::to_string(Millis(ts2a, ts2b)) +
                      "ms, segment activation: " + std::to_string(Millis(ts3a, ts3b)) +
                      "ms, gameplay init: " + std::to_string(Millis(ts4a, ts4b)) + "ms");
    if (done)
        done(true, "ok");
    co_return true;
}

void RaceControllerCommon::GenerateTrack(std::shared_ptr<TrackData> trackData, WeatherType weather,
                                         DoneCallback callback)
{
    Launch(GenerateTrackTask(std::move(trackData), weather, std::move(callback)));
}

// Shows the loading screen around the build. A failed build returns normally too, so the screen is
// switched off in both cases. No challenge id is passed here, so the advert step gets an empty
// one.
engine::Task<void> RaceControllerCommon::GenerateTrackTask(std::shared_ptr<TrackData> trackData, WeatherType weather,
                                                           DoneCallback callback)
{
    ScreenMode(ResourceService::EScreenMode::Loading);
    co_await GenerateTrackAsync(std::move(trackData), weather, "", std::move(callback));
    ScreenMode(ResourceService::EScreenMode::Off);
}

void RaceControllerCommon::UnloadArea(bool /*keepCore*/, DoneCallback callback)
{
    Launch(UnloadAreaAsync(std::move(callback)));
}

// Reports success at once if no race area is loaded. If a load is still running it waits frame by
// frame until the flag falls, because unloading scenes in the middle of their setup would pull
// objects away from under it.
engine::Task<void> RaceControllerCommon::UnloadAreaAsync(DoneCallback callback)
{
    GameStateData& game = *State().GameStateData;
    if (!game.CurrentAreaRacingLoaded)
    {
        if (callback)
            callback(true, "area already unloaded");
        co_return;
    }
    if (game.IsLoading)
    {
        engine::Log::Warning(LOADING_WARNING);
        while (State().GameStateData->IsLoading)
        {
            co_await engine::NextFrame();
        }
    }
    ScreenMode(ResourceService::EScreenMode::Loading);
    co_await SceneUnloadAsync(std::move(callback));
    ScreenMode(ResourceService::EScreenMode::Off);
}

// Gives the core scene its menu look back and releases everything tied to the area, then switches
// to the scenes of the course list. The release steps use objects inside the race scenes, so they
// all have to come before the switch. IsLoading is held for the whole time, which keeps a second
// unload waiting.
engine::Task<void> RaceControllerCommon::SceneUnloadAsync(DoneCallback callback)
{
    if (State().GameStateData->IsLoading)
    {
        engine::Log::Warning(LOADING_WARNING);
        while (State().GameStateData->IsLoading)
        {
            co_await engine::NextFrame();
        }
    }
    GameStateData& game = *State().GameStateData;
    game.IsLoading = true;
    Use3dListener(false);
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    if (core != nullptr)
    {
        core->ApplyWeatherSetting(&core->WeatherSetting);
        engine::RenderSettings::Get().skybox = nullptr;
        if (core->CameraManager != nullptr)
        {
            core->CameraManager->SetWeatherSettings(&core->WeatherSetting);
            // RaceCamera has no view for Preview, so it stops placing the camera before its course
            // and racers are destroyed below.
            core->CameraManager->SetMode(CameraManager::Mode::Preview);
        }
    }
    if (race != nullptr)
    {
        if (Trees() != nullptr)
            Trees()->Release();
        if (GroupManager() != nullptr)
            GroupManager()->Release();
        if (race->AdSceneManager != nullptr)
            race->AdSceneManager->ReleaseAdTextures();
    }
    // Has to run while the core scene setup is still there, since the camera whose pointers it
    // clears is found through it.
    DestroyDriver();
    if (core != nullptr)
    {
        if (core->TerrainManager != nullptr)
            core->TerrainManager->SetTerrainMaterial(core->TerrainDefaultMaterial);
        if (core->SegmentManager != nullptr)
            core->SegmentManager->SetAllObjectsVisible(false);
    }
    // From here on GetRaceType falls back to Downhill, until another course is set.
    game.RaceState.TrackData.reset();
    game.CachedGhostOutfit.Release();
    // The factory goes before the template scene because its lists point into that scene. Clearing
    // the pointer makes the next area build a new factory with the presentation set by then.
    if (mOwnFactory != nullptr)
    {
        // Its object lives on the core scene's gameplay root; the templates go with it.
        engine::SceneManager::DestroyImmediate(mOwnFactory->GetGameObject());
        mOwnFactory = nullptr;
        mSkierTemplates.reset();
    }
    if (SceneService* scenes = ServiceManager::TryGet<SceneService>())
    {
        (void)co_await scenes->SwitchScenes(ESceneState::Tracks, false, -1);
    }
    State().GameStateData->IsLoading = false;
    if (callback)
        callback(true, "ok");
}

void RaceControllerCommon::RefreshCoreQuality()
{
    if (Core() != nullptr && Core()->CameraManager != nullptr)
        Core()->CameraManager->RefreshQualitySettings();
}

void RaceControllerCommon::RefreshRaceQuality()
{
    if (Trees() != nullptr)
        Trees()->RefreshQualitySettings();
    if (GroupManager() != nullptr)
        GroupManager()->RefreshQualitySettings();
}

// ---- Race parameters ----

void RaceControllerCommon::SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                                     ChallengeFlags challengeFlags, std::int32_t run)
{
    // Only stores values that later calls read. The weather picks the look in SceneLoadAsync, so
    // this has to run before the area loads. An empty challenge id makes IsTraining true, the
    // flags decide the replay choices, and a requested replay id settles the play type.
    GameStateData& game = *State().GameStateData;
    game.RaceState.ChallengeId = std::move(challengeId);
    game.RaceState.ChallengeFlags = challengeFlags;
    mRequestedReplayId = std::move(requestedReplayId);
    game.CurrentWeather = weather;
    game.RaceState.RunNr = run;
}

std::vector<EReplaySelection> RaceControllerCommon::GetAvailableReplayTypes() const
{
    const ChallengeFlags flags = State().GameStateData->RaceState.ChallengeFlags;
    // Compares the whole value, not single bits. These two kinds offer a trainer and the player's
    // own run, and no choice by rank.
    if (flags == ChallengeFlags::Collection || flags == ChallengeFlags::Tutorial)
    {
        return {EReplaySelection::Trainer, EReplaySelection::Own, EReplaySelection::None};
    }
    return {EReplaySelection::NextBest, EReplaySelection::Own, EReplaySelection::Leader, EReplaySelection::Custom,
            EReplaySelection::None};
}

// A replay asked for by id wins even when a live racer is present. Before a course exists the
// answer is Live, and only a course without a live racer counts as a replay from the race start.
ERacePlayType RaceControllerCommon::GetRacePlayType() const
{
    if (!mRequestedReplayId.empty())
        return ERacePlayType::ReplayFromScoreboard;
    if (mGamePlay == nullptr || HasLivePlayer())
        return ERacePlayType::Live;
    return ERacePlayType::ReplayFromRaceStart;
}

bool RaceControllerCommon::IsTraining() const
{
    return State().GameStateData->RaceState.ChallengeId.empty();
}

TrackRaceType RaceControllerCommon::GetRaceType() const
{
    const auto& track = State().GameStateData->RaceState.TrackData;
    return track ? track->RaceType : TrackRaceType::Downhill;
}

// Looks only at the last version in the discipline's list. With no race scene, no factory or an
// empty list the answer is no.
bool RaceControllerCommon::HasExperimentalPhysics(TrackRaceType raceType) const
{
    RaceSceneSetup* race = Race();
    SkierFactory* factory = race != nullptr ? race->SkierFactory : mOwnFactory;
    if (race == nullptr || factory == nullptr)
        return false;
    const auto* list = FactoryList(*factory, raceType);
    return list != nullptr && !list->empty() && list->back().Experimental;
}

// ---- Racers ----

void RaceControllerCommon::EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings)
{
    if (mGamePlay == nullptr)
        return;
    if (enable)
    {
        // Settings passed in take precedence; otherwise the racer gets a new object made from the
        // stored ones. A missing player id or name becomes an empty text.
        const PlayerData& player = State().PlayerState;
        mGamePlay->AddLivePlayer(player.PlayerId.value_or(""), player.Name.value_or(""),
                                 playerSettings ? std::move(playerSettings)
                                                : std::make_shared<TrackPlayerSettings>(player.Settings));
    }
    else
    {
        mGamePlay->RemoveLivePlayer();
    }
}

void RaceControllerCommon::AddReplay(const ReplayData& replayData, bool focus, bool wasLive)
{
    if (mGamePlay != nullptr)
        mGamePlay->AddReplayPlayer(replayData, focus, wasLive);
}

void RaceControllerCommon::SetReplays(const std::vector<ReplayData>& replays)
{
    if (mGamePlay != nullptr)
        mGamePlay->SetReplays(replays);
}

void RaceControllerCommon::RemoveReplay(const std::string& playerId)
{
    if (mGamePlay != nullptr)
        mGamePlay->RemoveReplayPlayer(playerId);
}

void RaceControllerCommon::RemoveAllPlayers()
{
    if (mGamePlay == nullptr)
    {
        engine::Log::Error("Gameplay is null");
        return;
    }
    mGamePlay->RemoveAllPlayers();
}

std::int32_t RaceControllerCommon::GetPlayerCount() const
{
    return mGamePlay != nullptr ? static_cast<std::int32_t>(mGamePlay->GetPlayers().size()) : 0;
}

void RaceControllerCommon::SetFocusedPlayer(std::int32_t index)
{
    if (mGamePlay != nullptr)
        mGamePlay->SetFocusedPlayer(static_cast<int>(index));
}

bool RaceControllerCommon::HasLivePlayer() const
{
    return mGamePlay != nullptr && mGamePlay->HasLivePlayer();
}

PlayerLogicBase* RaceControllerCommon::GetLivePlayer() const
{
    return mGamePlay != nullptr ? mGamePlay->FocusedPlayer() : nullptr;
}

PlayerLogicBase* RaceControllerCommon::GetFocusedPlayer() const
{
    return mGamePlay != nullptr ? mGamePlay->FocusedPlayer() : nullptr;
}

// Has an answer only with exactly two racers, when it is the one that is not focused. With one
// racer or with three there is no single opponent, so the result is null.
PlayerLogicBase* RaceControllerCommon::GetGhost() const
{
    if (mGamePlay == nullptr || mGamePlay->GetPlayers().size() != 2)
        return nullptr;
    const auto& players = mGamePlay->GetPlayers();
    return players[0].get() == mGamePlay->FocusedPlayer() ? players[1].get() : players[0].get();
}

// Needs a built course. The setup reports failure as a value, so the loading entry is removed in
// that case too.
engine::Task<engine::Result<void>> RaceControllerCommon::LoadPlayerResources()
{
    if (mGamePlay == nullptr)
        co_return engine::Result<void>::Fail("no course is built");
    PushLoading(PLAYER_MODELS);
    auto result = co_await mGamePlay->SetupPlayers();
    RemoveLoading(PLAYER_MODELS);
    co_return result;
}

std::vector<ReplayData> RaceControllerCommon::GetReplays() const
{
    return mGamePlay != nullptr ? mGamePlay->GetAllReplays() : std::vector<ReplayData>();
}

std::optional<ReplayData> RaceControllerCommon::GetLivePlayerReplay() const
{
    return mGamePlay != nullptr ? mGamePlay->GetLivePlayerReplay() : std::nullopt;
}

std::vector<std::string> RaceControllerCommon::GetReplayPlayerNames() const
{
    return mGamePlay != nullptr ? mGamePlay->GetReplayPlayerNames() : std::vector<std::string>();
}

// ---- The race ----

void RaceControllerCommon::PlayerPrepare()
{
    if (mGamePlay != nullptr)
        mGamePlay->PreparePlayer();
}

void RaceControllerCommon::SetToStart()
{
    if (mGamePlay != nullptr)
        mGamePlay->ResetToStart();
}

// Counts in the statistics that are not yet saved, and only for Super-G and Downhill; starts in
// the other disciplines leave them unchanged.
void RaceControllerCommon::CountStart()
{
    PlayerStats& stats = State().PlayerState.UnsavedStats;
    const TrackRaceType type = GetRaceType();
    if (type == TrackRaceType::SuperG)
        stats.SetStartsSuperG(stats.StartsSuperG() + 1);
    else if (type == TrackRaceType::Downhill)
        stats.SetStartsDownhill(stats.StartsDownhill() + 1);
}

void RaceControllerCommon::CountFinish()
{
    PlayerStats& stats = State().PlayerState.UnsavedStats;
    const TrackRaceType type = GetRaceType();
    if (type == TrackRaceType::SuperG)
        stats.SetFinishesSuperG(stats.FinishesSuperG() + 1);
    else if (type == TrackRaceType::Downhill)
        stats.SetFinishesDownhill(stats.FinishesDownhill() + 1);
}

void RaceControllerCommon::StartRace(RaceFinishCallback raceFinished, std::function<void(bool, float)> splitTime,
                                     std::function<void(std::int32_t, float)> splitTimeUpdate,
                                     std::function<void()> crash, std::function<void(float)> jump,
                                     std::function<void()> flagMissed, float livePlayerStartFactor)
{
    if (mGamePlay == nullptr)
        return;
    // Kept here and not given to the driver, so that OnRaceFinishCallback can do its own work
    // before the screen hears of the end.
    mRaceFinishCallback = std::move(raceFinished);
    // The start factor and the start count concern the live racer only. Watching a replay through
    // this call adds nothing to the statistics.
    if (HasLivePlayer())
    {
        mGamePlay->SetLivePlayerStartFactor(livePlayerStartFactor);
        CountStart();
    }
    // The driver keeps a callback that points back to this controller, so the controller must not
    // be destroyed while the driver can still report a finish.
    mGamePlay->StartRace(
        [this](RaceEndReason reason, std::int32_t timeMsec) { OnRaceFinishCallback(reason, timeMsec); },
        std::move(splitTime), std::move(splitTimeUpdate), std::move(crash), std::move(jump), std::move(flagMissed));
}

// The screen's callback comes last. It may remove racers or leave the race, and by then the live
// racer has been asked for and counted.
void RaceControllerCommon::OnRaceFinishCallback(RaceEndReason reason, std::int32_t timeMsec)
{
    Launch(ScoreGhosts());
    if (HasLivePlayer())
        CountFinish();
    if (mRaceFinishCallback)
        mRaceFinishCallback(reason, timeMsec, true);
}

// Sends a score for each ghost on a published course outside the Free discipline. An invalid run
// gets the fixed drift value, a finished run its measured position drift, and a ghost that is
// still under way with a valid run is left out.
engine::Task<void> RaceControllerCommon::ScoreGhosts()
{
    const auto track = State().GameStateData->RaceState.TrackData;
    if (!track || !track->IsPublished || track->RaceType == TrackRaceType::Free || mGamePlay == nullptr)
        co_return;
    struct Entry
    {
        std::string PlayerId;
        std::int32_t Season = 0;
        float Drift = 0.0f;
    };
    // Everything needed is copied before the first wait. The loop below suspends for each score,
    // and the driver with its racers may be destroyed meanwhile; the course data is held by a
    // shared pointer for the same reason.
    std::vector<Entry> entries;
    for (const auto& player : mGamePlay->GetPlayers())
    {
        if (player->IsLive)
            continue;
        if (player->InvalidRun())
            entries.push_back({player->PlayerId, player->Season(), INVALID_RUN_DRIFT});
        else if (player->HasFinished && player->Physics() != nullptr)
            entries.push_back({player->PlayerId, player->Season(), player->Physics()->GetPositionDrift()});
    }
    const std::string challengeId = State().GameStateData->RaceState.ChallengeId;
    const WeatherType weather = State().GameStateData->CurrentWeather;
    // Stays set across the whole loop, including the waits between scores, and not just while one
    // request is running.
    mScoring = true;
    for (const Entry& entry : entries)
    {
        (void)co_await ScoreReplay(entry.PlayerId, track->Id, challengeId, weather, entry.Season, entry.Drift);
    }
    mScoring = false;
}

void RaceControllerCommon::UpdateInputs(float xAxis, float yAxis, bool jumpKey)
{
    if (mGamePlay != nullptr)
        mGamePlay->SetLiveInput(xAxis, yAxis, jumpKey);
}

void RaceControllerCommon::ResetAfterCrash()
{
    if (mGamePlay != nullptr)
        mGamePlay->ResetAfterCrash();
}

// ---- Read-outs ----

float RaceControllerCommon::GetCurrentRaceTime() const
{
    // Derived from the number of simulated steps, so the value moves in whole fixed steps and does
    // not depend on the display's frame rate.
    return mGamePlay != nullptr ? static_cast<float>(mGamePlay->Frame()) * GameplayBase::FIXED_STEP : 0.0f;
}

float RaceControllerCommon::GetCurrentSpeed() const
{
    return mGamePlay != nullptr ? mGamePlay->SpeedKmh() : 0.0f;
}

void RaceControllerCommon::GetRaceProgress(float& focusedPlayerProgress, float& otherPlayerProgress) const
{
    // Both outputs are set to 0 first, so a caller gets usable values even when the driver is
    // missing or its discipline has no progress.
    focusedPlayerProgress = 0.0f;
    otherPlayerProgress = 0.0f;
    if (mGamePlay == nullptr || !mGamePlay->SupportsProgress())
        return;
    for (const auto& player : mGamePlay->GetPlayers())
    {
        // A finished racer counts as exactly 1, whatever its last measured progress was. With more
        // than two racers, the second output holds the value of the last unfocused one in the
        // list.
        const float value = player->HasFinished ? 1.0f : player->Progress();
        if (player.get() == mGamePlay->FocusedPlayer())
            focusedPlayerProgress = value;
        else
            otherPlayerProgress = value;
    }
}

std::vector<PlayerLogicBase*> RaceControllerCommon::GetLeadingPlayersForCheckpoints() const
{
    return mGamePlay != nullptr ? mGamePlay->GetLeadingPlayersForCheckpoints() : std::vector<PlayerLogicBase*>();
}

// Gives one fraction of the course length per checkpoint, in the order of the course data. A
// checkpoint whose sample lies at 250 m on a 1000 m course gives 0.25.
std::vector<float> RaceControllerCommon::GetCheckpointRelativeDistances() const
{
    std::vector<float> distances;
    if (mRenderer == nullptr || mTrackDefinition == nullptr)
        return distances;
    const float length = mRenderer->Length();
    const auto& samples = mRenderer->SamplePoints();
    for (const auto* checkpoint : mTrackDefinition->Checkpoints())
    {
        // Raised to 0 before the cast, since a negative number would become a huge index. An index
        // past the last sample yields a distance of 0 and keeps its place in the list, so entries
        // still match checkpoints by position.
        const auto index = static_cast<std::size_t>(std::max(checkpoint->SampleIndex, 0));
        const float distance = index < samples.size() ? samples[index].Distance : 0.0f;
        distances.push_back(length > 0.0f ? distance / length : 0.0f);
    }
    return distances;
}

std::vector<float> RaceControllerCommon::GetSplittimeDiffsForFocusedPlayer() const
{
    if (mGamePlay == nullptr || mGamePlay->FocusedPlayer() == nullptr)
        return {};
    return mGamePlay->GetSplittimeDiffsForPlayer(mGamePlay->FocusedPlayer());
}

// ---- Camera ----

void RaceControllerCommon::SetCameraMode(CameraMode mode)
{
    // The driver is tested first because Camera() would add a race camera component where there is
    // none yet.
    RaceCamera* camera = mGamePlay != nullptr ? Camera() : nullptr;
    if (camera == nullptr)
        return;
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    StartArea* start =
        core != nullptr && core->SegmentManager != nullptr ? core->SegmentManager->GetStartArea() : nullptr;
    switch (mode)
    {
    case CameraMode::Preview:
    {
        // The race scene's own preview goes first, then the flight of the active start area. If
        // neither exists, the camera keeps the sequence it was last given.
        Sequence* sequence = race != nullptr && race->PreviewSequence != nullptr ? race->PreviewSequence
                             : start != nullptr                                  ? start->CameraSequence
                                                                                 : nullptr;
        if (sequence != nullptr)
            camera->SetPreviewSequence(sequence, nullptr);
        camera->SetMode(CameraMode::Sequence);
        break;
    }
    case CameraMode::Sequence:
        camera->SetMode(CameraMode::Sequence);
        break;
    case CameraMode::StartPosition:
        // A start area with its own flight replaces the fixed start view. The camera is then in
        // Sequence mode, and GetCameraMode reports that instead of StartPosition.
        if (start != nullptr && start->CameraSequence != nullptr)
        {
            camera->SetPreviewSequence(start->CameraSequence, nullptr);
            camera->SetMode(CameraMode::Sequence);
        }
        else
        {
            camera->SetPreviewSequence(nullptr, nullptr);
            camera->SetMode(CameraMode::StartPosition);
        }
        break;
    default:
        // Clears the old sequence as well, so a later switch to Sequence mode does not resume a
        // flight left over from before.
        camera->SetPreviewSequence(nullptr, nullptr);
        camera->SetMode(mode);
        break;
    }
}

CameraMode RaceControllerCommon::GetCameraMode() const
{
    RaceCamera* camera = mGamePlay != nullptr ? Camera() : nullptr;
    return camera != nullptr ? camera->GetMode() : CameraMode::PlayerReplay;
}

void RaceControllerCommon::SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation)
{
    // Takes effect in any mode, but views such as the follow view set the camera's pose again in
    // LateUpdate, so the movement lasts only in a mode that leaves the pose alone, such as Free.
    RaceCamera* camera = mGamePlay != nullptr ? Camera() : nullptr;
    if (camera != nullptr)
    {
        camera->Move(translation);
        camera->Rotate(rotation);
    }
}

void RaceControllerCommon::StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished)
{
    Launch(StartPreviewSequenceAsync(anchorId, std::move(finished)));
}

// Flies the camera over the area without a race. It clears the previous course, builds a bare one
// of the Free discipline at the given start, and hands the sequence to the camera. Each early exit
// calls the callback itself so that the caller is not left waiting; on the normal path the
// callback moves to the camera, which calls it when the flight ends.
engine::Task<void> RaceControllerCommon::StartPreviewSequenceAsync(std::int32_t anchorId,
                                                                   std::function<void()> finished)
{
    // Refers to the copy of the callback held in this coroutine's frame. It must not be used after
    // that copy has been moved to the camera at the end.
    auto finish = [&finished]
    {
        if (finished)
            finished();
    };
    CoreSceneSetup* core = Core();
    RaceSceneSetup* race = Race();
    if (core == nullptr || race == nullptr)
    {
        engine::Log::Warning("preview sequence not set.");
        finish();
        co_return;
    }
    AreaDB* areas = State().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(State().GameStateData->CurrentAreaId) : nullptr;
    const std::string areaName = area != nullptr ? area->Name : std::string();
    Sequence* sequence = nullptr;
    std::string courseName;
    // A negative id asks for the flight over the whole area. The race scene then supplies both the
    // sequence and the anchor that the course is built from, so anchorId is a real start below
    // this block.
    if (anchorId < 0)
    {
        if (race->PreviewSequence == nullptr)
        {
            engine::Log::Warning("preview sequence not set.");
            finish();
            co_return;
        }
        sequence = race->PreviewSequence;
        anchorId = race->PreviewAnchorId;
        courseName = areaName + " Overview";
    }
    else
    {
        StartArea* start = GroupManager() != nullptr ? GroupManager()->GetStartAreaByStartId(anchorId) : nullptr;
        if (start == nullptr || start->CameraSequence == nullptr)
        {
            engine::Log::Warning("could not find startarea for anchor id " + std::to_string(anchorId));
            finish();
            co_return;
        }
        sequence = start->CameraSequence;
        const StartPosition* position =
            core->TerrainManager != nullptr ? core->TerrainManager->GetStartPosition(anchorId) : nullptr;
        courseName = areaName + " - " + (position != nullptr ? position->GetGameObject()->GetName() : std::string());
    }
    // Trees, groups and visible objects of the previous course are let go before the search below
    // activates the segments around the new start. Otherwise both sets would be on view together.
    if (Trees() != nullptr)
        Trees()->Release();
    if (GroupManager() != nullptr)
        GroupManager()->Release();
    DestroyDriver();
    if (core->SegmentManager != nullptr)
        core->SegmentManager->SetAllObjectsVisible(false);
    auto track = std::make_shared<TrackData>(anchorId, courseName);
    track->RaceType = TrackRaceType::Free;
    // Takes the place of the race's course in the shared state, so GetRaceType answers Free during
    // the flight, and a race afterwards has to build its own course again.
    State().GameStateData->RaceState.TrackData = track;
    std::string error;
    if (!CreateDriver(TrackRaceType::Free, error))
    {
        engine::Log::Warning("preview flight: " + error);
        finish();
        co_return;
    }
    auto definition = track->TrackDefinition();
    if (!definition || definition.Value() == nullptr)
    {
        // The renderer and driver already exist at this point and have no course to work with, so
        // they are removed before the caller is told.
        DestroyDriver();
        finish();
        co_return;
    }
    mTrackDefinition = std::move(definition).Value();
    // The flight uses the sunny look, whatever weather is set for the race.
    const WeatherSetting* sun = race->GetByWeather(WeatherType::Sun);
    (void)co_await mRenderer->Initialize(mTrackDefinition.get(), sun, core->TerrainManager, core->SegmentManager);
    if (core->SegmentManager != nullptr)
    {
        (void)co_await core->SegmentManager->FindActiveSegmentsFromStart(anchorId, true);
        if (Trees() != nullptr)
            Trees()->InitRenderer(core->SegmentManager, core->CameraManager);
    }
    if (core->TerrainManager != nullptr)
        core->TerrainManager->SetWeather(sun);
    // An unload may have run during the waits above and destroyed the driver, and InitDriver would
    // use it without a test.
    if (mGamePlay == nullptr)
    {
        finish();
        co_return;
    }
    InitDriver();
    co_await engine::NextFrame();
    if (RaceCamera* camera = Camera())
    {
        // The camera gets the flight only after the driver's setup and one more frame, so nothing
        // done during that setup replaces it. Switching to Sequence mode next keeps the callback;
        // a later change to another mode drops it without a call.
        camera->SetPreviewSequence(sequence, std::move(finished));
        camera->SetMode(CameraMode::Sequence);
    }
}

} // namespace korveld
