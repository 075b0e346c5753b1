#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// Scene marker of a place where a course may end; a course's end anchor id refers to Id. The race driver and
/// the free-ride racer find the finish through its transform.
class FinishPosition : public engine::Component
{
public:
    KV_COMPONENT_CLONE(FinishPosition)

    std::int32_t Id = 0;
    std::string Name;

    /// Authoring: moves the anchor onto the first surface hit by a ray cast straight down from 10,000 m above it;
    /// false (the anchor stays) when nothing is hit.
    bool SetToGround();
};

} // namespace korveld
