#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace korveld
{

/// Where a camera is, or what it looks at, during one take of a camera sequence.
class CameraLocation : public engine::Component
{
public:
    /// The world position at fraction `t` (0..1) of the take.
    virtual engine::Vector3 GetPosition(float t) = 0;
};

} // namespace korveld
