#pragma once

#include "engine/anim/Animator.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/model/ModelEnums.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace korveld::engine
{
class GameObject;
class Material;
class Renderer;
class Sprite;
class Transform;
} // namespace korveld::engine

namespace korveld
{

class PlayerOutfitInstance;
class TrackPlayerSettings;

/// Where the dress logo finds a country's flag (the country list). Null answers: no flag.
class ICountryFlags
{
public:
    virtual ~ICountryFlags() = default;
    /// The flag of an ISO 3166-1 alpha-2 code, or nullptr when there is none.
    virtual engine::Sprite* FlagFor(const std::string& countryCode) = 0;
};

/// One rigged skier model (male or female): its eleven part renderers, animator, ski and pole objects, the
/// character root that the visuals place every frame, and the feet that the animator's foot inverse kinematics
/// follows. Colour, overlay and alpha are written into each renderer's own material copy, never into the shared
/// item material, so two skiers in the same item differ in colour and transparency.
class SkierSetup final : public engine::Component, public engine::IAnimatorIKListener
{
public:
    /// Logged when the materials are forgotten.
    static constexpr const char* RELEASE_LOG = "releasing skier materials (SkierSetup)";
    /// Size of the dress overlay texture, pixels.
    static constexpr int OVERLAY_SIZE = 128;

    SkierSetup() = default;
    SkierSetup(const SkierSetup& other);
    KV_COMPONENT_CLONE(SkierSetup)
    std::string TypeName() const override { return "SkierSetup"; }
    void RemapReferences(const engine::CloneContext& context) override;

    // ---- Template data ----
    engine::GameObject* Root = nullptr;
    engine::Renderer* LeftBoot = nullptr;
    engine::Renderer* RightBoot = nullptr;
    engine::Renderer* LeftSki = nullptr;
    engine::Renderer* RightSki = nullptr;
    engine::Renderer* LeftStick = nullptr;
    engine::Renderer* RightStick = nullptr;
    engine::Renderer* LeftGlove = nullptr;
    engine::Renderer* RightGlove = nullptr;
    engine::Renderer* Helmet = nullptr;
    engine::Renderer* Body = nullptr;
    engine::Renderer* Goggles = nullptr;
    engine::Animator* Animator = nullptr;
    engine::GameObject* SkiLeft = nullptr;
    engine::GameObject* SkiRight = nullptr;
    engine::GameObject* StickLeft = nullptr;
    engine::GameObject* StickRight = nullptr;
    /// Placed every frame by the visuals.
    engine::Transform* CharacterRoot = nullptr;
    /// The head bone: its position is the eye position.
    engine::Transform* HeadTransform = nullptr;
    /// Templates of the off-screen renderer and the dress logo (outside the model; not owned).
    const engine::GameObject* TextureRendererPrefab = nullptr;
    const engine::GameObject* DressLogoPrefab = nullptr;
    /// The country list (not owned; nullptr: no flags).
    ICountryFlags* CountryFlags = nullptr;

    // ---- Outfit ----
    /// All seven parts of a loaded outfit with its secondary colour, the dress with its overlay; alpha becomes 1.
    void SetFromPlayerOutfitInstance(const PlayerOutfitInstance& poi);
    /// The dress with the overlay showing start number, name and flag.
    void SetDress(engine::Material* material, const engine::Color& secondary, std::int32_t startNr,
                  const std::string& playerName, const std::string& countryCode);
    void SetDress(engine::Material* material, const engine::Color& secondary);
    void SetHelmet(engine::Material* material, const engine::Color& secondary);
    void SetGoggles(engine::Material* material, const engine::Color& secondary);
    void SetGloves(engine::Material* material, const engine::Color& secondary);
    void SetBoots(engine::Material* material, const engine::Color& secondary);
    void SetSki(engine::Material* material, const engine::Color& secondary);
    void SetSticks(engine::Material* material, const engine::Color& secondary);
    /// One part by item type; types that are no outfit part are ignored.
    void SetPart(EPlayerItemType itemType, engine::Material* material, const engine::Color& secondary);
    /// Recolours every part that has a material with the settings' secondary colour.
    void UpdateColors(const TrackPlayerSettings& settings);
    /// Transparency 0..1: nothing is drawn at 0; an unchanged value writes nothing.
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    void SetVisible(bool visible);
    /// Forgets every part's material.
    void ReleaseMaterials();
    void SetActive(bool active);
    bool GetAnimate() const;
    void SetAnimate(bool animate);
    /// Every rigid body of the model kinematic (true) or simulated (false).
    void SetKinematic(bool enabled);
    void SetActiveSticksAndSki(bool active);
    /// Foot inverse-kinematics targets, world space.
    void SetFootData(const engine::Vector3& leftPos, const engine::Vector3& rightPos, const engine::Quaternion& leftRot,
                     const engine::Quaternion& rightRot);
    const engine::Vector3& LeftFootPosition() const { return mLeftFootPosition; }
    const engine::Vector3& RightFootPosition() const { return mRightFootPosition; }
    const engine::Quaternion& LeftFootRotation() const { return mLeftFootRotation; }
    const engine::Quaternion& RightFootRotation() const { return mRightFootRotation; }

    /// The eleven part renderers in their fixed order (skis, boots, sticks, gloves, helmet, body, goggles).
    std::array<engine::Renderer*, 11> Parts() const;

    // IAnimatorIKListener: both feet follow the stored targets fully.
    void OnAnimatorIK(engine::Animator& animator, int layerIndex) override;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    /// Joins the animator's inverse-kinematics pass (once the animator is known).
    void Listen();
    /// Gives the renderer the shared material and, when there is one, the colour in its own copy.
    static void ApplyPart(engine::Renderer* renderer, engine::Material* material, const engine::Color& secondary);
    /// Renders the dress logo and lays it over the dress (when the dress material has an overlay slot).
    void ApplyOverlay(std::int32_t startNr, const std::string& playerName, const std::string& countryCode);

    engine::Handle<engine::Animator> mListening;
    float mAlpha = 0.0f;
    engine::Vector3 mLeftFootPosition;
    engine::Vector3 mRightFootPosition;
    engine::Quaternion mLeftFootRotation = engine::Quaternion::Identity();
    engine::Quaternion mRightFootRotation = engine::Quaternion::Identity();
};

} // namespace korveld
