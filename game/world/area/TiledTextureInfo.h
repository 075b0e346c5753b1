#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

/// A marker the area's authors put on a terrain tile whose ground textures are tiled; it holds nothing and does
/// nothing when it runs.
class TiledTextureInfo : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TiledTextureInfo)
    std::string TypeName() const override { return "TiledTextureInfo"; }
};

} // namespace korveld
