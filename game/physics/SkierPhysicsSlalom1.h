#pragma once

#include "game/physics/SkierPhysics4.h"

namespace korveld
{

struct CourseTurn;
class SkierSlalomBalancer1;

/// The skier simulation of slalom races (code version 5, like the live model it repeats force for force). It adds
/// an automatic body lean: every tick the gate pole nearest to the skier (from the gate before the last passed one
/// on) becomes a lean target, which is smoothed like the steering and handed to its balancer, SkierSlalomBalancer1,
/// as InputLean. The balancer blends it into the body pose and tilts the legs with it, so the lean changes leg
/// lengths, ground contact and ground normal: it is part of the simulated motion and of every recorded slalom run.
///
/// Steering, forward pose and jump still come only from the input stream (or the test values). Unlike the live
/// model the tick also runs before every racer is loaded and without a race (on its own test frame), and SetToStart
/// keeps the phase (a crash before the first gate puts the skier back at the start, still racing).
///
/// Siblings: as the live model, with SkierSlalomBalancer1 as the balancer.
class SkierPhysicsSlalom1 : public SkierPhysics4
{
public:
    KV_COMPONENT_CLONE(SkierPhysicsSlalom1)
    std::string TypeName() const override { return "SkierPhysicsSlalom1"; }

    /// The lean target grows from 0 to full as the pole's sideways offset from the heading line falls from
    /// LEAN_SIDE_OFFSET to 0 m, as its distance falls from LEAN_FAR_DISTANCE to LEAN_NEAR_DISTANCE m, and as the
    /// speed rises from LEAN_MIN_SPEED to LEAN_FULL_SPEED m/s.
    static constexpr float LEAN_SIDE_OFFSET = 1.0f;
    static constexpr float LEAN_NEAR_DISTANCE = 1.0f;
    static constexpr float LEAN_FAR_DISTANCE = 4.0f;
    static constexpr float LEAN_MIN_SPEED = 5.0f;
    static constexpr float LEAN_FULL_SPEED = 10.0f;
    /// The lean's smoothing: the change per tick is at most |lean difference| x acceleration x
    /// LEAN_APPROACH_FACTOR and LEAN_SPEED_SHARE of the steering's rate limit.
    static constexpr float LEAN_APPROACH_FACTOR = 5.0f;
    static constexpr float LEAN_SPEED_SHARE = 0.3f;

    SkierPhysicsSlalom1() = default;

    /// Places at the course's start pose and resets the visuals to their starting position; the phase stays.
    void SetToStart() override;

    /// The smoothed automatic lean, -1..1 (positive leans to the skier's right), and its change per tick.
    float CurrentLean() const { return mCurrentLean; }
    float LeanChange() const { return mLeanChange; }
    /// This tick's lean target (0 without a race, a racer or a slalom course).
    float LeanTarget() const { return mLeanTarget; }

    /// The lean target for a skier at `position` heading along `direction` at `speed` m/s (signed) and the nearest
    /// pole `turn`: full when it passes within a metre of the pole nearly in line with it at speed.
    static float LeanTargetFor(const engine::Vector3& position, const engine::Vector3& direction, float speed,
                               const CourseTurn& turn);

protected:
    bool CanTick() const override;
    std::uint32_t TickFrame() const override;
    SkierBalancer3* FindBalancer() const override;
    void OnResetSimulation() override;
    void OnInputRead() override;
    void OnSteeringLimits(const SteeringLimits& limits) override;
    float BalancerLean() const override;

private:
    SkierPhysicsSlalom1(const SkierPhysicsSlalom1& other) = default;

    /// The lean target of this tick from the race's course and the racer's next gate.
    float AutoLean() const;

    float mCurrentLean = 0.0f;
    float mLeanChange = 0.0f;
    float mLeanTarget = 0.0f;
};

} // namespace korveld
