/*
 * Answers each ski factor by evaluating its own curve at the share, so the response can bend where
 * the two-value table is linear.
 */
#pragma once

#include "engine/math/FloatCurve.h"
#include "game/physics/SkiParametersBase.h"

namespace korveld
{

/// Ski table by authored curves over the share.
class SkiParametersV2 : public SkiParametersBase
{
public:
    KV_COMPONENT_CLONE(SkiParametersV2)
    std::string TypeName() const override { return "SkiParametersV2"; }

    engine::FloatCurve TurnFactors;
    engine::FloatCurve EdgeFactors;
    engine::FloatCurve GlideFactors;

    // The share is passed on unclamped, leaving values outside the keys to FloatCurve.
    float TurnFactor(float s) const override { return TurnFactors.Evaluate(s); }
    float EdgeFactor(float s) const override { return EdgeFactors.Evaluate(s); }
    float GlideFactor(float s) const override { return GlideFactors.Evaluate(s); }
};

} // namespace korveld
