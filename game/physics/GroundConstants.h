#pragma once

#include "engine/math/FloatCurve.h"
#include "engine/math/Vector3.h"
#include "game/physics/GroundConstantsBase.h"

namespace korveld
{

/// Ground table by three stored values per quantity (x, y, z at t = 0, 0.5, 1).
class GroundConstants : public GroundConstantsBase
{
public:
    KV_COMPONENT_CLONE(GroundConstants)
    std::string TypeName() const override { return "GroundConstants"; }

    engine::Vector3 TurnFactors;
    engine::Vector3 MaxEdgeForces;
    engine::Vector3 GlideCoefficients;
    engine::Vector3 SnowRemovalResistances;
    /// Read only by the code-version-4 physics.
    engine::FloatCurve GlideCoefficientCurve;

    /// t <= 0.5: lerp(x, y, 2t); above 0.5 always y (see the source).
    float TurnFactor(float t) const override;
    float EdgeFactor(float t) const override;
    float GlideFactor(float t) const override;
    float SnowRemovalFactor(float t) const override;

    /// The three-point interpolation of the edge, glide and snow-removal lookups: lerp(x, y, 2t) up to 0.5, then
    /// lerp(y, z, (t - 0.5) * 2).
    static float Interpolate3(const engine::Vector3& values, float t);
};

} // namespace korveld
