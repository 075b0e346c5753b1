#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

/// Ski table of a skier template: how the racer's ski shares scale turning, edge grip and glide. Operations in
/// slot order; each takes the share (SkiSettings.Turning, .Edges, .Glide).
class SkiParametersBase : public engine::Component
{
public:
    virtual float TurnFactor(float s) const = 0;
    virtual float EdgeFactor(float s) const = 0;
    virtual float GlideFactor(float s) const = 0;

protected:
    SkiParametersBase() = default;
    SkiParametersBase(const SkiParametersBase&) = default;
};

} // namespace korveld
