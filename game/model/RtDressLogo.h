#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld::engine
{
class Image;
class Sprite;
class Text;
} // namespace korveld::engine

namespace korveld
{

/// The interface template drawn on the dress: start number, player name and country flag. It is placed under a
/// TextureRenderer's canvas and rendered into the texture laid over the dress material.
class RtDressLogo : public engine::Component
{
public:
    RtDressLogo() = default;
    KV_COMPONENT_CLONE(RtDressLogo)
    std::string TypeName() const override { return "RtDressLogo"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// Shows the start number as decimal digits, the name, and the flag when one is given (the flag picture is
    /// then shown; otherwise the image keeps its flag and its visibility). Widgets that are not bound are left out
    /// (logged).
    void Set(std::int32_t startnumber, const std::string& playername, engine::Sprite* countrySprite);

    /// The flag picture (bound in the scene; not owned).
    engine::Image* FlagImage = nullptr;
    engine::Text* StartnumberText = nullptr;
    engine::Text* PlayernameText = nullptr;
};

} // namespace korveld
