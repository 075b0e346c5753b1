#pragma once

#include "engine/physics/Joint.h"

namespace korveld::engine
{

/// Lets the bodies turn about one axis (`axis`, through `anchor`), optionally within angle limits.
class HingeJoint : public Joint
{
public:
    HingeJoint() = default;
    KV_COMPONENT_CLONE(HingeJoint)
    JointKind GetJointKind() const override { return JointKind::Hinge; }
    std::string TypeName() const override { return "HingeJoint"; }

    bool GetUseLimits() const { return mUseLimits; }
    void SetUseLimits(bool useLimits);
    /// Degrees about the axis, relative to the pose at the time the joint entered the world.
    const JointLimits& GetLimits() const { return mLimits; }
    void SetLimits(const JointLimits& limits);

private:
    bool mUseLimits = false;
    JointLimits mLimits;
};

} // namespace korveld::engine
