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
    explicit FlagRelease(bool& flag) : mFlag(&flag) {}
    ~FlagRelease()
    {
        if (mFlag != nullptr)
        {
            *mFlag = false;
        }
    }
    FlagRelease(const FlagRelease&) = delete;
    FlagRelease& operator=(const FlagRelease&) = delete;

private:
    bool* mFlag;
};

/// Progress callback of the state holder's loading state (the state may be replaced by Reset meanwhile).
ResourceService::ProgressCallback LoadingProgress(StateService& state)
{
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
    LoadingResult r;
    {
        ResourceService* resources = ResourceService::Instance();
        const float start = resources != nullptr ? resources->FocusedTime() : 0.0f;
        const float deadline = start + SWITCH_WAIT_TIMEOUT;
        while (state.GameStateData->IsChangingScenes)
        {
            co_await engine::NextFrame();
            resources = ResourceService::Instance();
            if (resources == nullptr || resources->FocusedTime() > deadline)
            {
                Log::Error("SwitchScenes timout while waiting for previous switch operation to finish.");
                r.ErrorMessage = "Timout while waiting for a previous loading operation to finish";
                co_return r;
            }
        }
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
    FlagRelease releaseFlag(game.IsChangingScenes);
    const ConfigData& config = state.ConfigState;
    const bool lowMem = config.LowMemMode;

    const bool targetMenuSceneLoaded = targetState == ESceneState::Menu3d || !lowMem;
    const bool targetMenuSceneEnabled = targetState == ESceneState::Menu3d;
    const bool unloadMenuScene = !targetMenuSceneLoaded && game.MenuSceneLoaded;
    const bool loadMenuScene = targetMenuSceneLoaded && !game.MenuSceneLoaded;

    const int targetAreaId = areaId >= 0 ? areaId : game.CurrentAreaId;
    bool areaCoreLoadState = false;
    bool areaEditorLoadState = false;
    bool areaRaceLoadState = false;
    if (targetAreaId >= 0)
    {
        switch (targetState)
        {
        case ESceneState::Menu2d:
        case ESceneState::Menu3d:
            areaCoreLoadState = !lowMem;
            break;
        case ESceneState::Tracks:
            areaCoreLoadState = true;
            break;
        case ESceneState::Editor:
            areaCoreLoadState = true;
            areaEditorLoadState = true;
            break;
        case ESceneState::Race:
            areaCoreLoadState = true;
            areaRaceLoadState = true;
            break;
        }
    }
    const bool needCore = areaCoreLoadState;
    const bool needEditor = areaEditorLoadState;
    const bool needRace = areaRaceLoadState;

    AreaDB* areas = state.GetAreaDB();
    const AreaData* currentArea =
        game.CurrentAreaId >= 0 && areas != nullptr ? areas->GetById(game.CurrentAreaId) : nullptr;
    const AreaData* targetArea = targetAreaId >= 0 && areas != nullptr ? areas->GetById(targetAreaId) : nullptr;

    const bool sameArea = game.CurrentAreaId < 0 || targetAreaId == game.CurrentAreaId;
    const bool unloadRacing = game.CurrentAreaRacingLoaded && !(sameArea && needRace);
    const bool unloadEditor = game.CurrentAreaEditorLoaded && !(sameArea && needEditor);
    const bool unloadCore = game.CurrentAreaCoreLoaded && !(sameArea && needCore);

    bool loadCore = false;
    bool loadEditor = false;
    bool loadRacing = false;
    if (targetAreaId != game.CurrentAreaId)
    {
        loadCore = true;
        loadEditor = game.CurrentAreaEditorLoaded || needEditor;
        loadRacing = game.CurrentAreaRacingLoaded || needRace;
        // The parts the old area had are loaded again for the new one, so the target needs them too.
        areaEditorLoadState = loadEditor;
        areaRaceLoadState = loadRacing;
        areaCoreLoadState = true;
    }
    else
    {
        loadCore = needCore && !game.CurrentAreaCoreLoaded;
        loadEditor = needEditor && !game.CurrentAreaEditorLoaded;
        loadRacing = needRace && !game.CurrentAreaRacingLoaded;
    }
    if (targetAreaId < 0)
    {
        loadCore = loadEditor = loadRacing = false;
    }

    const bool unloadAny = unloadRacing || unloadEditor || unloadCore || unloadMenuScene;
    const bool displayLoadingBar = showLoading && resources->ScreenMode() == ResourceService::EScreenMode::Off &&
                                   (loadCore || loadEditor || loadRacing || loadMenuScene);
    const std::string loadingCategory = displayLoadingBar ? TranslationDB::Get(std::string("loading")) : "";
    if (displayLoadingBar)
    {
        state.LoadingState->Push(loadingCategory, true);
    }
    const auto progress = LoadingProgress(state);

    // Releases.
    if (unloadRacing && currentArea != nullptr)
    {
        game.RaceSceneSetup.Reset();
        co_await resources->ReleaseBundleList(currentArea->BundleListRace, progress);
    }
    if (unloadEditor && currentArea != nullptr)
    {
        game.EditorSceneSetup.Reset();
        co_await resources->ReleaseBundleList(currentArea->BundleListEditor, progress);
    }
    if (unloadCore && currentArea != nullptr)
    {
        game.CoreSceneSetup.Reset();
        co_await resources->ReleaseBundleList(currentArea->BundleListPreview, progress);
    }
    if (unloadMenuScene)
    {
        co_await resources->ReleaseBundleList(MENU_3D_SCENE, progress);
    }

    // Loads.
    bool hadLoadingError = false;
    const auto additive = ResourceService::LoadSceneMode::Additive;
    if (loadCore)
    {
        if (targetArea == nullptr)
        {
            r = LoadingResult("area " + std::to_string(targetAreaId) + " not found");
        }
        else
        {
            r = co_await resources->LoadBundles(targetArea->BundleListPreview, true, additive, progress);
        }
        hadLoadingError = !r.Success();
        areaCoreLoadState = r.Success();
    }
    if (loadEditor && !hadLoadingError && targetArea != nullptr)
    {
        r = co_await resources->LoadBundles(targetArea->BundleListEditor, true, additive, progress);
        hadLoadingError = !r.Success();
        areaEditorLoadState = r.Success();
        if (hadLoadingError && loadCore)
        {
            co_await resources->ReleaseBundleList(targetArea->BundleListPreview, progress);
        }
    }
    if (loadRacing && !hadLoadingError && targetArea != nullptr)
    {
        r = co_await resources->LoadBundles(targetArea->BundleListRace, true, additive, progress);
        hadLoadingError = !r.Success();
        areaRaceLoadState = r.Success();
        if (hadLoadingError && loadCore)
        {
            co_await resources->ReleaseBundleList(targetArea->BundleListPreview, progress);
        }
    }

    if (hadLoadingError)
    {
        Log::Warning("loading error: unloading bundles and reverting to previous state.");
        if (currentArea != nullptr)
        {
            if (unloadCore)
            {
                (void)co_await resources->LoadBundles(currentArea->BundleListPreview, true, additive, progress);
            }
            if (unloadEditor)
            {
                (void)co_await resources->LoadBundles(currentArea->BundleListEditor, true, additive, progress);
            }
            if (unloadRacing)
            {
                (void)co_await resources->LoadBundles(currentArea->BundleListRace, true, additive, progress);
            }
        }
        if (unloadMenuScene)
        {
            (void)co_await resources->LoadBundles(MENU_3D_SCENE, true, additive, progress);
        }
    }

    game.CoreSceneSetup = engine::Handle<CoreSceneSetup>(engine::FindFirst<CoreSceneSetup>(true));
    game.EditorSceneSetup = engine::Handle<EditorSceneSetup>(engine::FindFirst<EditorSceneSetup>(true));
    game.RaceSceneSetup = engine::Handle<RaceSceneSetup>(engine::FindFirst<RaceSceneSetup>(true));

    if (loadMenuScene && !hadLoadingError)
    {
        r = co_await resources->LoadBundles(MENU_3D_SCENE, true, additive, progress);
        co_await engine::NextFrame();
    }

    MenuManager* menu = MenuManager::Find();
    korveld::MenuSceneManager* menuScene = menu != nullptr ? menu->MenuSceneManager : nullptr;
    if (!hadLoadingError)
    {
        game.CurrentAreaId = targetAreaId;
        game.CurrentAreaCoreLoaded = areaCoreLoadState;
        game.CurrentAreaEditorLoaded = areaEditorLoadState;
        game.CurrentAreaRacingLoaded = areaRaceLoadState;
        game.MenuSceneLoaded = targetMenuSceneLoaded;
        if (!lowMem && menuScene != nullptr)
        {
            menuScene->EnableMenuScene(targetMenuSceneEnabled);
        }
    }
    else if (!lowMem && menuScene != nullptr)
    {
        menuScene->EnableMenuScene(game.SceneState == ESceneState::Menu3d);
    }

    if (unloadAny)
    {
        // The engine frees unused assets in its sweep; there is no separate garbage collector to force.
        co_await resources->ReleaseResources();
    }
    if (displayLoadingBar)
    {
        state.LoadingState->Remove(loadingCategory);
    }
    if (!hadLoadingError)
    {
        game.SceneState = targetState;
    }
    co_return r;
}

engine::Task<void> SceneService::OnConfigChange()
{
    StateService& state = State();
    if (state.GameStateData->IsChangingScenes && mWaitingForRefresh)
    {
        co_return;
    }
    mWaitingForRefresh = true;
    FlagRelease releaseWaiting(mWaitingForRefresh);
    ResourceService* resources = ResourceService::Instance();
    const float deadline = (resources != nullptr ? resources->FocusedTime() : 0.0f) + SWITCH_WAIT_TIMEOUT;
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
    Log::Info("initiating scene refresh due to config change");
    (void)co_await SwitchScenes(state.GameStateData->SceneState, false, -1);
}

} // namespace korveld
