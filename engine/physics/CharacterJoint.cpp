/*
 * Stores the swing axis and angle limits as given; each setter ends in MarkChanged, which raises
 * the joint's version and flags the registry.
 */
#include "engine/physics/CharacterJoint.h"

namespace korveld::engine
{

void CharacterJoint::SetSwingAxis(const Vector3& swingAxis)
{
    mSwingAxis = swingAxis;
    MarkChanged();
}

void CharacterJoint::SetTwistLimits(float low, float high)
{
    mLowTwist = low;
    mHighTwist = high;
    MarkChanged();
}

void CharacterJoint::SetSwingLimits(float swing1, float swing2)
{
    mSwing1 = swing1;
    mSwing2 = swing2;
    MarkChanged();
}

} // namespace korveld::engine
