#pragma once

#include "engine/physics/Joint.h"

namespace korveld::engine
{

/// Holds two bodies (or a body and the world) in their relative pose at the time the joint entered the world.
class FixedJoint : public Joint
{
public:
    FixedJoint() = default;
    KV_COMPONENT_CLONE(FixedJoint)
    JointKind GetJointKind() const override { return JointKind::Fixed; }
    std::string TypeName() const override { return "FixedJoint"; }
};

} // namespace korveld::engine
