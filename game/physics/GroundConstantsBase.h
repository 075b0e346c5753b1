#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

/// Ground table of a skier template: how turning, edge grip, glide and snow removal depend on the ground property
/// t under the skis (0..1, read from the course mesh's vertex alpha). Operations in slot order.
class GroundConstantsBase : public engine::Component
{
public:
    /// Factor on the turn rate.
    virtual float TurnFactor(float t) const = 0;
    /// Edge-grip coefficient.
    virtual float EdgeFactor(float t) const = 0;
    /// Glide (rolling friction) coefficient.
    virtual float GlideFactor(float t) const = 0;
    /// Snow-removal resistance, newtons.
    virtual float SnowRemovalFactor(float t) const = 0;

protected:
    GroundConstantsBase() = default;
    GroundConstantsBase(const GroundConstantsBase&) = default;
};

} // namespace korveld
