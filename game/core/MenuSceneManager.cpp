#include "game/core/MenuSceneManager.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/core/MenuManager.h"

namespace korveld
{

void MenuSceneManager::EnableMenuScene(bool enable)
{
    if (SceneRoot != nullptr)
    {
        SceneRoot->SetActive(enable);
    }
    if (CameraObject != nullptr)
    {
        CameraObject->SetActive(enable);
    }
}

void MenuSceneManager::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SceneRoot);
    context.Remap(CameraObject);
}

void MenuSceneManager::Update()
{
    if (mRegistered)
    {
        return;
    }
    MenuManager* menu = MenuManager::Find();
    if (menu != nullptr && menu->IsInitialized())
    {
        menu->MenuSceneManager = this;
        mRegistered = true;
    }
}

} // namespace korveld
