#include "apps/game/AreaBrowserStandIn.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "game/core/MenuManager.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"

namespace korveld
{

void AreaBrowserStandIn::Start()
{
    StartTask(OpenAreaBrowser());
}

engine::Task<void> AreaBrowserStandIn::OpenAreaBrowser()
{
    // The switch tells the 3D menu scene to hide only when its manager has registered, which it does once the
    // menu manager is initialised; so wait for both (a menu without 3D scene registers nothing).
    co_await engine::WaitUntil(
        []
        {
            MenuManager* menu = MenuManager::Find();
            if (menu == nullptr || !menu->IsInitialized())
            {
                return false;
            }
            return menu->MenuSceneManager != nullptr || !StateService::Get().GameStateData->MenuSceneLoaded;
        });
    // The area owns the screen: the start page and its popups step aside.
    if (MenuManager* menu = MenuManager::Find())
    {
        menu->ClosePopups();
        if (MenuPage* page = menu->GetActivePage())
        {
            page->SetVisible(false);
        }
    }
    SceneService* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes == nullptr)
    {
        engine::Log::Error("cannot open the ski area: no scene service");
        mDone = true;
        co_return;
    }
    const int area = StateService::Get().ConfigState.SelectedArea;
    ResourceService::LoadingResult result = co_await scenes->SwitchScenes(ESceneState::Tracks, true, area);
    if (!result.Success())
    {
        engine::Log::Error("cannot open ski area " + std::to_string(area) + ": " + result.ErrorString());
    }
    mDone = true;
}

} // namespace korveld
