#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

/// The bending simulation of a gate pole (a component on the pole object). The pass test reads only its radius.
class FlagSimulation : public engine::Component
{
public:
    /// Starts the pole's swing: `leftRight` is the signed distance of the contact (side and strength), `intensity`
    /// a scale.
    virtual void ApplyHit(float leftRight, float intensity) = 0;
    /// The pole's radius in metres.
    virtual float GetRadius() const = 0;

protected:
    FlagSimulation() = default;
    FlagSimulation(const FlagSimulation&) = default;
};

} // namespace korveld
