/*
 * Moves the 3D menu camera between configured locations and switches the clickable world triggers
 * to match. The current page is the location being left and the target page the one being
 * approached; while they differ a move is running, and Update advances it. SetPage jumps and makes
 * both equal, whereas TransitionToPage only sets up the move. Update also registers this object
 * with the menu manager once that has finished its bootstrap. Trigger clicks are handed to the
 * menu manager and do not move the camera here.
 */
#include "game/core/MenuSceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Screen.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigService.h"
#include "game/core/MenuManager.h"
#include "game/core/ServiceManager.h"
#include "game/core/WorldTrigger.h"

#include <algorithm>

namespace korveld
{

void MenuSceneManager::Start()
{
    // Has to be set before SetPage below, which places the camera through this pointer and skips
    // that step when it is null.
    mCamTransform = Camera3d != nullptr ? Camera3d->GetTransform() : nullptr;
    for (TriggerConfig& trigger : Triggers)
    {
        if (trigger.WorldTrigger != nullptr)
        {
            trigger.WorldTrigger->Setup(trigger.TargetPage, [this](EPage page) { TriggerCallback(page); });
        }
    }
    SetPage(InitialPage);
    mStarted = true;
}

void MenuSceneManager::OnDestroy()
{
    if (!mRegistered)
    {
        return;
    }
    MenuManager* menu = MenuManager::Find();
    // The identity check matters when another menu scene has registered in the meantime: its
    // registration must not be removed by this object's destruction.
    if (menu != nullptr && menu->IsInitialized() && menu->GetMenuSceneManager() == this)
    {
        menu->UnRegisterMenuSceneManager();
    }
}

const MenuSceneManager::CameraConfig* MenuSceneManager::FindConfig(EPage page) const
{
    // With duplicate entries the first one wins. The returned pointer refers into the list, so it
    // must not be kept across a change to it.
    for (const CameraConfig& config : CamLocations)
    {
        if (config.MenuPage == page)
        {
            return &config;
        }
    }
    return nullptr;
}

void MenuSceneManager::EnableTriggersOf(const CameraConfig& config)
{
    for (TriggerConfig& trigger : Triggers)
    {
        if (trigger.WorldTrigger != nullptr)
        {
            // Triggers that the location does not list are switched off, so none stay active from
            // the previous location.
            const bool on = std::find(config.EnabledTriggers.begin(), config.EnabledTriggers.end(),
                                      trigger.TargetPage) != config.EnabledTriggers.end();
            trigger.WorldTrigger->SetEnabled(on);
        }
    }
}

void MenuSceneManager::SetPage(EPage page)
{
    const CameraConfig* config = FindConfig(page);
    if (config == nullptr)
    {
        return;
    }
    // Making both pages equal also ends a move in progress, since Update only moves the camera
    // while they differ.
    mCurrentPage = page;
    mTargetPage = page;
    // A location without a camera target still becomes the current one and gets its triggers; the
    // camera just stays where it is.
    if (mCamTransform != nullptr && config->CameraTarget != nullptr)
    {
        mCamTransform->SetPosition(config->CameraTarget->GetPosition());
        mCamTransform->SetRotation(config->CameraTarget->GetRotation());
    }
    EnableTriggersOf(*config);
    mPositionTimer = 0.0f;
    mCurrentDuration = MOVE_DURATION;
}

void MenuSceneManager::TransitionToPage(EPage page)
{
    const CameraConfig* config = FindConfig(page);
    // A page without its own location uses the fallback page's. If that has none either, the
    // request is ignored.
    if (config == nullptr)
    {
        page = FallbackPage;
        config = FindConfig(page);
    }
    // Asking again for the page already being approached must not restart the timer in the middle
    // of the move.
    if (config == nullptr || page == mTargetPage)
    {
        return;
    }
    if (page != mCurrentPage)
    {
        mTargetPage = page;
        mPositionTimer = config->TransitionDuration;
        mCurrentDuration = config->TransitionDuration;
        // Triggers stay off during the move; Update enables those of the new location on arrival.
        for (TriggerConfig& trigger : Triggers)
        {
            if (trigger.WorldTrigger != nullptr)
            {
                trigger.WorldTrigger->SetEnabled(false);
            }
        }
    }
    // Asking for the location the camera is leaving changes nothing: it goes on to its target.
}

void MenuSceneManager::SetCameraQuality(bool enablePostProcessing)
{
    if (Camera3d == nullptr)
    {
        engine::Log::Error("Camera3d is null");
        return;
    }
    if (auto* layer = Camera3d->GetGameObject()->GetComponent<engine::PostProcessLayer>())
    {
        layer->SetEnabled(enablePostProcessing);
    }
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        config->SetAspect(*Camera3d);
    }
}

void MenuSceneManager::EnableMenuScene(bool enable)
{
    if (SceneRoot != nullptr)
    {
        SceneRoot->SetActive(enable);
    }
    engine::GameObject* cameraObject =
        CameraObject != nullptr ? CameraObject : (Camera3d != nullptr ? Camera3d->GetGameObject() : nullptr);
    // The camera step leaves this component's own object active, in case the camera sits on the
    // same object.
    if (cameraObject != nullptr && cameraObject != GetGameObject())
    {
        cameraObject->SetActive(enable);
    }
}

void MenuSceneManager::EmergencyReset()
{
    SetPage(InitialPage);
    EnableMenuScene(true);
}

void MenuSceneManager::TriggerCallback(EPage page)
{
    if (MenuManager* menu = MenuManager::Get())
    {
        menu->HandleWorldTriggerClick(page);
    }
}

void MenuSceneManager::ApplyAspect()
{
    const engine::Screen& screen = engine::Screen::Get();
    // Called every frame, but the aspect is touched only when the screen size differs from the
    // last one seen.
    if (screen.GetWidth() == mLastResolutionWidth && screen.GetHeight() == mLastResolutionHeight)
    {
        return;
    }
    mLastResolutionWidth = screen.GetWidth();
    mLastResolutionHeight = screen.GetHeight();
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>(); config != nullptr && Camera3d != nullptr)
    {
        config->SetAspect(*Camera3d);
    }
}

void MenuSceneManager::Update()
{
    if (!mRegistered)
    {
        MenuManager* menu = MenuManager::Find();
        if (menu != nullptr && menu->IsInitialized())
        {
            // Set before the call, so registration is attempted once only.
            mRegistered = true;
            menu->RegisterMenuSceneManager(this);
        }
    }
    if (mCurrentPage != mTargetPage)
    {
        // Unscaled time keeps the camera moving at the same speed when the game's time scale is
        // changed.
        mPositionTimer -= engine::Time::Current().UnscaledDeltaTime();
        const CameraConfig* target = FindConfig(mTargetPage);
        if (mPositionTimer <= 0.0f)
        {
            // From here both ends below are the same location, so the interpolation lands on the
            // target whatever the timer holds.
            mCurrentPage = mTargetPage;
            mPositionTimer = target != nullptr ? target->TransitionDuration : 0.0f;
            if (target != nullptr)
            {
                EnableTriggersOf(*target);
            }
        }
        // Both ends are read from the scene every frame (a location may move).
        const CameraConfig* current = FindConfig(mCurrentPage);
        if (mCamTransform != nullptr && current != nullptr && target != nullptr &&
            current->CameraTarget != nullptr && target->CameraTarget != nullptr)
        {
            // Avoids dividing by zero for a location with no transition time; such a move already
            // ends in the first Update after the request.
            const float duration = mCurrentDuration > 0.0f ? mCurrentDuration : 1.0f;
            // The timer counts down, so progress is one minus the remaining share. With a duration
            // of 2 and 1.5 left, the linear value is 0.25 and the eased one about 0.156; with 1
            // left both are 0.5.
            const float t = engine::Mathf::SmoothStep(0.0f, 1.0f, engine::Mathf::Clamp01(1.0f - mPositionTimer / duration));
            mCamTransform->SetPosition(
                engine::Vector3::Lerp(current->CameraTarget->GetPosition(), target->CameraTarget->GetPosition(), t));
            mCamTransform->SetRotation(
                engine::Quaternion::Lerp(current->CameraTarget->GetRotation(), target->CameraTarget->GetRotation(), t));
        }
    }
    ApplyAspect();
}

void MenuSceneManager::RemapReferences(const engine::CloneContext& context)
{
    // Each scene reference held here needs a Remap call, or a clone would go on pointing at the
    // original's objects. The cached camera transform is not listed because Start derives it from
    // Camera3d.
    context.Remap(Camera3d);
    context.Remap(SceneRoot);
    context.Remap(CameraObject);
    context.Remap(NewsTicker);
    context.Remap(FrameTimer);
    for (TriggerConfig& trigger : Triggers)
    {
        context.Remap(trigger.WorldTrigger);
    }
    for (CameraConfig& config : CamLocations)
    {
        context.Remap(config.CameraTarget);
    }
}

} // namespace korveld
