#pragma once

#include "engine/math/Vector3.h"
#include "engine/physics/Collision.h"
#include "game/model/SkiSettings.h"
#include "game/physics/SkierPhysicsBase.h"

#include <cstdint>

namespace korveld
{

namespace engine
{
class GameObject;
class Rigidbody;
} // namespace engine

struct SkierWorld;

/// The skier simulation of code version 1. Unlike the later versions it runs no fixed-step model of its own: it
/// pushes the object's engine rigid body around with forces (grip, glide, a steering torque, drag) and lets the
/// engine's physics integrate and collide it. It has no balancer, no visuals and no legs, so a race cannot use it
/// (the race start asks for the visuals); the factory may still list a template carrying it under its
/// PhysicsVersion, and the test tools drive it on a slope.
///
/// Without an input stream the steering and forward input come from the device state the caller hands in
/// (SetDeviceInput), never from a global read inside the step.
///
/// The operations this version does not have (balance and forward readings, eye position, visuals, racer logic,
/// focus, drift, ghost visibility, position blending, force application) log an error and answer a neutral value.
class SkierPhysicsV1 : public SkierPhysicsBase, public engine::ICollisionListener
{
public:
    KV_COMPONENT_CLONE(SkierPhysicsV1)
    std::string TypeName() const override { return "SkierPhysicsV1"; }

    /// Air drag per (m/s)^2 on the ground and in the air, times 10,000.
    static constexpr float AIRFRICTION_GROUND = 7.5f;
    static constexpr float AIRFRICTION_JUMP = 15.0f;
    /// Kept with the template format; not read.
    static constexpr float ATTITUDE_CHANGE_FACTOR = 1.0f;
    /// The skier counts as on the ground while its last collision contact is less than this many steps old.
    static constexpr std::uint32_t GROUND_CONTACT_STEPS = 50u;
    /// A keyframe every this many race frames.
    static constexpr std::uint32_t KEYFRAME_STEPS = 100u;
    /// The push from standstill (N), the steering torque per unit of steering (N m), the sideways grip factor and
    /// the length of the ground-property ray (m).
    static constexpr float STANDSTILL_PUSH = 100.0f;
    static constexpr float STEERING_TORQUE = 10.0f;
    static constexpr float GRIP_FACTOR = 20.0f;
    static constexpr float GROUND_RAY_LENGTH = 2.0f;
    /// The body is placed this far above the start point, metres.
    static constexpr float START_LIFT = 0.2f;

    SkierPhysicsV1() = default;

    /// The racer's ski shares (Edges and Glide enter the forces).
    SkiSettings PlayerSettings;
    /// Skis and poles, hidden while crashed (template references, may be null).
    engine::GameObject* SkiLeft = nullptr;
    engine::GameObject* SkiRight = nullptr;
    engine::GameObject* SkistickLeft = nullptr;
    engine::GameObject* SkistickRight = nullptr;

    /// Device input for steps without an input stream: the gyroscope's gravity x and the arrow keys.
    struct DeviceInput
    {
        float GravityX = 0.0f;
        bool Up = false;
        bool Down = false;
        bool Left = false;
        bool Right = false;
    };
    void SetDeviceInput(const DeviceInput& input) { mDeviceInput = input; }
    /// Steering x and forward y from the device: x = clamp(2 gravity x, -1, 1), up y = 1, down y = -1, left -1 and
    /// right +1 on x; then x times 1.6 when y < -0.5, times 0.5 when y > 0.5.
    static void DeviceAxes(const DeviceInput& input, float& x, float& y);

    // ---- SkierPhysicsBase ----

    std::int32_t GetCodeVersion() const override { return 1; }
    void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) override;
    void SetToStart() override;
    void SetToFlag(std::int32_t flagIdx, const engine::Vector3& velocity) override;
    void SetTo(const engine::Vector3& /*position*/, const engine::Vector3& /*direction*/) override {}
    void SetSimulationPhase(ESimulationPhase /*phase*/) override {}
    ESimulationPhase GetSimulationPhase() const override { return ESimulationPhase::Racing; }
    bool IsPushing() const override { return false; }
    void PhysicsUpdate() override;
    void RenderUpdate(bool /*interpolate*/) override {}
    void Crash() override;
    void ResetAfterCrash() override;
    void SetFinished(std::shared_ptr<FinishController> /*finishController*/) override {}
    /// The length of the body's velocity (not signed).
    float GetSpeedMps() const override;
    float GetCurrentBalance() const override;
    float GetCurrentForward() const override;
    bool IsCrashing() const override { return mIsCrashing; }
    engine::Vector3 GetPosition() const override;
    engine::Vector3 GetCameraTargetPosition() const override { return GetPosition(); }
    engine::Vector3 GetEyePosition() const override;
    engine::Vector3 GetVelocity() const override;
    engine::Vector3 GetPhysicsVelocity() const override { return GetVelocity(); }
    engine::Vector3 GetAngularVelocity() const override { return engine::Vector3::Zero(); }
    engine::Vector3 GetForward() const override;
    engine::Vector3 GetRight() const override;
    float GetJumpDistance() const override { return 0.0f; }
    float GetDriftFactor() const override { return 0.0f; }
    float GetRelativeCorrectionForce() const override { return 0.0f; }
    engine::Vector3 ForwardVector() const override { return engine::Vector3::Forward(); }
    ISkierBalancer* GetSkierBalancer() const override { return nullptr; }
    ISkierVisuals* GetSkierVisuals() const override;
    ISkierRacer* GetPlayerLogic() const override;
    bool IsPaused() const override;
    void SetPlayerSettings(const TrackPlayerSettings& settings) override;
    void SetTestingValues(float /*groundProperty*/, float /*forwardPose*/, float /*turnPose*/) override {}
    void OnCollision(const engine::Collision& /*collision*/) override {}
    void Cleanup() override {}
    bool IsFocused() const override;
    float GetPositionDrift() const override;
    bool GhostVisible() const override;
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    void ApplyForce(const engine::Vector3& v) override;

    // ---- Engine collision callbacks of the body ----

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;

    /// Steps counted since the start; the step of the last collision contact.
    std::uint32_t CurrentStep() const { return mCurrentStep; }
    bool OnGround() const;
    /// The ground property under the body in the last grounded step (-1 without a mesh below).
    float GroundProperty() const { return mGroundProperty; }
    const engine::Vector3& GroundNormal() const { return mGroundNormal; }
    bool IsReplay() const { return mIsReplay; }
    /// Keyframes read from the stream that moved the body (0 for a run that re-simulates bit for bit).
    std::uint32_t CorrectedKeyframes() const { return mCorrectedKeyframes; }
    /// The inputs of the last step and their smoothed copies for the animation.
    float CurrentForward() const { return mCurrentForward; }
    float CurrentDirection() const { return mCurrentDirection; }
    float AnimForward() const { return mAnimForward; }
    float AnimDirection() const { return mAnimDirection; }

    void Update() override;
    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool HasRaceContext() const override { return mGamePlay != nullptr; }

private:
    SkierPhysicsV1(const SkierPhysicsV1& other);

    void PlaceBody(const engine::Vector3& position, const engine::Vector3& direction);
    void ReadGroundProperty();
    /// Puts the body at the stream's keyframe of race frame `frame`.
    void ApplyKeyframe(std::uint32_t frame);
    /// Logs that `operation` is not part of this version.
    void NotImplemented(const char* operation) const;

    ISkierRaceContext* mGamePlay = nullptr;
    const SkierWorld* mWorld = nullptr;
    engine::Rigidbody* mRigidBody = nullptr;
    float mGroundProperty = 0.5f;
    std::uint32_t mCurrentStep = 0;
    std::uint32_t mLastGroundCollisionStep = 0;
    engine::Vector3 mGroundNormal = engine::Vector3::Up();
    bool mIsCrashing = false;
    InputStream* mInputStream = nullptr;
    bool mIsReplay = false;
    float mCurrentForward = 0.0f;
    float mCurrentDirection = 0.0f;
    float mAnimForward = 0.0f;
    float mAnimDirection = 0.0f;
    DeviceInput mDeviceInput;
    std::uint32_t mCorrectedKeyframes = 0;
};

} // namespace korveld
