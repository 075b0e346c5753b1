#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

#include <functional>
#include <string>

namespace korveld
{
namespace engine
{
class Button;
class Image;
class Sprite;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// One tile of the ski-area selection: the area's picture, name and country flag and whether it is released.
class AreaElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(AreaElement)
    std::string TypeName() const override { return "AreaElement"; }

    engine::Image* Image = nullptr;
    engine::Text* AreaName = nullptr;
    engine::Image* UnlockedIcon = nullptr;
    engine::Image* UnreleasedIcon = nullptr;
    engine::Image* CountryFlag = nullptr;
    engine::Button* TileButton = nullptr;
    engine::Color UnlockedColor{0.25f, 0.8f, 0.35f, 1.0f};

    void Awake() override;
    /// `picture` may be null (the template's picture stays).
    void Setup(int areaId, engine::Sprite* picture, const std::string& areaName, bool released,
               const std::string& countryCode, std::function<void(int)> callback);
    void OnClick();

    int AreaId() const { return mAreaId; }
    /// The built-in flag picture of a country code ("ui/flags/unknown" for codes without one).
    static std::string FlagSprite(const std::string& countryCode);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mAreaId = -1;
    std::function<void(int)> mCallback;
};

} // namespace korveld::menu
