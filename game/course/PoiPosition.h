#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// Scene marker of a named point of interest for the track editor; no behaviour of its own.
class PoiPosition : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PoiPosition)

    std::string Name;
    std::int32_t Id = 0;
};

} // namespace korveld
