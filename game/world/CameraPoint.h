#pragma once

#include "game/world/CameraLocation.h"

namespace korveld
{

/// A fixed camera location: its own object's world position, whatever the take's fraction.
class CameraPoint : public CameraLocation
{
public:
    KV_COMPONENT_CLONE(CameraPoint)

    engine::Vector3 GetPosition(float t) override;
};

} // namespace korveld
