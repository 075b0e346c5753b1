#include "game/physics/GroundConstants.h"

#include "engine/math/Mathf.h"

namespace korveld
{

using engine::Mathf::Lerp;

float GroundConstants::Interpolate3(const engine::Vector3& values, float t)
{
    if (t <= 0.5f)
    {
        return Lerp(values.x, values.y, 2.0f * t);
    }
    return Lerp(values.y, values.z, (t - 0.5f) * 2.0f);
}

float GroundConstants::TurnFactor(float t) const
{
    if (t <= 0.5f)
    {
        return Lerp(TurnFactors.x, TurnFactors.y, 2.0f * t);
    }
    // Kept as recorded runs were driven: the upper half interpolates with t - 1, which never exceeds 0, so the
    // clamped lerp always answers the middle value and the third value is never reached.
    return Lerp(TurnFactors.y, TurnFactors.z, t - 1.0f);
}

float GroundConstants::EdgeFactor(float t) const
{
    return Interpolate3(MaxEdgeForces, t);
}

float GroundConstants::GlideFactor(float t) const
{
    return Interpolate3(GlideCoefficients, t);
}

float GroundConstants::SnowRemovalFactor(float t) const
{
    return Interpolate3(SnowRemovalResistances, t);
}

} // namespace korveld
