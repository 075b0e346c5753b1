#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// Scene marker of a place where a course may start, with the disciplines allowed there. The terrain manager
/// collects them; a course's start anchor id refers to Id.
class StartPosition : public engine::Component
{
public:
    KV_COMPONENT_CLONE(StartPosition)

    std::int32_t Id = 0;
    std::string Name;
    bool Disabled = false;
    bool Downhill = true;
    bool SuperG = true;
    bool Slalom = true;

    /// Authoring: moves the anchor onto the first surface hit by a ray cast straight down from 10,000 m above it;
    /// false (the anchor stays) when nothing is hit.
    bool SetToGround();
};

} // namespace korveld
