#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace korveld
{

class LegBalancer;
class SkierConstants;
class SkierPhysicsBase;

/// The body balancer of a skier: a sibling component of its physics that holds the body's position, rotation and
/// poses tick by tick and owns the two legs. Operations in slot order.
class ISkierBalancer
{
public:
    virtual ~ISkierBalancer() = default;

    /// Per-frame interpolation between the last two ticks, then the legs'; while paused the tick values are shown.
    virtual void RenderUpdate(bool interpolate) = 0;
    virtual SkierConstants* GetSkierConstants() = 0;
    virtual SkierPhysicsBase* GetPhysics() = 0;
    /// Maximum leg length for the current pose, metres.
    virtual float GetLegMaxLength() = 0;
    /// Ground property under the feet (mean of the grounded legs, 0 when airborne).
    virtual float GetGroundProperty() = 0;
    /// At least one foot on the ground.
    virtual bool HasGroundContact() = 0;
    virtual LegBalancer* LeftLeg() = 0;
    virtual LegBalancer* RightLeg() = 0;
    virtual bool IsPaused() = 0;
    virtual engine::Vector3 GetInterpolatedPosition() = 0;
    virtual engine::Quaternion GetInterpolatedRotation() = 0;
    /// Model position of the last tick, world metres.
    virtual engine::Vector3 GetPosition() = 0;
    virtual engine::Quaternion GetRotation() = 0;
    /// Camera focus point.
    virtual engine::Vector3 GetFocusPoint() = 0;
    /// Body forward pose of the last tick, -1..1.
    virtual float ForwardPose() = 0;
    /// Body steering lean of the last tick.
    virtual float DirectionPose() = 0;
    virtual float InterpolatedForwardPose() = 0;
    virtual float InterpolatedDirectionPose() = 0;
};

} // namespace korveld
