#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

class IMenuSkier;
class MenuManager;

/// Manager of the 3D scene behind the menus. Each frame until it has registered, it looks for an initialised
/// MenuManager and registers itself with it.
class MenuSceneManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(MenuSceneManager)
    std::string TypeName() const override { return "MenuSceneManager"; }

    /// Switches the 3D menu scene's root object and its camera object on or off; nothing else.
    void EnableMenuScene(bool enable);

    /// The scene's root object and camera object (scene references; may be null).
    engine::GameObject* SceneRoot = nullptr;
    engine::GameObject* CameraObject = nullptr;
    /// The scene's skier model, set by that model when it starts (not stored in scene files; not owned); null
    /// while the scene has none.
    IMenuSkier* Skier = nullptr;

    bool IsRegistered() const { return mRegistered; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    bool mRegistered = false;
};

} // namespace korveld
