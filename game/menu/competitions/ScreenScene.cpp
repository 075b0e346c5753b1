#include "game/menu/competitions/ScreenScene.h"

#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"

namespace korveld::menu
{

engine::Task<ResourceService::LoadingResult> SwitchToMenu2d()
{
    // Without the scene and resource services (headless tools) there is nothing a switch could load or release.
    SceneService* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes == nullptr || ResourceService::Instance() == nullptr)
    {
        co_return ResourceService::LoadingResult();
    }
    co_return co_await scenes->SwitchScenes(ESceneState::Menu2d, true, -1);
}

} // namespace korveld::menu
