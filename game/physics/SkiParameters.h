#pragma once

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "game/physics/SkiParametersBase.h"

namespace korveld
{

/// Ski table by two values per quantity (x at share 0, y at share 1), interpolated with the share clamped.
class SkiParameters : public SkiParametersBase
{
public:
    KV_COMPONENT_CLONE(SkiParameters)
    std::string TypeName() const override { return "SkiParameters"; }

    engine::Vector2 TurnFactors;
    engine::Vector2 EdgeFactors;
    engine::Vector2 GlideFactors;

    float TurnFactor(float s) const override { return engine::Mathf::Lerp(TurnFactors.x, TurnFactors.y, s); }
    float EdgeFactor(float s) const override { return engine::Mathf::Lerp(EdgeFactors.x, EdgeFactors.y, s); }
    float GlideFactor(float s) const override { return engine::Mathf::Lerp(GlideFactors.x, GlideFactors.y, s); }
};

} // namespace korveld
