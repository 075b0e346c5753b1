#pragma once

#include "game/physics/SkierBalancer3.h"

namespace korveld
{

/// Body balancer of the slalom skier physics: the live balancer with two changes in its tick. The body lean blends
/// the steering lean with the automatic lean the slalom physics hands in as InputLean (SmoothPoseAndLean), and the
/// tilt of the inner leg at strong lean stops growing once the relative ground lean reaches 1.
///
/// Unbound (no physics), its fixed step does nothing, like the live balancer's.
class SkierSlalomBalancer1 : public SkierBalancer3
{
public:
    KV_COMPONENT_CLONE(SkierSlalomBalancer1)
    std::string TypeName() const override { return "SkierSlalomBalancer1"; }

    SkierSlalomBalancer1() = default;

    /// Steering lean `pose` and automatic lean `lean`, both -1..1: with opposite signs their sum (clamped to
    /// -1..1), so they partly cancel; with the same sign the one of larger magnitude (the lean on a tie). Sign(0)
    /// is +1, so a zero pose with a negative lean counts as opposite and gives the lean.
    static float SmoothPoseAndLean(float pose, float lean);

protected:
    float LeanLegTilt(float relativeGroundLean) const override;
    float BodyLean() const override { return SmoothPoseAndLean(InputDirectionPose, InputLean); }

private:
    SkierSlalomBalancer1(const SkierSlalomBalancer1& other) = default;
};

} // namespace korveld
