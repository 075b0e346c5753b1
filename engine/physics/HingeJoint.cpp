/*
 * Stores the limit switch and the angle range; both setters end in MarkChanged.
 */
#include "engine/physics/HingeJoint.h"

namespace korveld::engine
{

void HingeJoint::SetUseLimits(bool useLimits)
{
    mUseLimits = useLimits;
    MarkChanged();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    mLimits = limits;
    MarkChanged();
}

} // namespace korveld::engine
