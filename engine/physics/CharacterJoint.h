#pragma once

#include "engine/physics/Joint.h"

namespace korveld::engine
{

/// Ball-and-socket joint with limits, for ragdoll limbs: twist about `axis` between the low and high twist
/// limits, and swing of the axis within a cone of swing1 (about `swingAxis`) and swing2 (about the third axis).
/// All limits in degrees.
class CharacterJoint : public Joint
{
public:
    CharacterJoint() = default;
    KV_COMPONENT_CLONE(CharacterJoint)
    JointKind GetJointKind() const override { return JointKind::Character; }
    std::string TypeName() const override { return "CharacterJoint"; }

    /// Local swing axis, default +y.
    const Vector3& GetSwingAxis() const { return mSwingAxis; }
    void SetSwingAxis(const Vector3& swingAxis);
    float GetLowTwistLimit() const { return mLowTwist; }
    float GetHighTwistLimit() const { return mHighTwist; }
    void SetTwistLimits(float low, float high);
    float GetSwing1Limit() const { return mSwing1; }
    float GetSwing2Limit() const { return mSwing2; }
    void SetSwingLimits(float swing1, float swing2);

private:
    Vector3 mSwingAxis = Vector3::Up();
    float mLowTwist = -20.0f;
    float mHighTwist = 70.0f;
    float mSwing1 = 40.0f;
    float mSwing2 = 40.0f;
};

} // namespace korveld::engine
