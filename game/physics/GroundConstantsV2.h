/*
 * Answers each ground lookup by evaluating its own curve at t, with no split at 0.5 and no
 * clamping of t here.
 */
#pragma once

#include "engine/math/FloatCurve.h"
#include "game/physics/GroundConstantsBase.h"

namespace korveld
{

/// Ground table by authored curves over the ground property.
class GroundConstantsV2 : public GroundConstantsBase
{
public:
    KV_COMPONENT_CLONE(GroundConstantsV2)
    std::string TypeName() const override { return "GroundConstantsV2"; }

    engine::FloatCurve TurnFactors;
    engine::FloatCurve EdgeFactors;
    engine::FloatCurve SnowRemovalFactors;
    // GlideFactor reads this curve, whereas in GroundConstants it interpolates three stored values
    // and ignores the curve of the same name.
    engine::FloatCurve GlideCoefficientCurve;

    float TurnFactor(float t) const override { return TurnFactors.Evaluate(t); }
    float EdgeFactor(float t) const override { return EdgeFactors.Evaluate(t); }
    float GlideFactor(float t) const override { return GlideCoefficientCurve.Evaluate(t); }
    float SnowRemovalFactor(float t) const override { return SnowRemovalFactors.Evaluate(t); }
};

} // namespace korveld
