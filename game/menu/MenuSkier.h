#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/core/IMenuSkier.h"

#include <array>
#include <functional>
#include <string>

namespace korveld
{
class MenuSceneManager;
class SkierAppearence;
class SkierSetup;
} // namespace korveld

namespace korveld::menu
{

/// The player's skier standing in the 3D menu scene, which the main-screen and player-screen controllers dress.
/// Its model is built when it wakes, under this object (the rigged models are made by code, not stored in scene
/// files) with its skis on this object's position, and stands upright at rest rather than in the race's start
/// crouch; it is the scene manager's skier from its start until it is destroyed.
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
    void Update() override;
    void OnDestroy() override;

private:
    /// Where one model's feet stand, in its character root's frame.
    struct Stance
    {
        SkierSetup* Model = nullptr;
        engine::Vector3 LeftFoot;
        engine::Vector3 RightFoot;
        /// Height of the skis under the feet (negative), metres.
        float SkiUnderFoot = 0.0f;

        /// The feet of `model` as it was built; no model when it has no rig.
        static Stance Of(SkierSetup* model);
    };

    /// Raises or lowers the models so that their skis stand on this object's position.
    void PutSkisOnSnow();

    SkierAppearence* mAppearence = nullptr;
    /// The male and the female model.
    std::array<Stance, 2> mStances{};
};

/// Registers MenuSkier with the scene loader (its model is code; only its manager is scene data).
void RegisterMenuSkier();

} // namespace korveld::menu
