#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>

namespace korveld::engine
{
struct Collision;
}

namespace korveld
{

class FinishController;
class ISkierBalancer;
class ISkierRaceContext;
class ISkierRacer;
class ISkierVisuals;
class InputStream;
class TrackPlayerSettings;

/// The skier simulation the rest of the game talks to: an abstract component on a skier template, beside its
/// balancer, constants, tables, particles and visuals. The racer logic binds it to a race, places it, ticks it once
/// per fixed step, crashes it and hands it the finish run-out; visuals, sounds and cameras read it every frame.
///
/// Unbound (no race context), the component ticks itself on the engine's fixed step and counts its own test frame;
/// bound, the racer logic drives the tick and the driver's frame counts.
///
/// The 41 operations are in slot order. Vectors are world space (metres, metres per second).
class SkierPhysicsBase : public engine::Component
{
public:
    /// Phase of the simulation; stored numbers.
    enum class ESimulationPhase : std::int32_t
    {
        Prewarm = 0,
        Prepare = 1,
        Starting = 2,
        Racing = 3,
        Finish = 4,
        Pose = 5,
    };

    /// Version of the template's physics setup (scene data; the class never writes it). The live racer's template
    /// is the one with the highest value; a ghost's template is the one its stream names.
    std::int32_t PhysicsVersion = 0;

    /// 1. Code version of the implementation (5, 4, 2 or 1).
    virtual std::int32_t GetCodeVersion() const = 0;
    /// 2. Binds to a race (each pointer may be null), resets every simulation value, enters Prewarm. A stream that
    /// already holds data marks the run as a replay.
    virtual void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) = 0;
    /// 3. Places the skier at the course's start pose.
    virtual void SetToStart() = 0;
    /// 4. Places the skier at gate `flagIdx`'s control point, facing along the course, with `velocity`.
    virtual void SetToFlag(std::int32_t flagIdx, const engine::Vector3& velocity) = 0;
    /// 5. Places the model 0.8 m above `position`, facing `direction`, at rest; clears crash, jump, finish, pose and
    /// push state.
    virtual void SetTo(const engine::Vector3& position, const engine::Vector3& direction) = 0;
    /// 6. Stores the phase (visuals kinematic in every phase but Pose).
    virtual void SetSimulationPhase(ESimulationPhase phase) = 0;
    /// 7.
    virtual ESimulationPhase GetSimulationPhase() const = 0;
    /// 8. The push cycle is active.
    virtual bool IsPushing() const = 0;
    /// 9. One fixed step of the simulation.
    virtual void PhysicsUpdate() = 0;
    /// 10. Per-frame interpolation between the last two ticks.
    virtual void RenderUpdate(bool interpolate) = 0;
    /// 11. Enters the crashing state (ticks stop).
    virtual void Crash() = 0;
    /// 12. Leaves the crashing state.
    virtual void ResetAfterCrash() = 0;
    /// 13. Enters the finish run-out with `finishController` (held until the next reset), records the current frame
    /// as the stream's finish frame and enters Finish.
    virtual void SetFinished(std::shared_ptr<FinishController> finishController) = 0;
    /// 14. Velocity along the travel direction, signed, m/s.
    virtual float GetSpeedMps() const = 0;
    /// 15. Smoothed steering, -1..1.
    virtual float GetCurrentBalance() const = 0;
    /// 16. Smoothed forward pose, -1 (standing) .. +1 (tuck).
    virtual float GetCurrentForward() const = 0;
    /// 17.
    virtual bool IsCrashing() const = 0;
    /// 18. Model position of the last tick; zero without a balancer.
    virtual engine::Vector3 GetPosition() const = 0;
    /// 19.
    virtual engine::Vector3 GetCameraTargetPosition() const = 0;
    /// 20.
    virtual engine::Vector3 GetEyePosition() const = 0;
    /// 21. Velocity interpolated for the current frame, m/s.
    virtual engine::Vector3 GetVelocity() const = 0;
    /// 22.
    virtual engine::Vector3 GetAngularVelocity() const = 0;
    /// 23. Body forward axis.
    virtual engine::Vector3 GetForward() const = 0;
    /// 24. Body right axis.
    virtual engine::Vector3 GetRight() const = 0;
    /// 25. Straight distance from the last grounded position while airborne, metres; 0 on the ground.
    virtual float GetJumpDistance() const = 0;
    /// 26.
    virtual float GetDriftFactor() const = 0;
    /// 27.
    virtual float GetRelativeCorrectionForce() const = 0;
    /// 28. Travel direction.
    virtual engine::Vector3 ForwardVector() const = 0;
    /// 29.
    virtual ISkierBalancer* GetSkierBalancer() const = 0;
    /// 30.
    virtual ISkierVisuals* GetSkierVisuals() const = 0;
    /// 31. The bound racer, or null.
    virtual ISkierRacer* GetPlayerLogic() const = 0;
    /// 32. The driver's pause flag; false without a driver.
    virtual bool IsPaused() const = 0;
    /// 33. Copies the racer's ski shares into the physics' own ski settings.
    virtual void SetPlayerSettings(const TrackPlayerSettings& settings) = 0;
    /// 34. Test bench only: fixed ground property (clamped to 0..1), forward pose and steering.
    virtual void SetTestingValues(float groundProperty, float forwardPose, float turnPose) = 0;
    /// 35. A collision of the skier's body.
    virtual void OnCollision(const engine::Collision& collision) = 0;
    /// 36. Cleans up the visuals when present.
    virtual void Cleanup() = 0;
    /// 37. A driver is bound, it has a focused racer, and that racer's physics is this one.
    virtual bool IsFocused() const = 0;
    /// 38. Sum of the replay position corrections along the travel direction, metres.
    virtual float GetPositionDrift() const = 0;
    /// 39. The racer's visibility flag.
    virtual bool GhostVisible() const = 0;
    /// 40. Model position := lerp(model position, position + 0.8 m up, factor).
    virtual void LerpTowardsPosition(const engine::Vector3& position, float factor) = 0;
    /// 41. Velocity += v * fixed step (no mass).
    virtual void ApplyForce(const engine::Vector3& v) = 0;

    /// Velocity of the last tick, m/s: what the simulation itself carries (GetVelocity is the per-frame
    /// interpolation for the visuals). The racer logic reads this one, so nothing it decides depends on rendered
    /// frames.
    virtual engine::Vector3 GetPhysicsVelocity() const = 0;

    /// Frames counted by the unbound fixed-step callback.
    std::uint32_t TestFrame() const { return mTestFrame; }

protected:
    SkierPhysicsBase() = default;
    SkierPhysicsBase(const SkierPhysicsBase& other);

    /// Unbound: one tick per fixed step, then the test frame is counted. Bound: the racer logic ticks.
    void FixedUpdate() override;
    /// True while a race context is bound (implementations answer it from what Init stored).
    virtual bool HasRaceContext() const = 0;

    std::uint32_t mTestFrame = 0;
};

} // namespace korveld
