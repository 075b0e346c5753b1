/*
 * Moves the game between scene states by working out which parts to release and load, then doing
 * so through the counted bundle lists of ResourceService. SwitchScenes drives the other steps: it
 * waits for a running switch, raises IsChangingScenes, plans, releases, loads and, after a loading
 * error, restores. The plan is computed from GameStateData before anything moves; LoadParts
 * corrects its loaded flags and ApplySwitch copies them back on success. OnConfigChange waits
 * until no switch or load is running, then sends the current state through the same path, so a
 * changed low-memory setting alters which parts stay.
 */
#include "game/core/SceneService.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/core/AreaDB.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/EditorSceneSetup.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/RaceSceneSetup.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"

namespace korveld
{

using engine::Log;
using LoadingResult = ResourceService::LoadingResult;

namespace
{
/// Clears a flag when the scope ends, so it is released on every exit path (a cancelled task included).
class FlagRelease
{
public:
    // The guard only clears. The caller raises the flag itself beforehand, and the flag must
    // outlive the guard.
    explicit FlagRelease(bool& flag) : mFlag(&flag) {}
    ~FlagRelease()
    {
        if (mFlag != nullptr)
        {
            *mFlag = false;
        }
    }
    // A copy would clear the flag at its own destruction, while the original scope is still
    // running.
    FlagRelease(const FlagRelease&) = delete;
    FlagRelease& operator=(const FlagRelease&) = delete;

private:
    bool* mFlag;
};

/// Progress callback of the state holder's loading state (the state may be replaced by Reset meanwhile).
ResourceService::ProgressCallback LoadingProgress(StateService& state)
{
    // LoadingState is looked up at each call instead of being captured, so progress reaches
    // whichever object is current. The holder is captured by reference and must outlive the
    // callback.
    return [&state](const std::string& title, const std::string& text, float percent)
    { state.LoadingState->Update(title, text, percent); };
}
} // namespace

SceneService::SceneService(StateService* state) : mState(state) {}

StateService& SceneService::State() const
{
    return mState != nullptr ? *mState : StateService::Get();
}

engine::Task<LoadingResult> SceneService::SwitchScenes(ESceneState targetState, bool showLoading, int areaId)
{
    StateService& state = State();
    // SwitchScenes has no further co_await between this wait and the raising of IsChangingScenes.
    // Adding one there would let a second switch pass its own wait while the flag is still down.
    if (!co_await WaitForPreviousSwitch(state))
    {
        LoadingResult timedOut;
        timedOut.ErrorMessage = "Timout while waiting for a previous loading operation to finish";
        co_return timedOut;
    }
    ResourceService* resources = ResourceService::Instance();
    if (resources == nullptr)
    {
        co_return LoadingResult("resource service missing");
    }

    // Held for the whole switch: StateService::Reset may replace the state meanwhile, and the flag set here must
    // be cleared in the object it was set in.
    std::shared_ptr<GameStateData> gameHolder = state.GameStateData;
    GameStateData& game = *gameHolder;
    game.IsChangingScenes = true;
    // Declared after gameHolder, so it is destroyed first and clears the flag while the state
    // object is still held.
    FlagRelease releaseFlag(game.IsChangingScenes);

    SwitchPlan plan = PlanSwitch(targetState, areaId, game, state.ConfigState.LowMemMode);
    AreaDB* areas = state.GetAreaDB();
    // A negative id means no area and gives a null pointer, which the later steps check for. The
    // pointers are used after several suspensions, so the area records must stay in place until
    // the switch ends.
    plan.CurrentArea = game.CurrentAreaId >= 0 && areas != nullptr ? areas->GetById(game.CurrentAreaId) : nullptr;
    plan.TargetArea = plan.TargetAreaId >= 0 && areas != nullptr ? areas->GetById(plan.TargetAreaId) : nullptr;

    // A switch that only releases shows no bar, and neither does one that starts while
    // ResourceService already has a screen up.
    const bool displayLoadingBar = showLoading && resources->ScreenMode() == ResourceService::EScreenMode::Off &&
                                   (plan.LoadCore || plan.LoadEditor || plan.LoadRacing || plan.LoadMenuScene);
    // The text is also the key handed to Remove at the end, so it is kept here rather than
    // translated a second time.
    const std::string loadingCategory = displayLoadingBar ? TranslationDB::Get(std::string("loading")) : "";
    if (displayLoadingBar)
    {
        state.LoadingState->Push(loadingCategory, true);
    }
    const auto progress = LoadingProgress(state);

    // Old parts go before new ones come, so both sets need not be in memory together. The price is
    // that a failed load has to bring the old parts back.
    co_await ReleaseParts(plan, *resources, game, progress);
    LoadingResult r;
    const bool hadLoadingError = !co_await LoadParts(plan, *resources, progress, r);
    if (hadLoadingError)
    {
        // RestoreParts is given no result to fill, so r still carries the error that caused the
        // rollback.
        co_await RestoreParts(plan, *resources, progress);
    }

    // The lookup runs after a failure too: ReleaseParts reset these handles, and RestoreParts may
    // have loaded the scenes again with new setup objects.
    game.CoreSceneSetup = engine::Handle<CoreSceneSetup>(engine::FindFirst<CoreSceneSetup>(true));
    game.EditorSceneSetup = engine::Handle<EditorSceneSetup>(engine::FindFirst<EditorSceneSetup>(true));
    game.RaceSceneSetup = engine::Handle<RaceSceneSetup>(engine::FindFirst<RaceSceneSetup>(true));

    // This result replaces the one from the area parts. No error is lost, because the step is
    // reached only when those parts succeeded.
    if (plan.LoadMenuScene && !hadLoadingError)
    {
        r = co_await resources->LoadBundles(MENU_3D_SCENE, true, ResourceService::LoadSceneMode::Additive, progress);
        co_await engine::NextFrame();
    }
    ApplySwitch(plan, hadLoadingError, state.ConfigState.LowMemMode, game);

    if (plan.UnloadAny())
    {
        // The engine frees unused assets in its sweep; there is no separate garbage collector to force.
        co_await resources->ReleaseResources();
    }
    if (displayLoadingBar)
    {
        state.LoadingState->Remove(loadingCategory);
    }
    // Written while IsChangingScenes is still up, so a waiting OnConfigChange reads the new state
    // once the flag drops. After an error the old value stays.
    if (!hadLoadingError)
    {
        game.SceneState = targetState;
    }
    co_return r;
}

engine::Task<bool> SceneService::WaitForPreviousSwitch(StateService& state)
{
    ResourceService* resources = ResourceService::Instance();
    const float start = resources != nullptr ? resources->FocusedTime() : 0.0f;
    // The deadline is in focused time, so time spent with the application in the background does
    // not use it up.
    const float deadline = start + SWITCH_WAIT_TIMEOUT;
    // The pointer is read again on each pass, so after a Reset the wait follows the flag of the
    // new state object.
    while (state.GameStateData->IsChangingScenes)
    {
        co_await engine::NextFrame();
        // The service is a scene component and may be gone after a frame, so it is fetched again.
        // Losing it ends the wait like a time-out.
        resources = ResourceService::Instance();
        if (resources == nullptr || resources->FocusedTime() > deadline)
        {
            Log::Error("SwitchScenes timout while waiting for previous switch operation to finish.");
            co_return false;
        }
    }
    co_return true;
}

// Only computes and changes no state. The area pointers are left null for SwitchScenes to fill in.
SceneService::SwitchPlan SceneService::PlanSwitch(ESceneState targetState, int areaId, const GameStateData& game,
                                                  bool lowMem)
{
    SwitchPlan plan;
    // With normal memory the menu scene stays loaded in every state and is merely disabled outside
    // Menu3d. In low-memory mode it is loaded for Menu3d alone, so going from Menu3d to Race
    // unloads it.
    plan.TargetMenuSceneLoaded = targetState == ESceneState::Menu3d || !lowMem;
    plan.TargetMenuSceneEnabled = targetState == ESceneState::Menu3d;
    plan.UnloadMenuScene = !plan.TargetMenuSceneLoaded && game.MenuSceneLoaded;
    plan.LoadMenuScene = plan.TargetMenuSceneLoaded && !game.MenuSceneLoaded;

    // The parts of the target area the target state needs.
    plan.TargetAreaId = areaId >= 0 ? areaId : game.CurrentAreaId;
    bool needCore = false;
    bool needEditor = false;
    bool needRace = false;
    if (plan.TargetAreaId >= 0)
    {
        switch (targetState)
        {
        case ESceneState::Menu2d:
        case ESceneState::Menu3d:
            // Both menus keep the area's core loaded unless memory is low.
            needCore = !lowMem;
            break;
        case ESceneState::Tracks:
            needCore = true;
            break;
        case ESceneState::Editor:
            needCore = true;
            needEditor = true;
            break;
        case ESceneState::Race:
            needCore = true;
            needRace = true;
            break;
        }
    }
    plan.CoreLoaded = needCore;
    plan.EditorLoaded = needEditor;
    plan.RaceLoaded = needRace;

    // What goes: parts of the current area the target does not keep.
    const bool sameArea = game.CurrentAreaId < 0 || plan.TargetAreaId == game.CurrentAreaId;
    // Going from Race to Tracks within area 3 releases only the racing part, because core is still
    // needed. Going from area 3 to area 5 releases every part of area 3 that is loaded, even if
    // the target state needs the same kinds of part.
    plan.UnloadRacing = game.CurrentAreaRacingLoaded && !(sameArea && needRace);
    plan.UnloadEditor = game.CurrentAreaEditorLoaded && !(sameArea && needEditor);
    plan.UnloadCore = game.CurrentAreaCoreLoaded && !(sameArea && needCore);

    // What comes: everything of a new area (the parts the old one had included), or what the same area lacks.
    if (plan.TargetAreaId != game.CurrentAreaId)
    {
        plan.LoadCore = true;
        plan.LoadEditor = game.CurrentAreaEditorLoaded || needEditor;
        plan.LoadRacing = game.CurrentAreaRacingLoaded || needRace;
        plan.EditorLoaded = plan.LoadEditor;
        plan.RaceLoaded = plan.LoadRacing;
        plan.CoreLoaded = true;
    }
    else
    {
        plan.LoadCore = needCore && !game.CurrentAreaCoreLoaded;
        plan.LoadEditor = needEditor && !game.CurrentAreaEditorLoaded;
        plan.LoadRacing = needRace && !game.CurrentAreaRacingLoaded;
    }
    if (plan.TargetAreaId < 0)
    {
        plan.LoadCore = plan.LoadEditor = plan.LoadRacing = false;
    }
    return plan;
}

engine::Task<void> SceneService::ReleaseParts(const SwitchPlan& plan, ResourceService& resources, GameStateData& game,
                                              ResourceService::ProgressCallback progress)
{
    const AreaData* currentArea = plan.CurrentArea;
    // Racing and editor go before the core. Each setup handle is reset ahead of its release, so
    // nobody reaches a setup through it while its scene is being unloaded.
    if (plan.UnloadRacing && currentArea != nullptr)
    {
        game.RaceSceneSetup.Reset();
        co_await resources.ReleaseBundleList(currentArea->BundleListRace, progress);
    }
    if (plan.UnloadEditor && currentArea != nullptr)
    {
        game.EditorSceneSetup.Reset();
        co_await resources.ReleaseBundleList(currentArea->BundleListEditor, progress);
    }
    if (plan.UnloadCore && currentArea != nullptr)
    {
        game.CoreSceneSetup.Reset();
        co_await resources.ReleaseBundleList(currentArea->BundleListPreview, progress);
    }
    if (plan.UnloadMenuScene)
    {
        co_await resources.ReleaseBundleList(MENU_3D_SCENE, progress);
    }
}

// Parts load in the order core, editor, racing, and the first failure skips the rest. r holds the
// result of the last attempt; when nothing is to be loaded it stays empty, which counts as
// success.
engine::Task<bool> SceneService::LoadParts(SwitchPlan& plan, ResourceService& resources,
                                           ResourceService::ProgressCallback progress, LoadingResult& r)
{
    const auto additive = ResourceService::LoadSceneMode::Additive;
    const AreaData* targetArea = plan.TargetArea;
    bool hadLoadingError = false;
    if (plan.LoadCore)
    {
        if (targetArea == nullptr)
        {
            // An unknown id becomes a failed result such as "area 7 not found", so it takes the
            // same rollback path as a failed load.
            r = LoadingResult("area " + std::to_string(plan.TargetAreaId) + " not found");
        }
        else
        {
            r = co_await resources.LoadBundles(targetArea->BundleListPreview, true, additive, progress);
        }
        hadLoadingError = !r.Success();
        plan.CoreLoaded = r.Success();
    }
    // A later part that fails takes the new area's core with it.
    if (plan.LoadEditor && !hadLoadingError && targetArea != nullptr)
    {
        r = co_await resources.LoadBundles(targetArea->BundleListEditor, true, additive, progress);
        hadLoadingError = !r.Success();
        plan.EditorLoaded = r.Success();
        // A failed LoadBundles has already released what it took, so the editor list needs no
        // release here. The core is given back only if this switch loaded it; otherwise that count
        // belongs to the previous state and must remain.
        if (hadLoadingError && plan.LoadCore)
        {
            co_await resources.ReleaseBundleList(targetArea->BundleListPreview, progress);
        }
    }
    if (plan.LoadRacing && !hadLoadingError && targetArea != nullptr)
    {
        r = co_await resources.LoadBundles(targetArea->BundleListRace, true, additive, progress);
        hadLoadingError = !r.Success();
        plan.RaceLoaded = r.Success();
        if (hadLoadingError && plan.LoadCore)
        {
            co_await resources.ReleaseBundleList(targetArea->BundleListPreview, progress);
        }
    }
    co_return !hadLoadingError;
}

engine::Task<void> SceneService::RestoreParts(const SwitchPlan& plan, ResourceService& resources,
                                              ResourceService::ProgressCallback progress)
{
    Log::Warning("loading error: unloading bundles and reverting to previous state.");
    const auto additive = ResourceService::LoadSceneMode::Additive;
    if (const AreaData* currentArea = plan.CurrentArea)
    {
        // The conditions mirror those in ReleaseParts, so each list is taken again exactly where
        // it was released and the counts balance. The core returns first, the reverse of the
        // release order.
        if (plan.UnloadCore)
        {
            (void)co_await resources.LoadBundles(currentArea->BundleListPreview, true, additive, progress);
        }
        if (plan.UnloadEditor)
        {
            (void)co_await resources.LoadBundles(currentArea->BundleListEditor, true, additive, progress);
        }
        if (plan.UnloadRacing)
        {
            (void)co_await resources.LoadBundles(currentArea->BundleListRace, true, additive, progress);
        }
    }
    if (plan.UnloadMenuScene)
    {
        (void)co_await resources.LoadBundles(MENU_3D_SCENE, true, additive, progress);
    }
}

void SceneService::ApplySwitch(const SwitchPlan& plan, bool hadLoadingError, bool lowMem, GameStateData& game)
{
    MenuManager* menu = MenuManager::Find();
    korveld::MenuSceneManager* menuScene = menu != nullptr ? menu->MenuSceneManager : nullptr;
    // After an error the area fields are left alone, since they still describe the previous state
    // that RestoreParts reloads.
    if (!hadLoadingError)
    {
        game.CurrentAreaId = plan.TargetAreaId;
        game.CurrentAreaCoreLoaded = plan.CoreLoaded;
        game.CurrentAreaEditorLoaded = plan.EditorLoaded;
        game.CurrentAreaRacingLoaded = plan.RaceLoaded;
        game.MenuSceneLoaded = plan.TargetMenuSceneLoaded;
        // Low-memory mode unloads the menu scene instead of disabling it, so there is nothing to
        // toggle.
        if (!lowMem && menuScene != nullptr)
        {
            menuScene->EnableMenuScene(plan.TargetMenuSceneEnabled);
        }
    }
    else if (!lowMem && menuScene != nullptr)
    {
        // SceneState has not been changed at this point and still names the previous state, so a
        // failed switch from Menu3d to Race leaves the menu scene enabled.
        menuScene->EnableMenuScene(game.SceneState == ESceneState::Menu3d);
    }
}

engine::Task<void> SceneService::OnConfigChange()
{
    StateService& state = State();
    if (state.GameStateData->IsChangingScenes && mWaitingForRefresh)
    {
        co_return;
    }
    mWaitingForRefresh = true;
    // The flag stays up until this coroutine ends, so it covers the refresh switch as well as the
    // wait before it.
    FlagRelease releaseWaiting(mWaitingForRefresh);
    ResourceService* resources = ResourceService::Instance();
    const float deadline = (resources != nullptr ? resources->FocusedTime() : 0.0f) + SWITCH_WAIT_TIMEOUT;
    // This also waits for IsLoading, which SwitchScenes does not check itself.
    while (state.GameStateData->IsChangingScenes || state.GameStateData->IsLoading)
    {
        co_await engine::NextFrame();
        resources = ResourceService::Instance();
        if (resources == nullptr || resources->FocusedTime() > deadline)
        {
            Log::Error("OnConfigChange: Timeout waiting for switchscenes to finish");
            co_return;
        }
    }
    // SceneState is read after the wait, so a switch that has just finished is respected. The area
    // id -1 keeps the current area, so only parts whose need changed are moved: in Menu2d, turning
    // low-memory mode on releases the core and the menu scene.
    Log::Info("initiating scene refresh due to config change");
    (void)co_await SwitchScenes(state.GameStateData->SceneState, false, -1);
}

} // namespace korveld
