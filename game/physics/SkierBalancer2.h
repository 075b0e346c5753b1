#pragma once

#include "game/physics/SkierBalancer3.h"

namespace korveld
{

/// Body balancer of the code-version-4 skier physics (SkierPhysics3): the live balancer except for the legs'
/// spring rest length, which goes from OffsetStandingPose upright to OffsetHockePose in the tuck and shortens by
/// OffsetJumpSuppressionChange at full jump suppression.
///
/// It is stepped by its physics alone; unbound, its fixed step does nothing (there is no physics to ask for a
/// direction).
class SkierBalancer2 : public SkierBalancer3
{
public:
    KV_COMPONENT_CLONE(SkierBalancer2)
    std::string TypeName() const override { return "SkierBalancer2"; }

    SkierBalancer2() = default;

protected:
    float RestLength(float q, float fpPlus) const override;

private:
    SkierBalancer2(const SkierBalancer2& other) = default;
};

} // namespace korveld
