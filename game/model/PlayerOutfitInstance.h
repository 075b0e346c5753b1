#pragma once

#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "game/model/ModelEnums.h"
#include "game/model/PlayerOutfitDefinition.h"
#include "game/model/TrackPlayerSettings.h"

#include <array>
#include <cstdint>
#include <string>

namespace korveld::engine
{
class Material;
}

namespace korveld
{

/// An outfit as loaded for display: the resolved item of each of the seven parts with its material, and the start
/// number, country, name, colour and sex the skier shows. The instance holds one resource reference for each
/// material it loaded and gives each back exactly once (Release, a repeated Load, or destruction).
///
/// The asynchronous operations run on `this`: the instance must outlive them, and one runs at a time.
class PlayerOutfitInstance
{
public:
    PlayerOutfitInstance() = default;
    /// Releases the materials of a loaded instance.
    ~PlayerOutfitInstance();
    PlayerOutfitInstance(const PlayerOutfitInstance&) = delete;
    PlayerOutfitInstance& operator=(const PlayerOutfitInstance&) = delete;

    bool IsLoaded() const { return mIsLoaded; }
    engine::Material* Dress() const { return Slot(EPlayerItemType::Dress).material; }
    engine::Material* Helmet() const { return Slot(EPlayerItemType::Helmet).material; }
    engine::Material* Goggles() const { return Slot(EPlayerItemType::Goggles).material; }
    engine::Material* Gloves() const { return Slot(EPlayerItemType::Gloves).material; }
    engine::Material* Boots() const { return Slot(EPlayerItemType::Boots).material; }
    engine::Material* Ski() const { return Slot(EPlayerItemType::Ski).material; }
    engine::Material* Sticks() const { return Slot(EPlayerItemType::Sticks).material; }
    /// Item id stored for an outfit part (-1 until set); -1 for a type that is no outfit part.
    std::int32_t ItemId(EPlayerItemType part) const;
    std::int32_t StartNumber() const { return mStartNumber; }
    const std::string& PlayerName() const { return mPlayerName; }
    const std::string& CountryCode() const { return mCountryCode; }
    /// The definition's secondary colour.
    const engine::Color& Color() const { return mColor; }
    PlayerOutfitDefinition::ESex Sex() const { return mSex; }

    /// Whether the instance already shows this racer: the seven resolved items, start number, country, name and
    /// sex equal (the colour is not compared).
    bool Equals(const TrackPlayerSettings& settings, const std::string& playerName) const;
    /// Takes over the settings and loads the materials. On an instance that is loaded already it logs so and gives
    /// back the first set of materials before loading the new one.
    engine::Task<void> Load(TrackPlayerSettings settings, std::string playerName);
    /// Loads the seven materials for the stored ids (after Release, the same outfit again).
    engine::Task<void> Load();
    /// Swaps only the parts whose item changed; the others keep their materials.
    engine::Task<void> ChangeTo(TrackPlayerSettings settings, std::string playerName);
    /// Gives back the loaded materials; the stored ids stay. Nothing happens on an instance that is not loaded.
    void Release();
    /// Takes over ids and display values without loading.
    void SetSettings(const TrackPlayerSettings& settings, const std::string& playerName);

private:
    struct PartSlot
    {
        EPlayerItemType part = EPlayerItemType::Dress;
        std::int32_t itemId = -1;
        engine::Material* material = nullptr;
        /// True while this instance holds a resource reference for the part.
        bool held = false;
    };
    /// Parts in load order: dress, helmet, goggles, gloves, boots, ski, sticks.
    static constexpr std::array<EPlayerItemType, 7> LOAD_ORDER = {
        EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Goggles, EPlayerItemType::Gloves,
        EPlayerItemType::Boots, EPlayerItemType::Ski,    EPlayerItemType::Sticks,
    };

    const PartSlot& Slot(EPlayerItemType part) const;
    PartSlot& Slot(EPlayerItemType part);
    /// Resolved item ids of a definition in LOAD_ORDER (-1 where the catalogue has nothing).
    static std::array<std::int32_t, 7> ResolveParts(const PlayerOutfitDefinition& definition);
    void SetDisplayValues(const TrackPlayerSettings& settings, const std::string& playerName);
    /// Loads the material of one slot's item, taking one reference when it loads.
    engine::Task<void> LoadSlot(std::size_t index);
    /// Gives back the reference of one slot, if it holds one.
    void ReleaseSlot(std::size_t index);
    void ReleaseHeld();

    std::array<PartSlot, 7> mParts = {
        PartSlot{EPlayerItemType::Dress},  PartSlot{EPlayerItemType::Helmet}, PartSlot{EPlayerItemType::Goggles},
        PartSlot{EPlayerItemType::Gloves}, PartSlot{EPlayerItemType::Boots},  PartSlot{EPlayerItemType::Ski},
        PartSlot{EPlayerItemType::Sticks},
    };
    std::int32_t mStartNumber = -1;
    std::string mCountryCode;
    std::string mPlayerName;
    PlayerOutfitDefinition::ESex mSex = PlayerOutfitDefinition::ESex::Male;
    engine::Color mColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    bool mIsLoaded = false;
};

} // namespace korveld
