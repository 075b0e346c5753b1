#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventHandlers.h"
#include "game/core/MenuSceneManager.h"

#include <functional>
#include <memory>
#include <vector>

namespace korveld
{
namespace engine
{
class Material;
}

/// A clickable object of the 3D menu scene: while enabled it flashes now and then, glows while the pointer is over
/// it and reports a click with the page it stands for. Its colour goes to "_EmissionColor" of every material of
/// the renderers on it and below it.
class WorldTrigger : public engine::Component,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IPointerDownHandler
{
public:
    KV_COMPONENT_CLONE(WorldTrigger)
    std::string TypeName() const override { return "WorldTrigger"; }

    engine::Color HighlightColor = engine::Color(0.3f, 0.3f, 0.3f, 1.0f);
    engine::Color FlashColor = engine::Color(0.6f, 0.6f, 0.6f, 1.0f);
    /// Seconds between flashes and of one flash (game time).
    float TimeBetweenFlashes = 3.0f;
    float FlashDuration = 0.2f;

    void Setup(MenuSceneManager::EPage triggerPage, std::function<void(MenuSceneManager::EPage)> clickCallback);
    void SetEnabled(bool enabled);
    bool IsTriggerEnabled() const { return mEnabled; }
    bool IsFocused() const { return mFocused; }
    const engine::Color& CurrentColor() const { return mCurrentColor; }
    const engine::Color& TargetColor() const { return mTargetColor; }

    void OnPointerEnter(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;
    void OnPointerDown(engine::PointerEventData& data) override;

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<std::shared_ptr<engine::Material>> mMaterials;
    bool mFocused = false;
    engine::Color mTargetColor = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    engine::Color mCurrentColor = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    float mTimer = 0.0f;
    bool mFlash = false;
    std::function<void(MenuSceneManager::EPage)> mClickCallback;
    MenuSceneManager::EPage mTriggerPage = MenuSceneManager::EPage::None;
    bool mEnabled = false;
};

} // namespace korveld
