#pragma once

#include "engine/scene/Component.h"
#include "game/core/IMenuSkier.h"

#include <functional>
#include <string>

namespace korveld
{
class MenuSceneManager;
class SkierAppearence;
} // namespace korveld

namespace korveld::menu
{

/// The player's skier standing in the 3D menu scene, which the main-screen and player-screen controllers dress.
/// Its model is built when it wakes, under this object (the rigged models are made by code, not stored in scene
/// files); it is the scene manager's skier from its start until it is destroyed.
class MenuSkier final : public engine::Component, public IMenuSkier
{
public:
    /// Builds a skier model (both set-ups and their appearance) under `parent` and answers its appearance.
    using ModelBuilder = std::function<SkierAppearence*(engine::GameObject& parent)>;
    /// The builder of every menu skier that wakes from now on; empty (the default) builds nothing, and such a
    /// skier shows nothing and ignores the dressing calls. Set once by the application at start-up.
    static void SetModelBuilder(ModelBuilder builder);

    KV_COMPONENT_CLONE(MenuSkier)
    std::string TypeName() const override { return "MenuSkier"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// The manager of the scene (set in the scene); the skier registers with it.
    MenuSceneManager* Manager = nullptr;

    void SetOutfit(PlayerOutfitInstance& outfit) override;
    void UpdateColors(const TrackPlayerSettings& settings) override;
    void ReleaseOutfit() override;
    void SetActiveSticksAndSki(ESetup setup, bool active) override;
    void SetVisible(bool visible) override;

    /// The built model's appearance, or null when none was built.
    SkierAppearence* Appearence() const { return mAppearence; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    SkierAppearence* mAppearence = nullptr;
};

/// Registers MenuSkier with the scene loader (its model is code; only its manager is scene data).
void RegisterMenuSkier();

} // namespace korveld::menu
