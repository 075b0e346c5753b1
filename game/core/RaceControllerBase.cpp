/*
 * Starts a quality refresh that waits for a running load to end and then calls the hooks of the
 * scenes present. Init supplies the state holder; without it the refresh falls back to the global
 * one.
 */
#include "game/core/RaceControllerBase.h"

#include "engine/scene/SceneManager.h"
#include "game/core/ResourceService.h"
#include "game/core/StateService.h"

namespace korveld
{

void RaceControllerBase::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

void RaceControllerBase::RefreshQualitySettings()
{
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes != nullptr && scenes->GetScheduler() != nullptr)
    {
        // Without a scene manager or scheduler the request is dropped, not kept for later.
        scenes->GetScheduler()->Start(RefreshQualitySettingsAsync());
    }
}

engine::Task<void> RaceControllerBase::RefreshQualitySettingsAsync()
{
    StateService& state = mState != nullptr ? *mState : StateService::Get();
    ResourceService* resources = ResourceService::Instance();
    // Focused time stands still in the background, so a paused game does not use up the ten
    // seconds.
    const float deadline = (resources != nullptr ? resources->FocusedTime() : 0.0f) + LOADING_WAIT_TIMEOUT;
    while (state.GameStateData->IsLoading)
    {
        co_await engine::NextFrame();
        // Looked up again after each frame, because the service may have gone during the wait.
        resources = ResourceService::Instance();
        if (resources == nullptr || resources->FocusedTime() > deadline)
        {
            co_return;
        }
    }
    if (state.GameStateData->CoreSceneSetup.Get() != nullptr)
    {
        RefreshCoreQuality();
    }
    if (state.GameStateData->RaceSceneSetup.Get() != nullptr)
    {
        RefreshRaceQuality();
    }
}

} // namespace korveld
