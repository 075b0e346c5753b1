#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/model/SkiSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierWorld.h"

#include <cstdint>
#include <vector>

namespace korveld
{

namespace engine
{
class Animator;
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

class GroundConstants;
class ISkierParticles;
class SkiParameters;
class SkierBalancer;

/// The older skier simulation of code version 2. Its tick has the live tick's skeleton with simpler forces; it moves
/// the skier through its balancer (SkierBalancer, two legs and an animation with foot inverse kinematics), which
/// keeps the object's engine rigid body kinematic and carries it along. Mass comes from the rigid body, the ground
/// and ski factors from the version-1 tables (GroundConstants, SkiParameters) beside it.
///
/// A race cannot use this version: it has no visuals, racer-logic accessor, eye position, balance and forward
/// readings, position blending or force application, and those log an error and answer a neutral value. The test
/// tools run it unbound on a tilted test slope with fixed pose and ground values (SetTestingValues), where it
/// ticks from its own fixed-step callback and counts its test frame.
class SkierPhysics2 : public SkierPhysicsBase
{
public:
    KV_COMPONENT_CLONE(SkierPhysics2)
    std::string TypeName() const override { return "SkierPhysics2"; }

    /// Ticks of the start push.
    static constexpr std::uint32_t START_PUSH_FRAMES = 150u;
    /// Backward speed along the facing that throws the skier, m/s.
    static constexpr float BACKWARD_CRASH_SPEED = -5.0f;
    /// Keyframe position error above which a replay divergence is logged, metres.
    static constexpr float REPLAY_ERROR_LOG_DISTANCE = 1.0f;
    /// The body is placed this far above the position it is set to, metres.
    static constexpr float PLACE_LIFT = 0.2f;
    /// Poling below this speed (m/s), with this acceleration per m/s short of it.
    static constexpr float PUSH_SPEED = 5.0f;
    static constexpr float PUSH_FACTOR = 2.0f;
    /// The start push per unit of the stream's start factor, m/s^2.
    static constexpr float START_PUSH_FACTOR = 2.0f;
    /// Sideways demand per (m/s)^2 of sideways speed and edge factor, and the edge capacity in multiples of the
    /// weight times the edge factor.
    static constexpr float LATERAL_DEMAND_FACTOR = 50.0f;
    static constexpr float EDGE_CAPACITY_WEIGHTS = 3.0f;
    /// A finished skier's glide cap, in multiples of the glide force.
    static constexpr float FINISH_GLIDE_CAP = 20.0f;
    /// The press into the snow while the jump key is held, m/s^2, following sin(2 x hold time) up to this phase.
    static constexpr float JUMP_PRESS_ACCELERATION = 5.0f;
    static constexpr float JUMP_PRESS_PHASE_LIMIT = 3.1415f;
    /// Air time (s) from which the forward input is pulled out of the tuck, fully at the second value.
    static constexpr float AIRBORNE_TUCK_START = 0.5f;
    static constexpr float AIRBORNE_TUCK_END = 2.0f;
    /// Steering beyond this ends the start phase early.
    static constexpr float START_CANCEL_STEERING = 0.2f;
    /// Flights are counted once longer than this, metres.
    static constexpr float MIN_JUMP_DISTANCE = 0.1f;

    SkierPhysics2() = default;
    SkierPhysics2(const SkierPhysics2& other);
    ~SkierPhysics2() override;

    // ---- Template values ----

    /// Turn rate per pose, degrees per second, and the speed (m/s) from which the full rate applies.
    float MaxRotationStandingPose = 0.0f;
    float MaxRotationNeutralPose = 0.0f;
    float MaxRotationHockePose = 0.0f;
    float FullRotationControlSpeed = 0.0f;
    float SkierDragCoefficient = 1.4f;
    /// Frontal area upright and tucked, m^2.
    float SkierAreaStandingPose = 0.54f;
    float SkierAreaHockePose = 0.39f;
    /// kg/m^3.
    float AirDensity = 1.15f;
    /// Forward-pose change per tick, and the steering's smoothing.
    float PoseInterpolationSpeed = 0.0f;
    /// Lower bound of the slope angle, radians.
    float MinSteepness = 0.0f;
    /// The attached skis and poles, hidden on a crash (may be null).
    engine::GameObject* SkiLeft = nullptr;
    engine::GameObject* SkiRight = nullptr;
    engine::GameObject* SkistickLeft = nullptr;
    engine::GameObject* SkistickRight = nullptr;
    /// Loose ski and pole objects spawned on a crash (templates, may be null).
    engine::GameObject* SkiTemplate = nullptr;
    engine::GameObject* SkistickTemplate = nullptr;
    /// The animation, switched off on a crash, and the ragdoll's root body, let loose then (may be null).
    engine::Animator* Animator = nullptr;
    engine::Rigidbody* RagdollRoot = nullptr;
    /// The character's root bone: the camera follows it while crashed (the object's own transform when unset).
    engine::Transform* RootBone = nullptr;
    /// The world an unbound skier (the test bench) ticks in: the physics scene its legs find the ground in, handed
    /// in by the bench (SkierWorld::Unbound() when null: no ground). A race's own world replaces it.
    const SkierWorld* BenchWorld = nullptr;

    // ---- State read by the test tools ----

    SkiSettings PlayerSettings;
    /// Last tick's component of the downhill direction along the facing (-1..1) and slope angle (radians).
    float Downward = 0.0f;
    float Steepness = 0.0f;
    float RelativeCorrectionForce = 0.0f;
    float UncorrectableDrift = 0.0f;
    engine::Vector3 Velocity;
    engine::Vector3 AngularVelocity;
    /// The heading the skis turn by.
    engine::Vector3 Direction = engine::Vector3::Forward();
    float Speed = 0.0f;
    float GlideCoefficient = 0.0f;

    // ---- SkierPhysicsBase ----

    std::int32_t GetCodeVersion() const override { return 2; }
    void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) override;
    void SetToStart() override;
    void SetToFlag(std::int32_t flagIdx, const engine::Vector3& velocity) override;
    void SetTo(const engine::Vector3& position, const engine::Vector3& direction) override;
    void SetSimulationPhase(ESimulationPhase phase) override;
    ESimulationPhase GetSimulationPhase() const override { return mSimulationPhase; }
    bool IsPushing() const override { return mIsPushing; }
    void PhysicsUpdate() override;
    void RenderUpdate(bool /*interpolate*/) override {}
    void Crash() override;
    void ResetAfterCrash() override;
    void SetFinished(std::shared_ptr<FinishController> finishController) override;
    /// Velocity along the object's facing, signed.
    float GetSpeedMps() const override;
    float GetCurrentBalance() const override;
    float GetCurrentForward() const override;
    bool IsCrashing() const override { return mIsCrashing; }
    engine::Vector3 GetPosition() const override;
    engine::Vector3 GetCameraTargetPosition() const override;
    engine::Vector3 GetEyePosition() const override;
    engine::Vector3 GetVelocity() const override { return mInterpolatedVelocity; }
    engine::Vector3 GetPhysicsVelocity() const override { return Velocity; }
    engine::Vector3 GetAngularVelocity() const override { return AngularVelocity; }
    engine::Vector3 GetForward() const override { return Direction; }
    /// (Direction.z, Direction.y, -Direction.x): the heading's vertical part stays.
    engine::Vector3 GetRight() const override;
    float GetJumpDistance() const override { return mLastJumpDistance; }
    float GetDriftFactor() const override { return RelativeCorrectionForce; }
    float GetRelativeCorrectionForce() const override { return RelativeCorrectionForce; }
    /// The object's facing.
    engine::Vector3 ForwardVector() const override;
    ISkierBalancer* GetSkierBalancer() const override;
    ISkierVisuals* GetSkierVisuals() const override;
    ISkierRacer* GetPlayerLogic() const override;
    bool IsPaused() const override;
    void SetPlayerSettings(const TrackPlayerSettings& settings) override;
    void SetTestingValues(float groundProperty, float forwardPose, float turnPose) override;
    void OnCollision(const engine::Collision& collision) override;
    /// Destroys the loose skis and poles of a crash.
    void Cleanup() override;
    bool IsFocused() const override;
    float GetPositionDrift() const override { return mAccumulatedPositionCorrection; }
    bool GhostVisible() const override { return true; }
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    void ApplyForce(const engine::Vector3& v) override;

    // ---- Lookups of the version-1 tables with the racer's ski shares ----

    float TurnFactor(float g) const;
    float EdgeFactor(float g) const;
    float SnowRemovalFactor(float g) const;
    float GlideFactor(float g) const;
    /// Turn rate for pose factor w (0 standing .. 1 tuck), degrees per second.
    float MaxRotation(float w) const;

    bool IsReplay() const { return mIsReplay; }
    bool IsFinished() const { return mIsFinished; }
    bool IsJumping() const { return mIsJumping; }
    bool IsTestMode() const { return mTestMode; }
    /// Keyframes that changed the re-simulated state (0 for a run that re-simulates bit for bit).
    std::uint32_t CorrectedKeyframes() const { return mCorrectedKeyframes; }
    /// The loose skis and poles of the current crash.
    std::size_t SpawnedObjectCount() const { return mSpawnedObjects.size(); }
    SkierBalancer* Balancer() const { return mSkierBalancer; }
    const SkierWorld& World() const { return *mWorld; }

    void Start() override;
    /// The interpolated velocity for the visuals, then the last-tick velocity takes the current one.
    void Update() override;
    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool HasRaceContext() const override { return mGamePlay != nullptr; }

private:
    void Bind();
    void ApplyKeyframes(std::uint32_t frame);
    float Mass() const;
    /// Logs that `operation` is not part of this version.
    void NotImplemented(const char* operation) const;

    ISkierRaceContext* mGamePlay = nullptr;
    const SkierWorld* mWorld = &SkierWorld::Unbound();
    engine::Rigidbody* mRigidBody = nullptr;
    SkierBalancer* mSkierBalancer = nullptr;
    const GroundConstants* mGroundConstants = nullptr;
    const SkiParameters* mSkiParameters = nullptr;
    ISkierParticles* mSkierParticles = nullptr;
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
    float mCurrentSteering = 0.0f;
    engine::Vector3 mLastVelocity;
    engine::Vector3 mInterpolatedVelocity;
    bool mInitialized = false;
    std::vector<engine::Handle<engine::GameObject>> mSpawnedObjects;
    ESimulationPhase mSimulationPhase = ESimulationPhase::Prewarm;
    bool mIsPushing = false;
    float mTestGroundProperty = 0.0f;
    float mTestForwardPose = 0.0f;
    float mTestTurnPose = 0.0f;
    bool mTestMode = false;
    float mAccumulatedPositionCorrection = 0.0f;
    std::uint32_t mCorrectedKeyframes = 0;
};

} // namespace korveld
