#pragma once

// A scripted stand-in for the live skier physics, with its balancer, legs, visuals and appearance, for tests and
// benchmarks of the race code. The skier moves in a straight line (or along a scripted path); steering input read
// from its stream turns into sideways speed, and keyframes are written and applied as the live model does, so a
// recorded run re-simulates exactly.

#include "engine/math/Vector3.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/ISkierAppearence.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korveld::test
{

/// A leg whose foot target the balancer sets.
class ScriptedLeg : public LegBalancer
{
public:
    using LegBalancer::LegBalancer;
    void SetFootTarget(const engine::Vector3& target) { mFootTarget = target; }
};

class ScriptedSkierPhysics;

/// Balancer: keeps the feet a fixed distance left and right of the body.
class ScriptedBalancer : public engine::Component, public ISkierBalancer
{
public:
    KV_COMPONENT_CLONE(ScriptedBalancer)

    ScriptedBalancer() = default;
    /// A copy gets legs of its own.
    ScriptedBalancer(const ScriptedBalancer& other) : engine::Component(other), FootOffset(other.FootOffset) {}

    /// Sideways distance of each foot from the body, metres.
    float FootOffset = 0.15f;
    ScriptedSkierPhysics* Physics = nullptr;
    engine::Vector3 Position;

    void Place(const engine::Vector3& position);

    void RenderUpdate(bool) override {}
    SkierConstants* GetSkierConstants() override { return nullptr; }
    SkierPhysicsBase* GetPhysics() override;
    float GetLegMaxLength() override { return 1.0f; }
    float GetGroundProperty() override { return 0.0f; }
    bool HasGroundContact() override { return true; }
    LegBalancer* LeftLeg() override { return &mLeft; }
    LegBalancer* RightLeg() override { return &mRight; }
    bool IsPaused() override { return false; }
    engine::Vector3 GetInterpolatedPosition() override { return Position; }
    engine::Quaternion GetInterpolatedRotation() override { return engine::Quaternion::Identity(); }
    engine::Vector3 GetPosition() override { return Position; }
    engine::Quaternion GetRotation() override { return engine::Quaternion::Identity(); }
    engine::Vector3 GetFocusPoint() override { return Position; }
    float ForwardPose() override { return 0.0f; }
    float DirectionPose() override { return 0.0f; }
    float InterpolatedForwardPose() override { return 0.0f; }
    float InterpolatedDirectionPose() override { return 0.0f; }

private:
    ScriptedLeg mLeft{"Left", this, nullptr};
    ScriptedLeg mRight{"Right", this, nullptr};
};

/// Visuals that count what they were told.
class ScriptedVisuals : public engine::Component, public ISkierVisuals
{
public:
    KV_COMPONENT_CLONE(ScriptedVisuals)

    int InitCalls = 0;
    int RefreshCalls = 0;
    int TriggerStartCalls = 0;
    int CrashCalls = 0;
    int CleanupCalls = 0;

    void Init() override { ++InitCalls; }
    void SetKinematic(bool) override {}
    void RefreshVisuals() override { ++RefreshCalls; }
    void Crash(const engine::Vector3&) override { ++CrashCalls; }
    void ResetAfterCrash() override {}
    void TriggerStart() override { ++TriggerStartCalls; }
    void TriggerWin() override {}
    void TriggerLoose() override {}
    void SetPushing(bool) override {}
    void ResetToStartingPosition() override {}
    void Cleanup() override { ++CleanupCalls; }
    float GetBodyLeanFactor() override { return 0.0f; }
    engine::Vector3 GetEyePosition() override { return {}; }
    void SetDebugMarker(const engine::Vector3&, const engine::Vector3&, const engine::Vector3&, const engine::Vector3&,
                        const engine::Color&, const engine::Color&) override
    {
    }
};

/// Appearance that remembers its alpha and the outfit it was last dressed in.
class ScriptedAppearance : public engine::Component, public ISkierAppearence
{
public:
    KV_COMPONENT_CLONE(ScriptedAppearance)

    float Alpha = -1.0f;
    int ReleaseCalls = 0;
    int OutfitCalls = 0;
    /// The instance of the last SetOutfit (not owned), and whether it was loaded then.
    const PlayerOutfitInstance* Outfit = nullptr;
    bool OutfitWasLoaded = false;

    void SetOutfit(const PlayerOutfitInstance& poi) override;
    void SetAlpha(float alpha) override { Alpha = alpha; }
    void ReleaseOutfit() override { ++ReleaseCalls; }
};

/// The scripted physics. Without a Path the skier moves by Velocity per second plus SteerSpeed x the stream's
/// steering sideways; with a Path its position after the tick of race frame f is Path(f).
class ScriptedSkierPhysics : public SkierPhysicsBase
{
public:
    KV_COMPONENT_CLONE(ScriptedSkierPhysics)

    // ---- Script ----

    engine::Vector3 StartPosition;
    engine::Vector3 Velocity{0.0f, 0.0f, 20.0f};
    float SteerSpeed = 5.0f;
    std::function<engine::Vector3(std::uint32_t frame)> Path;
    /// Where SetToFlag puts the skier for a gate index.
    std::function<engine::Vector3(std::int32_t flagIdx)> FlagPosition;
    /// Answered by GetJumpDistance.
    float JumpDistance = 0.0f;
    /// Crash when this race frame is ticked (never when negative).
    std::int64_t CrashAtFrame = -1;
    /// Added to the velocity the visuals read (GetVelocity), as a frame interpolation would; the tick's own
    /// velocity (GetPhysicsVelocity) stays as it is.
    engine::Vector3 RenderVelocityOffset;

    // ---- What happened ----

    int Ticks = 0;
    int InitCalls = 0;
    int SetToStartCalls = 0;
    int CleanupCalls = 0;
    std::int32_t LastFlagIdx = -1;
    engine::Vector3 LastFlagVelocity;
    bool Finished = false;
    std::shared_ptr<FinishController> FinishControllerHeld;
    /// Largest keyframe position correction applied in replay mode, metres.
    float MaxCorrection = 0.0f;

    // ---- SkierPhysicsBase ----

    std::int32_t GetCodeVersion() const override { return 5; }
    void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) override;
    void SetToStart() override;
    void SetToFlag(std::int32_t flagIdx, const engine::Vector3& velocity) override;
    void SetTo(const engine::Vector3& position, const engine::Vector3& direction) override;
    void SetSimulationPhase(ESimulationPhase phase) override { mPhase = phase; }
    ESimulationPhase GetSimulationPhase() const override { return mPhase; }
    bool IsPushing() const override { return false; }
    void PhysicsUpdate() override;
    void RenderUpdate(bool) override {}
    void Crash() override { mCrashing = true; }
    void ResetAfterCrash() override { mCrashing = false; }
    void SetFinished(std::shared_ptr<FinishController> finishController) override;
    float GetSpeedMps() const override { return mVelocity.Magnitude(); }
    float GetCurrentBalance() const override { return mSteering; }
    float GetCurrentForward() const override { return 0.0f; }
    bool IsCrashing() const override { return mCrashing; }
    engine::Vector3 GetPosition() const override { return mPosition; }
    engine::Vector3 GetCameraTargetPosition() const override { return mPosition; }
    engine::Vector3 GetEyePosition() const override { return mPosition; }
    engine::Vector3 GetVelocity() const override { return mVelocity + RenderVelocityOffset; }
    engine::Vector3 GetPhysicsVelocity() const override { return mVelocity; }
    engine::Vector3 GetAngularVelocity() const override { return {}; }
    engine::Vector3 GetForward() const override { return engine::Vector3::Forward(); }
    engine::Vector3 GetRight() const override { return engine::Vector3::Right(); }
    float GetJumpDistance() const override { return JumpDistance; }
    float GetDriftFactor() const override { return 0.0f; }
    float GetRelativeCorrectionForce() const override { return 0.0f; }
    engine::Vector3 ForwardVector() const override { return engine::Vector3::Forward(); }
    ISkierBalancer* GetSkierBalancer() const override { return mBalancer; }
    ISkierVisuals* GetSkierVisuals() const override { return mVisuals; }
    ISkierRacer* GetPlayerLogic() const override { return mRacer; }
    bool IsPaused() const override { return mRace != nullptr && mRace->Paused(); }
    void SetPlayerSettings(const TrackPlayerSettings&) override {}
    void SetTestingValues(float, float, float) override {}
    void OnCollision(const engine::Collision&) override {}
    void Cleanup() override;
    bool IsFocused() const override { return mRace != nullptr && mRace->FocusedPhysics() == this; }
    float GetPositionDrift() const override { return 0.0f; }
    bool GhostVisible() const override { return mRacer != nullptr && mRacer->IsVisible(); }
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    void ApplyForce(const engine::Vector3& v) override;

    ScriptedVisuals* Visuals() const { return mVisuals; }
    InputStream* Stream() const { return mStream; }

protected:
    bool HasRaceContext() const override { return mRace != nullptr; }

private:
    void Place(const engine::Vector3& position);
    std::uint32_t CurrentFrame() const { return mRace != nullptr ? mRace->Frame() : mTestFrame; }

    ISkierRaceContext* mRace = nullptr;
    ISkierRacer* mRacer = nullptr;
    InputStream* mStream = nullptr;
    ScriptedBalancer* mBalancer = nullptr;
    ScriptedVisuals* mVisuals = nullptr;
    ESimulationPhase mPhase = ESimulationPhase::Prewarm;
    engine::Vector3 mPosition;
    engine::Vector3 mVelocity;
    float mSteering = 0.0f;
    bool mCrashing = false;
    bool mReplay = false;
};

/// A skier template: an object (in a scene that is not loaded) with the scripted physics, balancer, visuals and
/// appearance. Answers the physics component.
ScriptedSkierPhysics* MakeSkierTemplate(engine::GameObject& object, std::int32_t physicsVersion);

} // namespace korveld::test
