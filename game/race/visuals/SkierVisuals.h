#pragma once

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/physics/ISkierVisuals.h"

#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
}

namespace korveld
{

class SkierAppearence;
class SkierPhysicsBase;
class SkierSetup;

/// Optional track marks beside the visuals: started at Init, removed at Cleanup.
class ISkierTrackMarks
{
public:
    virtual ~ISkierTrackMarks() = default;
    virtual void Init() = 0;
    virtual void Release() = 0;
};

/// The visible skier following the simulation: every frame it puts the shown model where the balancer's
/// interpolated body is, feeds the animator the poses and the feet their targets; at a crash the body tumbles and
/// skis and poles are thrown. It only reads the simulation, so races re-simulate the same with or without it.
class SkierVisuals final : public engine::Component, public ISkierVisuals
{
public:
    SkierVisuals() = default;
    SkierVisuals(const SkierVisuals& other);
    KV_COMPONENT_CLONE(SkierVisuals)
    std::string TypeName() const override { return "SkierVisuals"; }
    void RemapReferences(const engine::CloneContext& context) override;

    // ---- Template data ----
    /// A single ski and a single pole, thrown at a crash (templates outside the skier; not owned).
    const engine::GameObject* SkiPrefab = nullptr;
    const engine::GameObject* StickPrefab = nullptr;
    /// The model's root from the balancer's body, in the body's frame, metres.
    engine::Vector3 RigOffset;
    /// Each foot's target from the leg's foot target, in the foot's frame, metres.
    engine::Vector3 RigFootCorrection;
    SkierPhysicsBase* SkierPhysics = nullptr;
    SkierAppearence* Appearence = nullptr;

    // ISkierVisuals
    void Init() override;
    void SetKinematic(bool enabled) override;
    void RefreshVisuals() override;
    void Crash(const engine::Vector3& velocity) override;
    void ResetAfterCrash() override;
    void TriggerStart() override;
    void TriggerWin() override;
    void TriggerLoose() override;
    void SetPushing(bool pushing) override;
    void ResetToStartingPosition() override;
    void Cleanup() override;
    float GetBodyLeanFactor() override;
    engine::Vector3 GetEyePosition() override;
    void SetDebugMarker(const engine::Vector3& position1, const engine::Vector3& position2,
                        const engine::Vector3& position3, const engine::Vector3& positionSpecial,
                        const engine::Color& color, const engine::Color& special) override;

    /// The frame's work (what Update does): root, poses and feet from the interpolated simulation.
    void FrameUpdate();

    const engine::Vector3& RootPosition() const { return mRootPosition; }
    const engine::Quaternion& RootRotation() const { return mRootRotation; }
    const engine::Vector2& Pose() const { return mPose; }
    /// Thrown skis and poles of the current crash (those still there).
    std::size_t SpawnedCount() const;

protected:
    void Update() override;

private:
    SkierSetup* Model() const;
    SkierPhysicsBase* Physics() const;
    void ResetTriggers(SkierSetup& model);
    void ThrowPart(const engine::GameObject* prefab, const engine::GameObject* from, const engine::Vector3& velocity);

    std::vector<engine::Handle<engine::GameObject>> mSpawnedObjects;
    engine::Vector3 mRootPosition;
    engine::Quaternion mRootRotation = engine::Quaternion::Identity();
    engine::Vector2 mPose;
    engine::Vector3 mDebugMarker1;
    engine::Vector3 mDebugMarker2;
    engine::Vector3 mDebugMarker3;
    engine::Vector3 mDebugMarkerSpc;
    engine::Color mDebugColor1;
    engine::Color mDebugColorSpc;
};

} // namespace korveld
