#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld::engine
{
class Sprite;
}

namespace korveld
{

/// The interface template drawn on the dress: start number, player name and country flag. It is placed under a
/// TextureRenderer's canvas and rendered into the texture laid over the dress material.
///
/// The widgets are kept as the values they show (flag sprite, two texts); the interface toolkit binds them to its
/// image and text widgets.
class RtDressLogo : public engine::Component
{
public:
    RtDressLogo() = default;
    KV_COMPONENT_CLONE(RtDressLogo)

    /// Shows the start number as decimal digits, the name, and the flag when one is given (otherwise the image
    /// keeps its flag).
    void Set(std::int32_t startnumber, const std::string& playername, engine::Sprite* countrySprite);

    /// Flag image's sprite (not owned; may be null).
    engine::Sprite* FlagImage = nullptr;
    std::string StartnumberText;
    std::string PlayernameText;
};

} // namespace korveld
