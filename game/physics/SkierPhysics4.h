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
    /// Height of the hip point (the model position) above the position a skier is placed at, metres.
    static constexpr float HIP_HEIGHT = 0.8f;

    // ---- Numbers of the tick (recorded runs depend on every one of them) ----

    /// Share of the balance acceleration and speed limits that steering uses.
    static constexpr float AGILITY = 0.6f;
    /// The steering limits in the air, as a share of those on the ground.
    static constexpr float AIRBORNE_STEERING_FACTOR = 0.2f;
    /// The steering change per tick is at most |steering difference| x acceleration x this.
    static constexpr float STEERING_APPROACH_FACTOR = 10.0f;
    /// Air time from which the forward input is pulled out of the tuck, and at which it is held at neutral, s.
    static constexpr float AIRBORNE_TUCK_START = 0.5f;
    static constexpr float AIRBORNE_TUCK_END = 2.0f;
    /// The start push: acceleration along the direction per unit of start factor, m/s^2.
    static constexpr float START_PUSH_FACTOR = 4.0f;
    /// Poling happens below this speed, m/s (and the push fades out as it is reached), with the forward pose
    /// above POLE_PUSH_MIN_FORWARD.
    static constexpr float POLE_PUSH_SPEED = 5.0f;
    static constexpr float POLE_PUSH_MIN_FORWARD = 0.1f;
    /// Edge grip: the pose factor from a neutral forward input to a full one (|input| = 1), the factor on the
    /// grip term, and the cap in multiples of the skier's weight.
    static constexpr float EDGE_GRIP_NEUTRAL_POSE = 3.0f;
    static constexpr float EDGE_GRIP_FULL_POSE = 2.0f;
    static constexpr float EDGE_GRIP_FACTOR = 1.3f;
    static constexpr float EDGE_FORCE_CAP_WEIGHTS = 3.0f;
    /// Sideways force the skis must hold per (m/s)^2 of sideways speed standing upright (twice that in a tuck), N.
    static constexpr float LATERAL_DEMAND_FACTOR = 500.0f;
    /// The press into the snow while the jump key is held, at its strongest, m/s^2; the press follows
    /// sin(2 x hold time) with its phase stopped at JUMP_PRESS_PHASE_LIMIT radians.
    static constexpr float JUMP_PRESS_ACCELERATION = 5.0f;
    static constexpr float JUMP_PRESS_PHASE_LIMIT = 3.1415f;
    /// Extra edge grip while the jump key is held: rise per second of hold, fade per second after a delay, and
    /// its most (as a share of the grip).
    static constexpr float JUMP_GRIP_RISE_RATE = 5.0f;
    static constexpr float JUMP_GRIP_FADE_RATE = 0.7f;
    static constexpr float JUMP_GRIP_FADE_DELAY = 0.6f;
    static constexpr float JUMP_GRIP_MAX = 0.5f;
    /// Smoothing of the push pose per tick.
    static constexpr float PUSH_POSE_SMOOTHING = 0.1f;
    /// Flights are counted once they are longer than this, metres.
    static constexpr float MIN_JUMP_DISTANCE = 0.1f;
    /// The body leans with SLOW_LEAN_SHARE of the steering at LEAN_FADE_START_SPEED and below, with all of it from
    /// LEAN_FADE_END_SPEED on, m/s.
    static constexpr float SLOW_LEAN_SHARE = 0.3f;
    static constexpr float LEAN_FADE_START_SPEED = 2.0f;
    static constexpr float LEAN_FADE_END_SPEED = 15.0f;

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
    /// Keyframes of this run that changed the re-simulated state (0 for a ghost that follows its run bit for bit).
    std::uint32_t CorrectedKeyframes() const { return mCorrectedKeyframes; }
    bool GhostVisible() const override;
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    void ApplyForce(const engine::Vector3& v) override;

    // ---- Operations used by the tick (with the racer's ski shares) ----

    float TurnFactor(float gp) const;
    float EdgeFrictionCoefficient(float gp) const;
    virtual float GlideFactor(float gp) const;
    float SnowRemovalResistance(float gp) const;
    /// Turn rate for pose parameter p (0 standing .. 1 tuck), degrees per second.
    float MaxRotation(float p) const;
    /// The downhill direction within the surface of normal `n`.
    static engine::Vector3 SlopeFromNormal(const engine::Vector3& n);
    /// Pole-push factor of frame `now` in the cycle anchored at `start` (0 while not pushing).
    float GetPushFactor(std::uint32_t start, std::uint32_t now) const;
    /// Share of the balance limits that steering uses (AGILITY here).
    virtual float AgilityFactor() const { return AGILITY; }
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

    // ---- Where the other implementations built on this tick differ (the defaults are this version's) ----

    /// The steering limits of this tick: rate-of-change step and rate limit, per tick.
    struct SteeringLimits
    {
        float Accel = 0.0f;
        float Speed = 0.0f;
    };
    /// Whether the tick runs at all (this version: only in a race whose racers are loaded, not paused but in
    /// Prewarm, not posed, not crashed, with every sibling).
    virtual bool CanTick() const;
    /// The frame the tick reads its input for (this version: the race's).
    virtual std::uint32_t TickFrame() const;
    /// The balancer sibling the physics drives.
    virtual SkierBalancer3* FindBalancer() const;
    /// Runs with every reset of the simulation (Init, SetTo, SetToFlag).
    virtual void OnResetSimulation() {}
    /// Called once the input is read and the test values applied, before the airborne limit and the run-out.
    virtual void OnInputRead() {}
    /// Called after the jump-key timer with this tick's steering limits.
    virtual void OnSteeringLimits(const SteeringLimits& /*limits*/) {}
    /// The edge force limit, newtons, for edge coefficient `ec`, forward input `y`, mass `m`, gravity `gy` and the
    /// jump key's extra grip.
    virtual float EdgeLimit(float ec, float y, float m, float gy, float jumpGrip) const;
    /// The balancer's steering lean and lean inputs of this tick.
    virtual float BalancerDirectionPose() const;
    virtual float BalancerLean() const;
    /// SetTo at the course's start pose (the origin without a course).
    void PlaceAtStart();
    /// PlaceAtStart, then the visuals back to their starting position; the phase stays as it is.
    void PlaceAtStartKeepingPhase();
    /// Paused outside Prewarm, posed while running, or crashed: no tick in any version.
    bool HeldByPhase() const;
    /// Every sibling the tick reads is there.
    bool HasSiblings() const;
    /// The frame of the race when bound to one, else the unbound component's own test frame.
    std::uint32_t RaceOrTestFrame() const;

    ISkierRaceContext* RaceContext() const { return mGamePlay; }
    float CurrentBalance() const { return mCurrentBalance; }

private:
    /// This tick's input: steering X and forward pose Y (-1..1), the jump key, and the run-out's target.
    struct TickInput
    {
        float X = 0.0f;
        float Y = 0.0f;
        bool Jump = false;
        /// Filled by the run-out, not read by the tick.
        float FinishSpeed = 1.0f;
        engine::Vector3 FinishTarget;
    };
    /// Values taken at the start of the tick, before anything moves.
    struct TickStart
    {
        engine::Vector3 Position;
        /// Direction at the start of the tick; every force along the direction uses it.
        engine::Vector3 D;
        engine::Vector3 VelocityDir;
        /// Ground normal, the side vector N x D, and the horizontal right of D.
        engine::Vector3 N;
        engine::Vector3 L;
        engine::Vector3 R;
        float VelocityMagnitude = 0.0f;
        float Mass = 0.0f;
        /// Velocity along D, m/s (signed).
        float SpeedAlong = 0.0f;
        /// The jump key's press into the snow (0..1) and its extra edge grip.
        float JumpPress = 0.0f;
        float JumpGrip = 0.0f;
    };

    /// Input from the stream (or the test values), the airborne tuck limit and the run-out's steering.
    TickInput ReadInput(std::uint32_t f, float dt);
    /// The forward pose and the steering follow their inputs with limited changes per tick.
    void UpdateForwardPose(float y);
    SteeringLimits UpdateSteering(float x);
    /// Start-of-tick values; sets Speed and the last-tick velocity.
    TickStart BeginTick();
    /// Forces on the force sum `force`, in this order (recorded runs depend on it).
    void AddStartPush(std::uint32_t f, const TickStart& start, engine::Vector3& force);
    /// On the ground: poling, turn, slope, edge grip, snow removal, glide and the jump key's press.
    void AddGroundForces(std::uint32_t f, float dt, float gy, float q, const TickInput& input, const TickStart& start,
                         engine::Vector3& force);
    void UpdatePoleCycle(std::uint32_t f);
    void UpdateFlightDistance(const engine::Vector3& position);
    void AddAirDrag(float q, const TickStart& start, engine::Vector3& force);
    /// Hands the tick's poses to the balancer and lets it move the skier.
    void DriveBalancer(const TickStart& start);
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
    std::uint32_t mCorrectedKeyframes = 0;
};

} // namespace korveld
