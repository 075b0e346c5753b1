#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"
#include "game/model/PlayerOutfitDefinition.h"
#include "game/race/ISkierAppearence.h"

#include <string>

namespace korveld::engine
{
class Material;
}

namespace korveld
{

class PlayerOutfitInstance;
class SkierSetup;
class TrackPlayerSettings;

/// The two rigged models of a skier (male and female), of which one is shown: applies outfits, colours and the
/// ghosts' transparency to the shown one.
class SkierAppearence final : public engine::Component, public ISkierAppearence
{
public:
    static constexpr const char* NOT_LOADED_ERROR = "SetOutfit: Error, playerOutfitInstance not loaded";

    SkierAppearence() = default;
    KV_COMPONENT_CLONE(SkierAppearence)
    std::string TypeName() const override { return "SkierAppearence"; }
    void RemapReferences(const engine::CloneContext& context) override;

    SkierSetup* Male = nullptr;
    SkierSetup* Female = nullptr;

    /// Applies a loaded outfit to the model of its sex (an unloaded one is applied all the same, after an error).
    void SetOutfit(const PlayerOutfitInstance& poi) override;
    /// Shows the model of that sex, hides the other and makes the shown one active.
    void SetSex(PlayerOutfitDefinition::ESex sex);
    void UpdateColors(const TrackPlayerSettings& settings);
    void SetPart(EPlayerItemType itemType, engine::Material* material, const engine::Color& secondary);
    void SetAlpha(float alpha) override;
    void ReleaseOutfit() override;
    SkierSetup* ActiveSetup() const { return mActiveOutfit; }
    PlayerOutfitDefinition::ESex CurrentSex() const;

private:
    SkierSetup* mActiveOutfit = nullptr;
};

} // namespace korveld
