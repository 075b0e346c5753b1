/*
 * Runs a course editing session: it switches to an area's editor scene, opens a new or stored
 * course there, passes edits on to the editor tool and steers the editor camera. The area comes
 * first, because the course renderer is placed under the core scene's course root and the tool is
 * made or found during the area load. The controller owns the course definition, while the record
 * being edited lives in the shared game state; renderer and tool are scene objects held by plain
 * pointers, each with a life handle beside it. Screen positions go through one ground ray before
 * they reach the tool. Scene switches and course set-up are coroutines, so the game keeps drawing
 * frames while they wait.
 */
#include "game/controllers/TrackEditorControllerCommon.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/AreaDB.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/EditorSceneSetup.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"
#include "game/editor/SlalomEditorRenderer.h"
#include "game/editor/SpeedEditorRenderer.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Log;
using engine::Task;
using engine::Vector2;
using engine::Vector3;

namespace
{
// Reach of the ground rays, shared by the straight-down height lookup and the pointer ray.
constexpr float GROUND_RAY_LENGTH = 100000.0f;
// Zoom that FocusValidityIssue sets and returns once it has found a place to show.
constexpr float FOCUS_ZOOM = 0.15f;
// Upper limit for the zoom when panning to a control point: 1.0 comes down to 0.5, while 0.3 stays
// as it is.
constexpr float PAN_ZOOM_MAX = 0.5f;
/// Pitch of the 3D view that frames the whole course, degrees.
constexpr float WHOLE_TRACK_PITCH = 45.0f;

// An empty callback is allowed, so the tasks can answer on every exit without checking for one
// themselves.
void Answer(const ITrackEditorController::ResultCallback& callback, bool ok, const std::string& text)
{
    if (callback)
    {
        callback(ok, text);
    }
}

/// Sets a game-state flag for the life of the scope, also when the task ends early.
class LoadingFlag
{
public:
    // Keeps its own share of the game state, so the flag is cleared on the same object it was set
    // on even if the state holder is given a new one during a load.
    explicit LoadingFlag(std::shared_ptr<GameStateData> game) : mGame(std::move(game)) { mGame->IsLoading = true; }
    ~LoadingFlag() { mGame->IsLoading = false; }
    // Not copyable, since the first copy to be destroyed would clear the flag while the load is
    // still running.
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    std::shared_ptr<GameStateData> mGame;
};
/// Height of the ground under (x, z) by a ray from `top` straight down through the camera's ground layers, or `top`
/// without a hit.
float GroundHeightUnder(float x, float z, float top, const CameraManager& camera)
{
    // Layers outside the camera's ground mask are ignored. Ground that lies above `top` is not
    // found either, so callers pass the highest point of the course bounds.
    if (auto hit = engine::Physics::Raycast(Vector3(x, top, z), Vector3::Down(), GROUND_RAY_LENGTH,
                                            camera.GroundLayerMask))
    {
        return hit->point.y;
    }
    return top;
}
} // namespace

TrackEditorControllerCommon::TrackEditorControllerCommon() = default;

TrackEditorControllerCommon::~TrackEditorControllerCommon()
{
    // What the scenes destroyed before the controller (the game quitting in the editor) is left alone.
    if (mTrackRendererLife.IsAlive() && engine::SceneManager::Current() != nullptr)
    {
        // Only the renderer's game object has to go here; the definition is a member and is
        // released after this body has run.
        engine::Destroy(mTrackRenderer->GetGameObject());
    }
    if (!mTrackEditorToolLife.IsAlive())
    {
        // DestroyTool calls Close on any tool pointer that is not null, so a pointer to a tool the
        // scenes already destroyed must be cleared before it runs.
        mTrackEditorTool = nullptr;
    }
    DestroyTool();
}

void TrackEditorControllerCommon::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

GameStateData& TrackEditorControllerCommon::Game() const
{
    // Dereferences without a check: Init must have run with a state holder that has game state.
    // Methods that may be called earlier test mState before they come here.
    return *mState->GameStateData;
}

CoreSceneSetup* TrackEditorControllerCommon::CoreScene() const
{
    // Looked up again on each call instead of being kept, because a scene switch replaces the core
    // scene. Null before Init and while no core scene is registered.
    return mState != nullptr ? Game().CoreSceneSetup.Get() : nullptr;
}

CameraManager* TrackEditorControllerCommon::Camera() const
{
    CoreSceneSetup* core = CoreScene();
    return core != nullptr ? core->CameraManager : nullptr;
}

TrackData* TrackEditorControllerCommon::Record() const
{
    // The record belongs to the game state; the pointer is good only until NewTrack, LoadTrack or
    // UnloadTrack replaces or clears it.
    return mState != nullptr ? Game().RaceState.TrackData.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Area

Task<ResourceService::LoadingResult> TrackEditorControllerCommon::LoadArea(int areaId, ProgressCallback /*progress*/)
{
    // An unknown area id is refused before any scene is touched.
    AreaDB* areas = mState->GetAreaDB();
    if (areas == nullptr || areas->GetById(areaId) == nullptr)
    {
        co_return ResourceService::LoadingResult("area " + std::to_string(areaId) + " not found");
    }
    if (Game().CurrentAreaEditorLoaded)
    {
        // Asking for the area that is already open succeeds without a reload. A different area is
        // refused, so the open one has to be unloaded first.
        if (Game().CurrentAreaId == areaId)
        {
            co_return ResourceService::LoadingResult();
        }
        co_return ResourceService::LoadingResult("could not load new area, another area is currently loaded");
    }
    ResourceService::LoadingResult loaded = co_await SceneLoad(areaId);
    co_return loaded;
}

Task<ResourceService::LoadingResult> TrackEditorControllerCommon::SceneLoad(int areaId)
{
    if (Game().IsLoading)
    {
        Log::Warning("called SceneLoadAsync while loading is still going on");
        // Checks once per frame until the other load or unload clears the flag. Nothing suspends
        // between the end of this loop and the LoadingFlag below, so a second waiter resumed later
        // finds the flag set again and keeps waiting.
        while (Game().IsLoading)
        {
            co_await engine::NextFrame();
        }
    }
    std::shared_ptr<GameStateData> game = mState->GameStateData;
    LoadingFlag loading(game);
    // Unlike the flag, this entry is not tied to the scope: each exit below has to remove it by
    // the same name, and a new early return must do so too.
    mState->LoadingState->Push("Loading", true);
    SceneService* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes == nullptr)
    {
        mState->LoadingState->Remove("Loading");
        co_return ResourceService::LoadingResult("scene service missing");
    }
    ResourceService::LoadingResult result = co_await scenes->SwitchScenes(ESceneState::Editor, true, areaId);
    if (!result.Success())
    {
        mState->LoadingState->Remove("Loading");
        co_return result;
    }
    // Fetched only after the switch, because the core scene belongs to the area that was just
    // loaded. Terrain and camera are required here; the segment manager may be null and is tested
    // where it is used.
    CoreSceneSetup* core = CoreScene();
    if (core == nullptr || core->TerrainManager == nullptr || core->CameraManager == nullptr)
    {
        mState->LoadingState->Remove("Loading");
        co_return ResourceService::LoadingResult("the area's core scene is not loaded");
    }
    // The editor scene may bring its own tool; the shipped areas' editor scenes are empty, so one is made here.
    mTrackEditorTool = engine::FindFirst<TrackEditorTool>(true);
    // Remembers who made the tool. DestroyTool destroys the game object only of a tool created
    // here; one that came with the editor scene is closed and left to its scene.
    mOwnsTool = mTrackEditorTool == nullptr;
    if (mOwnsTool)
    {
        mTrackEditorTool = core->GetGameObject()->CreateChild("TrackEditorTool")->AddComponent<TrackEditorTool>();
    }
    // The handle tells the destructor whether the scenes have already destroyed the tool, which
    // the plain pointer cannot show.
    mTrackEditorToolLife = mTrackEditorTool;
    if (EditorSceneSetup* editor = Game().EditorSceneSetup.Get())
    {
        editor->ApplyWeatherSetting(&core->WeatherSetting);
    }
    core->TerrainManager->Init();
    core->CameraManager->SetEditorBounds(core->TerrainManager->MinBounds(), core->TerrainManager->MaxBounds());
    core->CameraManager->SetMode(CameraManager::Mode::Editor);
    core->CameraManager->SetEditorZoom(1.0f, true);
    // One more frame passes with the camera already set up before the loading entry is removed;
    // the loading flag also stays set until the task ends.
    co_await engine::NextFrame();
    mState->LoadingState->Remove("Loading");
    co_return result;
}

Task<void> TrackEditorControllerCommon::UnloadArea(ResultCallback callback)
{
    // Both must be absent to count as unloaded: a tool left without a loaded editor area still
    // goes through the full clean-up. Having nothing to do is answered as success.
    if (!Game().CurrentAreaEditorLoaded && mTrackEditorTool == nullptr)
    {
        Answer(callback, true, "already unloaded");
        co_return;
    }
    if (Game().IsLoading)
    {
        Log::Warning("called SceneUnloadAsync while loading is still going on");
        while (Game().IsLoading)
        {
            co_await engine::NextFrame();
        }
    }
    std::shared_ptr<GameStateData> game = mState->GameStateData;
    LoadingFlag loading(game);
    mState->LoadingState->Push("Unloading", false);
    // The tool goes before the scene switch, while its game object still exists: a tool made here
    // is a child of the core scene's object, and Close has to run on a living tool.
    DestroyTool();
    if (SceneService* scenes = ServiceManager::TryGet<SceneService>())
    {
        (void)co_await scenes->SwitchScenes(ESceneState::Tracks, false, -1);
    }
    mState->LoadingState->Remove("Unloading");
    Answer(callback, true, "ok");
}

void TrackEditorControllerCommon::DestroyTool()
{
    // Can be called repeatedly: without a tool it only resets the handle and the ownership flag.
    // Close runs for both kinds of tool, before the object of an owned one is destroyed.
    if (mTrackEditorTool != nullptr)
    {
        mTrackEditorTool->Close();
        if (mOwnsTool && engine::SceneManager::Current() != nullptr)
        {
            engine::DestroyImmediate(mTrackEditorTool->GetGameObject());
        }
    }
    mTrackEditorTool = nullptr;
    mTrackEditorToolLife.Reset();
    mOwnsTool = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Course

bool TrackEditorControllerCommon::CreateRenderer(TrackRaceType type)
{
    // Creates the course object under the course root in one of two ways: as a copy of the editor
    // scene's template for the race type, or as a bare object with the matching renderer
    // component. On success both mTrackRenderer and its life handle are set; on failure the caller
    // must not go on to InitEditing, which uses the renderer unchecked.
    CoreSceneSetup* core = CoreScene();
    if (core == nullptr || core->TrackRoot == nullptr)
    {
        Log::Error("no course root to place the editor course under");
        return false;
    }
    // Refused ahead of both ways, so no template is looked up for free ride either.
    if (type == TrackRaceType::Free)
    {
        Log::Error("there is no editor course renderer for free ride");
        return false;
    }
    // The editor scene's template of the race type brings the course material and the gate templates.
    const EditorSceneSetup* editor = Game().EditorSceneSetup.Get();
    engine::GameObject* prefab =
        editor != nullptr ? editor->GetTrackEditorRendererPrefab(static_cast<int>(type)) : nullptr;
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (prefab != nullptr && scenes != nullptr)
    {
        engine::GameObject* course = scenes->Instantiate(*prefab, core->TrackRoot);
        mTrackRenderer = course != nullptr ? course->GetComponent<TrackRenderer>() : nullptr;
        if (mTrackRenderer == nullptr)
        {
            Log::Error("the editor scene's course template for race type " + std::to_string(static_cast<int>(type)) +
                       " holds no course renderer");
            // The copy is already in the scene at this point; without this a course object that no
            // member points to would stay under the course root.
            if (course != nullptr)
            {
                engine::DestroyImmediate(course);
            }
            return false;
        }
        course->SetName("EditorCourse");
        mTrackRendererLife = mTrackRenderer;
        return true;
    }
    // Without an editor scene template the course is kept and edited but drawn without material or gates.
    engine::GameObject* object = core->TrackRoot->GetGameObject()->CreateChild("EditorCourse");
    switch (type)
    {
    case TrackRaceType::Downhill:
        mTrackRenderer = object->AddComponent<DownhillEditorRenderer>();
        break;
    case TrackRaceType::SuperG:
        mTrackRenderer = object->AddComponent<SuperGEditorRenderer>();
        break;
    case TrackRaceType::Slalom:
    // Free ride has returned above and does not get here; the label only keeps the switch complete
    // over the race types.
    case TrackRaceType::Free:
        mTrackRenderer = object->AddComponent<SlalomEditorRenderer>();
        break;
    }
    mTrackRendererLife = mTrackRenderer;
    // The editor course drapes over the same layers as the area's course previews.
    if (const engine::GameObject* preview = core->GetPreviewRendererPrefab(type))
    {
        // Only the bare object needs the layers copied. A course made from a template has returned
        // already and keeps the layers set in that template.
        if (const auto* look = preview->GetComponent<TrackRenderer>())
        {
            mTrackRenderer->TerrainLayer = look->TerrainLayer;
            mTrackRenderer->TrackLayer = look->TrackLayer;
        }
    }
    return true;
}

void TrackEditorControllerCommon::SetZoomRange(bool slalom)
{
    // Without a camera nothing happens. Opening a course, new or stored, sets the speed range for
    // any race type; SelectStarthut then chooses the range by the record's race type.
    if (CameraManager* camera = Camera())
    {
        if (slalom)
        {
            camera->SetEditorZoomMinMax(EditorZoomSettings::EDITOR_ZOOM_MIN_SLALOM,
                                        EditorZoomSettings::EDITOR_ZOOM_MAX_SLALOM);
        }
        else
        {
            camera->SetEditorZoomMinMax(EditorZoomSettings::EDITOR_ZOOM_MIN_SPEED,
                                        EditorZoomSettings::EDITOR_ZOOM_MAX_SPEED);
        }
    }
}

Task<void> TrackEditorControllerCommon::InitEditing(TrackRaceType type)
{
    // Needs a successful CreateRenderer, a definition and a loaded core scene, as all three are
    // used without a check. The order follows the data: the renderer is initialized from the
    // definition, the segment manager searches with that renderer, and the tool receives both. A
    // failure in the first two steps is logged and the set-up carries on.
    CoreSceneSetup* core = CoreScene();
    auto initialized = co_await mTrackRenderer->Initialize(mDefinition.get(), &core->WeatherSetting,
                                                           core->TerrainManager, core->SegmentManager);
    if (!initialized)
    {
        Log::Error("the editor course did not initialize: " + initialized.Error());
    }
    Log::Info("finding active segments");
    if (core->SegmentManager != nullptr)
    {
        auto found = co_await core->SegmentManager->FindActiveSegments(mTrackRenderer);
        if (!found)
        {
            Log::Error("the slopes of the editor course were not found: " + found.Error());
        }
    }
    Log::Info("initializing trackeditor tool");
    if (mTrackEditorTool != nullptr)
    {
        // The limits come from the record in the game state, so that record has to be set before
        // this call; with none set, GetRaceTypeParams would give the downhill limits.
        co_await mTrackEditorTool->Init(mTrackRenderer, core->TerrainManager, core->SegmentManager,
                                        core->CameraManager, GetRaceTypeParams(), type);
    }
}

Task<void> TrackEditorControllerCommon::NewTrack(TrackRaceType trackType, ResultCallback callback)
{
    // Closes the open course first, so a second renderer is not created beside the old one. The id
    // is not filled in below, and an empty id is what IsNewTrack goes by.
    UnloadTrack();
    auto record = std::make_shared<TrackData>();
    record->RaceType = trackType;
    record->AreaId = Game().CurrentAreaId;
    record->CreatorUserId = mState->PlayerState.PlayerId.value_or("");
    record->TrackName = "new";
    record->Flags = TrackFlags::None;
    record->IsBookmarked = false;
    record->IsPublished = false;
    AreaDB* areas = mState->GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(record->AreaId) : nullptr;
    // Ties the course to the version of the area it is built on; 0 when the catalogue or its entry
    // is missing.
    record->Version = area != nullptr ? area->Version : 0;
    record->RaceCount = 0;
    // Stored before the renderer and the tool are set up, because GetRaceType and the limits read
    // the race type from here.
    Game().RaceState.TrackData = record;
    Log::Info("creating track renderer");
    if (!CreateRenderer(trackType))
    {
        Answer(callback, false, "no editor course renderer");
        co_return;
    }
    SetZoomRange(false);
    Log::Info("initializing track renderer");
    mDefinition = std::make_unique<TrackDefinition>();
    co_await InitEditing(trackType);
    Log::Info("enabling start locations");
    if (mTrackEditorTool != nullptr)
    {
        mTrackEditorTool->DisplayLocations(TrackEditorTool::SelectionType::StartArea);
    }
    // From here until SelectStarthut is done, IsTrackValid answers NotConnected without looking at
    // the course.
    mStarthutSelectionMode = true;
    Answer(callback, true, "ok");
}

Task<void> TrackEditorControllerCommon::LoadTrack(std::shared_ptr<TrackData> trackData, ResultCallback callback)
{
    // The record is taken by value, so this task holds a share of it: even when it is the very
    // record now open, clearing the game state here does not free it. This runs ahead of the null
    // check, so a null record still closes the open course.
    UnloadTrack();
    if (trackData == nullptr)
    {
        Answer(callback, false, "no course");
        co_return;
    }
    Game().RaceState.TrackData = trackData;
    // A stored course skips the choice of a start, so the validity check looks at its points
    // straight away.
    mStarthutSelectionMode = false;
    if (!CreateRenderer(trackData->RaceType))
    {
        Answer(callback, false, "no editor course renderer");
        co_return;
    }
    co_await engine::NextFrame();
    auto decoded = TrackDefinition::FromText(trackData->Data);
    if (!decoded)
    {
        // A damaged course text opens as an empty course; the record keeps its text until a save.
        Log::Error("the edited course could not be read: " + decoded.Error());
        mDefinition = std::make_unique<TrackDefinition>();
    }
    else
    {
        mDefinition = std::make_unique<TrackDefinition>(std::move(decoded).Value());
    }
    SetZoomRange(false);
    co_await InitEditing(trackData->RaceType);
    if (mTrackEditorTool != nullptr)
    {
        // No start or finish locations are highlighted, in contrast to NewTrack, which shows the
        // start areas to choose from.
        mTrackEditorTool->DisplayLocations(TrackEditorTool::SelectionType::None);
    }
    Answer(callback, true, "ok");
}

void TrackEditorControllerCommon::UnloadTrack()
{
    // Game() needs the state holder, so this also works before Init. Both ways of opening a course
    // begin with this method, and it does nothing harmful when none is open.
    if (mState != nullptr)
    {
        Game().RaceState.TrackData = nullptr;
    }
    if (mTrackRenderer != nullptr)
    {
        // The renderer was given a plain pointer to the definition, so it is destroyed at once and
        // before the definition is released below.
        engine::DestroyImmediate(mTrackRenderer->GetGameObject());
        mTrackRenderer = nullptr;
        mTrackRendererLife.Reset();
    }
    mDefinition.reset();
    mStarthutSelectionMode = false;
}

bool TrackEditorControllerCommon::IsNewTrack() const
{
    const TrackData* record = Record();
    // Having no record at all counts as new too.
    return record == nullptr || record->Id.empty();
}

bool TrackEditorControllerCommon::IsValidControlPoint(int cpIdx) const
{
    // The size is cast to int so that the comparison is signed. Indices such as the -1 that
    // GetControlPointAtCoord returns are rejected, and so is everything while no course is open.
    return mDefinition != nullptr && cpIdx >= 0 && cpIdx < static_cast<int>(mDefinition->ControlPoints().size());
}

TrackRaceType TrackEditorControllerCommon::GetRaceType() const
{
    const TrackData* record = Record();
    // Downhill stands in when no record is open, so the limits and the zoom range still have a
    // type to work with.
    return record != nullptr ? record->RaceType : TrackRaceType::Downhill;
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

Vector3 TrackEditorControllerCommon::ScreenToTerrain(const Vector3& screen) const
{
    // Turns a pointer position into a ground point. Without a camera it gives the origin, and when
    // the ray misses it gives the point on the near plane; the caller cannot tell either from a
    // real hit.
    CameraManager* manager = Camera();
    engine::Camera* camera = manager != nullptr ? manager->GetCamera() : nullptr;
    if (camera == nullptr)
    {
        return Vector3();
    }
    const Vector3 nearPoint = camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, camera->GetNearClipPlane()));
    Vector3 origin = nearPoint;
    // In an orthographic view all rays are parallel: each starts at its own point on the near
    // plane and runs along the view direction.
    Vector3 direction = manager->Rotation() * Vector3::Forward();
    if (!camera->IsOrthographic())
    {
        // In perspective the rays spread out from the camera, so the ray starts there and passes
        // through the near-plane point.
        origin = manager->GetPosition();
        direction = (nearPoint - origin).Normalized();
    }
    if (auto hit = engine::Physics::Raycast(origin, direction, GROUND_RAY_LENGTH, manager->GroundLayerMask))
    {
        return hit->point;
    }
    Log::Info("no ground hit");
    return nearPoint;
}

void TrackEditorControllerCommon::SetCreationParams(EGateType /*gateType*/, bool /*splittime*/, float width, float ice)
{
    if (mTrackEditorTool != nullptr)
    {
        // Only width and ice strength are passed to the tool; gate type and split time are not
        // used here.
        mTrackEditorTool->SetCreationParams(width, ice);
    }
}

int TrackEditorControllerCommon::GetControlPointAtCoord(Vector3 screenCoordinate, bool dontDeselect)
{
    if (mTrackEditorTool == nullptr || mDefinition == nullptr)
    {
        // The same value as "no control point", which the other methods reject as an index.
        return -1;
    }
    return mTrackEditorTool->SelectControlPoint(ScreenToTerrain(screenCoordinate), dontDeselect, 0.0f);
}

Task<int> TrackEditorControllerCommon::CreatePointAtCoord(Vector3 screenCoordinate)
{
    if (mTrackEditorTool == nullptr || mDefinition == nullptr)
    {
        co_return TrackEditorTool::CP_RESULT_INVALID_AREA;
    }
    const Vector3 point = ScreenToTerrain(screenCoordinate);
    // While the course has no finish, a click is first tried as a click on a finish area; once it
    // has one, clicks go straight to an ordinary point.
    if (!mTrackEditorTool->IsTrackFinished())
    {
        const std::int32_t finish = mTrackEditorTool->SelectFinishArea(point, 0.0f);
        if (finish >= 0)
        {
            const int answer = co_await mTrackEditorTool->CreateControlPointAtFinishArea(finish);
            // Only "too far from the track" falls through, and the click then makes an ordinary
            // control point at the same place. Any other answer, a point or a refusal, is final.
            if (answer != TrackEditorTool::CP_RESULT_TOO_FAR_FROM_TRACK)
            {
                co_return answer;
            }
        }
    }
    const int created = co_await mTrackEditorTool->CreateControlPoint(point);
    co_return created;
}

Task<ITrackEditorController::EMoveResult> TrackEditorControllerCommon::MoveControlPoint(int cpRef, Vector3 screenPos)
{
    if (mTrackEditorTool == nullptr || !IsValidControlPoint(cpRef))
    {
        // An invalid index or a missing tool looks like a move stopped at the border: nothing has
        // moved.
        co_return EMoveResult::HitBorder;
    }
    const EMoveResult moved = co_await mTrackEditorTool->MoveSelection(cpRef, ScreenToTerrain(screenPos));
    co_return moved;
}

ITrackEditorController::EMoveResult TrackEditorControllerCommon::GetLastMoveResult() const
{
    // Without a tool no move can have failed, so the answer is Ok.
    return mTrackEditorTool != nullptr ? mTrackEditorTool->GetLastMoveResult() : EMoveResult::Ok;
}

void TrackEditorControllerCommon::SaveControlPointUndoPos(int cpRef)
{
    if (mTrackEditorTool != nullptr)
    {
        mTrackEditorTool->SaveControlPointUndoPos(cpRef);
    }
}

Task<void> TrackEditorControllerCommon::UndoControlPointMove(int cpRef)
{
    if (mTrackEditorTool != nullptr)
    {
        co_await mTrackEditorTool->UndoControlPointMove(cpRef);
    }
}

Task<void> TrackEditorControllerCommon::RefreshTrack()
{
    if (mTrackRenderer == nullptr)
    {
        co_return;
    }
    (void)co_await mTrackRenderer->Refresh();
    // After the renderer, because the tool's segment display should follow the course as just
    // rebuilt.
    if (mTrackEditorTool != nullptr)
    {
        mTrackEditorTool->UpdateSegmentRenderer();
    }
}

Task<bool> TrackEditorControllerCommon::SetCPparams(int cpRef, EGateType gateType, bool isCheckpoint, float width,
                                                    float ice)
{
    if (!IsValidControlPoint(cpRef) || mTrackRenderer == nullptr)
    {
        co_return false;
    }
    TrackDefinition::ControlPoint* point = mDefinition->ControlPoints()[cpRef].get();
    // Only a point that newly becomes a checkpoint is counted against the limit; one that already
    // is a checkpoint can still change its gate, width and ice when the limit is reached.
    if (!point->IsCheckpoint && isCheckpoint)
    {
        const auto flagged = std::count_if(mDefinition->ControlPoints().begin(), mDefinition->ControlPoints().end(),
                                           [](const auto& cp) { return cp->IsCheckpoint; });
        // The limit allows one flagged point more than the maximum, matching CheckpointCount,
        // which leaves one out. Were the maximum 3, a fourth flag would still be accepted and a
        // fifth refused. The test comes before the writes below, so a refused call changes nothing
        // on the point.
        if (flagged >= TrackConstants::MAX_CHECKPOINTS + 1)
        {
            co_return false;
        }
    }
    point->GateType = gateType;
    point->IsCheckpoint = isCheckpoint;
    point->Width = width;
    point->IceStrength = ice;
    (void)co_await mTrackRenderer->RefreshSinglePoint(point);
    co_return true;
}

void TrackEditorControllerCommon::GetCpParams(int cpRef, EGateType& gateType, bool& isCheckpoint, float& width,
                                              float& ice) const
{
    // The outputs are filled first, so a caller that passes a bad index still reads defined
    // values: a hidden gate, no checkpoint, width 10 and no ice.
    gateType = EGateType::Hidden;
    isCheckpoint = false;
    width = 10.0f;
    ice = 0.0f;
    if (mDefinition == nullptr)
    {
        Log::Error("TrackRenderer is null");
        return;
    }
    if (!IsValidControlPoint(cpRef))
    {
        // The cast to int keeps the upper bound readable for a course without points: it prints
        // [0;-1] instead of a huge unsigned number.
        Log::Error("control point index " + std::to_string(cpRef) + " out of bounds: [0;" +
                   std::to_string(static_cast<int>(mDefinition->ControlPoints().size()) - 1) + "]");
        return;
    }
    const TrackDefinition::ControlPoint& point = *mDefinition->ControlPoints()[cpRef];
    gateType = point.GateType;
    isCheckpoint = point.IsCheckpoint;
    width = point.Width;
    ice = point.IceStrength;
}

bool TrackEditorControllerCommon::CanDeactivateGate(int cpRef) const
{
    return mTrackEditorTool != nullptr && IsValidControlPoint(cpRef) && mTrackEditorTool->CanDeactivateGate(cpRef);
}

void TrackEditorControllerCommon::DeleteControlPoint(int cpRef)
{
    if (mTrackEditorTool != nullptr && IsValidControlPoint(cpRef))
    {
        mTrackEditorTool->DeleteControlPoint(cpRef);
    }
}

int TrackEditorControllerCommon::CheckpointCount() const
{
    if (mDefinition == nullptr)
    {
        return 0;
    }
    const auto flagged = std::count_if(mDefinition->ControlPoints().begin(), mDefinition->ControlPoints().end(),
                                       [](const auto& cp) { return cp->IsCheckpoint; });
    // One flagged point is not counted, and the lower bound covers a course with none: 0 flags
    // give 0, 1 gives 0 and 4 give 3.
    return std::max(0, static_cast<int>(flagged) - 1);
}

ETrackValidityResult TrackEditorControllerCommon::IsTrackValid() const
{
    // The checks run in a fixed order and the first that fails is reported, so a course that both
    // leaves the area and crosses itself answers OutsideArea. Without an open course the answer is
    // Valid, except during the choice of a start.
    if (mStarthutSelectionMode)
    {
        return ETrackValidityResult::NotConnected;
    }
    if (mTrackRenderer == nullptr || mDefinition == nullptr)
    {
        return ETrackValidityResult::Valid;
    }
    // -1 marks a course that has not been joined to a finish; such a course is not tested any
    // further.
    if (mDefinition->EndAnchorId == -1)
    {
        return ETrackValidityResult::NotConnected;
    }
    if (!mTrackRenderer->IsValid())
    {
        return ETrackValidityResult::OutsideArea;
    }
    if (!mTrackRenderer->SelfIntersections().empty())
    {
        return ETrackValidityResult::SelfIntersecting;
    }
    return ETrackValidityResult::Valid;
}

StartPosition* TrackEditorControllerCommon::GetStarthutAtCoord(Vector3 screenCoordinate)
{
    if (mTrackEditorTool == nullptr)
    {
        return nullptr;
    }
    return mTrackEditorTool->GetStartAreaAtCoord(ScreenToTerrain(screenCoordinate), 0.0f);
}

Task<void> TrackEditorControllerCommon::SelectStarthut(int startAreaId)
{
    if (mTrackEditorTool == nullptr)
    {
        co_return;
    }
    // The area is selected before its control point is created. The selection mode ends only after
    // the wait, so the course still counts as not connected while the point is being made.
    mTrackEditorTool->SelectStartArea(startAreaId);
    co_await mTrackEditorTool->CreateControlPointAtStartArea(startAreaId);
    mStarthutSelectionMode = false;
    // This is where a slalom gets its own zoom range; until now the speed range was in force.
    SetZoomRange(GetRaceType() == TrackRaceType::Slalom);
    mTrackEditorTool->DisplayLocations(TrackEditorTool::SelectionType::None);
}

// ---------------------------------------------------------------------------------------------------------------
// Limits

RaceTypeParams TrackEditorControllerCommon::RaceTypeLimits(TrackRaceType type)
{
    // Starts from the defaults of RaceTypeParams, and a case overrides only what it names. Free
    // ride therefore returns the defaults unchanged.
    RaceTypeParams p;
    switch (type)
    {
    case TrackRaceType::Downhill:
        p.MinWidth = 5;
        p.MaxWidth = 20;
        p.MinGateDistDefault = 20;
        p.MaxGateDistDefault = 100;
        p.MinVerticalDrop = 450;
        p.MaxVerticalDrop = 1100;
        break;
    case TrackRaceType::SuperG:
        p.MinWidth = 6;
        p.MaxWidth = 10;
        p.MinGateDistDefault = 15;
        p.MaxGateDistDefault = 70;
        p.MinVerticalDrop = 400;
        p.MaxVerticalDrop = 650;
        break;
    case TrackRaceType::Slalom:
        p.MinWidth = 4;
        p.MaxWidth = 6;
        p.MinGateDistDefault = 6;
        p.MaxGateDistDefault = 13;
        // The combination and delay distances are set for slalom alone; the speed disciplines keep
        // the defaults for them.
        p.MinGateDistCombination = 0.75f;
        p.MaxGateDistCombination = 1;
        p.MinGateDistDelay = 12;
        p.MaxGateDistDelay = 18;
        p.MinVerticalDrop = 140;
        p.MaxVerticalDrop = 220;
        break;
    case TrackRaceType::Free:
        break;
    }
    return p;
}

RaceTypeParams TrackEditorControllerCommon::GetRaceTypeParams() const
{
    return RaceTypeLimits(GetRaceType());
}

// ---------------------------------------------------------------------------------------------------------------
// Editor camera

void TrackEditorControllerCommon::MoveCamera(Vector2 moveDelta)
{
    CameraManager* camera = Camera();
    engine::Camera* view = camera != nullptr ? camera->GetCamera() : nullptr;
    if (view == nullptr)
    {
        return;
    }
    if (!camera->IsOrthographic())
    {
        // The 3D view pans its focus over the ground.
        camera->MoveEditorCamWithZoom(camera->PixelToWorldScale(moveDelta));
        return;
    }
    // One pixel is this many metres on the ground of the top-down view: the view's height over the pixel height.
    const float pixelHeight = std::max(1.0f, view->GetPixelRect().height);
    // The zoom factor is used as half the height of the view, hence the 2. With a factor of 100
    // and 1000 pixels, one pixel is 0.2 metres. The lower bound of 1 on the pixel height avoids a
    // division by zero.
    const float metresPerPixel = 2.0f * camera->OrthoZoomFactor() / pixelHeight;
    const Vector3 right = camera->Rotation() * Vector3::Right();
    const Vector3 up = camera->Rotation() * Vector3::Up();
    // The minus sign moves the camera against the drag, so the ground follows the pointer: at 0.2
    // metres per pixel, 50 pixels to the right shift the camera 10 metres to the left.
    Vector3 pan = (right * moveDelta.x + up * moveDelta.y) * -metresPerPixel;
    // Panning must not change the height, so any vertical share from a tilted camera axis is
    // dropped.
    pan.y = 0.0f;
    camera->SetEditorPosition(camera->EditorPositionTarget() + pan, true);
}

void TrackEditorControllerCommon::ZoomCamera(float zoomFactor)
{
    if (CameraManager* camera = Camera())
    {
        camera->SetEditorZoom(zoomFactor, false);
    }
}

void TrackEditorControllerCommon::RotateCamera(Vector2 rotationDelta)
{
    if (CameraManager* camera = Camera())
    {
        camera->EditorRotate(rotationDelta);
    }
}

void TrackEditorControllerCommon::SetCameraViewMode(bool mode3d)
{
    if (CameraManager* camera = Camera())
    {
        camera->SetEditorViewMode(mode3d);
    }
}

float TrackEditorControllerCommon::ZoomToWholeTrack()
{
    CameraManager* camera = Camera();
    if (camera == nullptr || mDefinition == nullptr || mDefinition->ControlPoints().empty() || mTrackRenderer == nullptr)
    {
        // With no course to frame the view stays as it is and the current zoom is returned, or 1
        // without a camera.
        return camera != nullptr ? camera->ZoomValue() : 1.0f;
    }
    const auto& points = mDefinition->ControlPoints();
    const Vector3 first = points.front()->Position;
    const Vector3 last = points.back()->Position;
    const Vector3 d = last - first;
    // Horizontal direction at right angles to the line from first to last point. For d = (0, -300,
    // 1000) the cross product is (1000, 0, 0), so side becomes (1, 0, 0). If both points lie above
    // each other the product is zero and cannot be normalized, so the world's right is taken.
    Vector3 side = Vector3::Cross(-Vector3(d.x, 0.0f, d.z), Vector3::Up());
    side = side.Magnitude() > 0.0f ? side.Normalized() : Vector3::Right();
    float reach = 0.0f;
    for (const auto& cp : points)
    {
        // Finds how far the course swings out against side. The first point contributes 0, so
        // reach is not negative; in the example above, a point 200 to the left of the first one
        // gives 200.
        reach = std::max(reach, Vector3::Dot(cp->Position - first, -side));
    }
    // Takes a spot 35 percent along the line and moves it out to the widest bend: with the numbers
    // above and the first point at the origin this is (-200, -105, 350). Its height is then
    // replaced by that of the ground there.
    const Vector3 centre = first + d * 0.35f - side * reach;
    const float height = GroundHeightUnder(centre.x, centre.z, mTrackRenderer->GetBounds().Max().y, *camera);
    // The 3D view looks across the course from its outer side; the top view keeps looking straight down.
    const float sideYaw = std::atan2(side.x, side.z) * 180.0f / 3.14159265f;
    // The yaw is the angle of side measured from the z axis, in degrees: (1, 0, 0) gives 90.
    camera->SetEditorRotation(Vector3(WHOLE_TRACK_PITCH, sideYaw, 0.0f), false);
    camera->SetEditorZoom(1.0f, true);
    camera->SetEditorPosition(Vector3(centre.x, height, centre.z), true);
    const engine::Camera* view = camera->GetCamera();
    const float fov = view != nullptr ? view->GetFieldOfView() : CameraManager::FOV_STANDARD;
    const float aspect = view != nullptr ? view->GetAspect() : 16.0f / 9.0f;
    // Vertical field of view times aspect approximates the horizontal one, and half of that angle
    // goes into the tangent. With 60 degrees, an aspect of 1.5 and 1000 metres between the end
    // points: tan(45 degrees) = 1, so the size is 500.
    const float size = d.Magnitude() * std::tan(fov * aspect * 3.14159265f / 180.0f / 2.0f) * 0.5f;
    return camera->SetEditorOrthoSize(size, false);
}

void TrackEditorControllerCommon::PanToControlPoint(int cpRef)
{
    CameraManager* camera = Camera();
    if (cpRef < 0 || camera == nullptr || !IsValidControlPoint(cpRef))
    {
        return;
    }
    // Only ever brings the zoom down to the limit; a view that is already closer keeps its zoom.
    camera->SetEditorZoom(std::min(PAN_ZOOM_MAX, camera->ZoomValue()), false);
    camera->SetEditorPosition(mDefinition->ControlPoints()[cpRef]->Position, false);
}

float TrackEditorControllerCommon::FocusValidityIssue(ETrackValidityResult validityResult)
{
    CameraManager* camera = Camera();
    if (camera == nullptr)
    {
        // The return value is the zoom for the caller to show: 0 without a camera, the current
        // zoom factor when there is nothing to go to, and otherwise the focus zoom set below.
        return 0.0f;
    }
    std::optional<Vector3> target;
    switch (validityResult)
    {
    case ETrackValidityResult::NotConnected:
        // A course that is not connected is open at its end, so the last point is shown. While a
        // start is still being chosen there is no such end, and the camera stays put.
        if (!mStarthutSelectionMode && mDefinition != nullptr && !mDefinition->ControlPoints().empty())
        {
            target = mDefinition->ControlPoints().back()->Position;
        }
        break;
    case ETrackValidityResult::SelfIntersecting:
        if (mTrackRenderer != nullptr)
        {
            const auto crossings = mTrackRenderer->SelfIntersections();
            if (!crossings.empty())
            {
                // On the ground, not at height 0: the 3D view orbits the target and would look up from below.
                const engine::Vector2 crossing = crossings.front();
                // Crossings are found in plan view: the y of the 2D point is the world's z.
                target = Vector3(crossing.x,
                                 GroundHeightUnder(crossing.x, crossing.y, mTrackRenderer->GetBounds().Max().y, *camera),
                                 crossing.y);
            }
        }
        break;
    case ETrackValidityResult::OutsideArea:
        if (mTrackRenderer != nullptr)
        {
            for (const auto& segment : mTrackRenderer->TrackSegments())
            {
                // Stops at the first segment outside the area and aims halfway between its two
                // points. Segments without both end points are passed over, as they have no
                // middle.
                if (!segment->IsValid() && segment->PointStart() != nullptr && segment->PointEnd() != nullptr)
                {
                    target = (segment->PointStart()->Position + segment->PointEnd()->Position) * 0.5f;
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
    if (!target)
    {
        return camera->OrthoZoomFactor();
    }
    camera->SetEditorPosition(*target, false);
    camera->SetEditorZoom(FOCUS_ZOOM, false);
    return FOCUS_ZOOM;
}

} // namespace korveld
