/*
 * Supplies the spring rest length that UpdatePoseIK asks for; with the default constants q 0.5
 * gives 0.9 m, or 0.75 m at full jump suppression.
 */
#include "game/physics/SkierBalancer2.h"

#include "engine/math/Mathf.h"
#include "game/physics/SkierConstants.h"

namespace korveld
{

float SkierBalancer2::RestLength(float q, float /*fpPlus*/) const
{
    const SkierConstants& c = Constants();
    return engine::Mathf::Lerp(c.OffsetStandingPose, c.OffsetHockePose, q) +
           c.OffsetJumpSuppressionChange * InputJumpSuppression;
}

} // namespace korveld
