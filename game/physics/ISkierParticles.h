#pragma once

#include "engine/math/Vector3.h"

namespace korveld
{

/// The snow spray beside a skier's physics, as the physics uses it: a burst where the crashed body hits the snow.
class ISkierParticles
{
public:
    virtual ~ISkierParticles() = default;

    /// Throws snow from `point` along `normal`; `strength` is the impact speed, m/s.
    virtual void Burst(const engine::Vector3& point, const engine::Vector3& normal, float strength) = 0;
};

} // namespace korveld
