#pragma once

#include "engine/math/Vector3.h"
#include "game/model/SkiSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierWorld.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korveld
{

class GroundConstantsBase;
class ISkierParticles;
class SkiParametersBase;
class SkierBalancer3;
class SkierConstants;

/// The live skier simulation (code version 5). It turns the racer's input (steering, forward pose, jump key) into a
/// travel direction and a velocity; its balancer (SkierBalancer3) integrates the position, adds gravity and the leg
/// springs in the vertical and finds the ground. A fixed-step model of its own, not the rigid-body solver.
///
/// The same code drives the live racer and every ghost: a ghost is re-simulated from its recorded stream, and the
/// keyframes recorded every 100 ticks pull it back onto the recorded path. Every formula therefore decides where
/// recorded runs go when they are replayed: the float operations keep their order.
///
/// Siblings on the skier object: SkierConstants, SkierBalancer3, a GroundConstantsBase and a SkiParametersBase
/// (set on the template or found beside it), optionally an ISkierParticles and an ISkierVisuals.
class SkierPhysics4 : public SkierPhysicsBase
{
public:
    KV_COMPONENT_CLONE(SkierPhysics4)
    std::string TypeName() const override { return "SkierPhysics4"; }

    /// Ticks of the start push.
    static constexpr std::int32_t STARTPHASE_FRAME_DURATION = 150;
    /// One pole-push cycle, seconds.
    static constexpr float PUSH_LOOP_LENGTH = 1.583f;
    /// Push window within the cycle, seconds.
    static constexpr float PUSH_LOOP_FORCE_START = 0.35f;
    static constexpr float PUSH_LOOP_FORCE_END = 0.55f;
    /// Ramp of the push window, ticks.
    static constexpr std::int32_t PUSH_RAMP_FRAMES = 5;
    /// Backward speed along the direction that throws the skier, m/s.
    static constexpr float BACKWARD_CRASH_SPEED = -5.0f;
    /// Keyframe position error above which a replay divergence is logged, metres.
    static constexpr float REPLAY_ERROR_LOG_DISTANCE = 0.3f;

    SkierPhysics4() = default;
    SkierPhysics4(const SkierPhysics4& other);
    ~SkierPhysics4() override;

    // ---- Template fields ----

    /// Ground and ski tables (scene references; found beside the physics when unset).
    GroundConstantsBase* GroundConstants = nullptr;
    SkiParametersBase* SkiParameters = nullptr;
    /// Draws debug rays at contacts; no effect on the simulation.
    bool DoDebug = false;

    // ---- State read by tools and tests ----

    /// The racer's ski shares.
    SkiSettings PlayerSettings;
    /// Last tick's component of the surface's downhill direction along the travel direction, -1..1.
    float Downward = 0.0f;
    /// Last tick's slope angle, radians (at least MinSteepness).
    float Steepness = 0.0f;
    /// Edge force demand relative to the edge limit, signed.
    float RelativeCorrectionForce = 0.0f;
    /// Edge force demand beyond the edge limit, newtons.
    float UncorrectableDrift = 0.0f;
    /// Test mode values (SetTestingValues).
    float TestForwardPose = 0.0f;
    float TestTurnPose = 0.0f;
    bool TestMode = false;
    /// Velocity, m/s; the travel direction (the skis' heading); |Velocity . Direction| of the last tick.
    engine::Vector3 Velocity;
    engine::Vector3 AngularVelocity;
    engine::Vector3 Direction = engine::Vector3::Forward();
    float Speed = 0.0f;
    /// Last tick's glide coefficient.
    float GlideCoefficient = 0.0f;

    // ---- SkierPhysicsBase ----

    std::int32_t GetCodeVersion() const override { return 5; }
    void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) override;
    void SetToStart() override;
    void SetToFlag(std::int32_t flagIdx, const engine::Vector3& velocity) override;
    void SetTo(const engine::Vector3& position, const engine::Vector3& direction) override;
    void SetSimulationPhase(ESimulationPhase phase) override;
    ESimulationPhase GetSimulationPhase() const override { return mSimulationPhase; }
    bool IsPushing() const override { return mIsPushing; }
    void PhysicsUpdate() override;
    void RenderUpdate(bool interpolate) override;
    void Crash() override;
    void ResetAfterCrash() override;
    void SetFinished(std::shared_ptr<FinishController> finishController) override;
    float GetSpeedMps() const override { return engine::Vector3::Dot(Velocity, Direction); }
    float GetCurrentBalance() const override { return mCurrentBalance; }
    float GetCurrentForward() const override { return mCurrentForward; }
    bool IsCrashing() const override { return mIsCrashing; }
    engine::Vector3 GetPosition() const override;
    engine::Vector3 GetCameraTargetPosition() const override;
    engine::Vector3 GetEyePosition() const override;
    engine::Vector3 GetVelocity() const override { return mInterpolatedVelocity; }
    engine::Vector3 GetPhysicsVelocity() const override { return Velocity; }
    engine::Vector3 GetAngularVelocity() const override { return AngularVelocity; }
    engine::Vector3 GetForward() const override;
    engine::Vector3 GetRight() const override;
    float GetJumpDistance() const override { return mLastJumpDistance; }
    float GetDriftFactor() const override;
    float GetRelativeCorrectionForce() const override { return RelativeCorrectionForce; }
    engine::Vector3 ForwardVector() const override { return Direction; }
    ISkierBalancer* GetSkierBalancer() const override;
    ISkierVisuals* GetSkierVisuals() const override { return mSkierVisuals; }
    ISkierRacer* GetPlayerLogic() const override { return mPlayerLogic; }
    bool IsPaused() const override;
    void SetPlayerSettings(const TrackPlayerSettings& settings) override;
    void SetTestingValues(float groundProperty, float forwardPose, float turnPose) override;
    void OnCollision(const engine::Collision& collision) override;
    void Cleanup() override;
    bool IsFocused() const override;
    float GetPositionDrift() const override { return mAccumulatedPositionCorrection; }
    bool GhostVisible() const override;
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    void ApplyForce(const engine::Vector3& v) override;

    // ---- Operations used by the tick (with the racer's ski shares) ----

    float TurnFactor(float gp) const;
    float EdgeFrictionCoefficient(float gp) const;
    float GlideFactor(float gp) const;
    float SnowRemovalResistance(float gp) const;
    /// Turn rate for pose parameter p (0 standing .. 1 tuck), degrees per second.
    float MaxRotation(float p) const;
    /// The downhill direction within the surface of normal `n`.
    static engine::Vector3 SlopeFromNormal(const engine::Vector3& n);
    /// Pole-push factor of frame `now` in the cycle anchored at `start` (0 while not pushing).
    float GetPushFactor(std::uint32_t start, std::uint32_t now) const;
    /// 0.6 (the tick uses the number directly).
    float AgilityFactor() const { return 0.6f; }
    bool IsReplay() const { return mIsReplay; }
    bool IsFinished() const { return mIsFinished; }
    bool IsJumping() const { return mIsJumping; }
    float PushPose() const { return mPushPose; }
    std::uint32_t PushFrameDuration() const { return mPushFrameDuration; }
    SkierBalancer3* Balancer() const { return mSkierBalancer; }
    const SkierConstants* Constants() const { return mSkierConstants; }
    FinishController* GetFinishController() const { return mFinishController.get(); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool HasRaceContext() const override { return mGamePlay != nullptr; }

private:
    void ResetSimulation();
    void ApplyKeyframes(std::uint32_t frame);
    void CheckReplayErrors(const engine::Vector3& position, const engine::Vector3* velocity,
                           const engine::Vector3* direction) const;

    std::uint32_t mPushFrameDuration = 79;
    SkierConstants* mSkierConstants = nullptr;
    ISkierRaceContext* mGamePlay = nullptr;
    /// The race's world from Init on (SkierWorld::Unbound() before and without a race).
    const SkierWorld* mWorld = &SkierWorld::Unbound();
    ISkierRacer* mPlayerLogic = nullptr;
    SkierBalancer3* mSkierBalancer = nullptr;
    ISkierParticles* mSkierParticles = nullptr;
    ISkierVisuals* mSkierVisuals = nullptr;
    float mJumpSuppressionTimer = 0.0f;
    engine::Vector3 mLastPosBeforeJump;
    float mLastJumpDistance = 0.0f;
    std::uint32_t mLastFrameBeforeJump = 0;
    bool mIsCrashing = false;
    bool mIsJumping = false;
    bool mIsReplay = false;
    bool mIsFinished = false;
    InputStream* mInputStream = nullptr;
    float mCurrentForward = 0.0f;
    float mCurrentBalance = 0.0f;
    float mBalanceChange = 0.0f;
    float mFwdPoseChangeVelocity = 0.0f;
    engine::Vector3 mLastVelocity;
    engine::Vector3 mInterpolatedVelocity;
    bool mInitialized = false;
    ESimulationPhase mSimulationPhase = ESimulationPhase::Prewarm;
    bool mIsPushing = false;
    float mPushPose = 0.0f;
    std::uint32_t mFirstPushFrame = 0;
    std::uint32_t mLastPushFrame = 0;
    std::shared_ptr<FinishController> mFinishController;
    float mTestGroundProperty = 0.0f;
    float mAccumulatedPositionCorrection = 0.0f;
};

} // namespace korveld
