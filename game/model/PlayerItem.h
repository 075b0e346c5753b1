#pragma once

#include "game/model/ModelEnums.h"

#include <cstdint>
#include <string>

namespace korveld::engine
{
class Material;
}

namespace korveld
{

/// One entry of the item catalogue: an outfit part, a point balance or a token. All values are authored.
class PlayerItem
{
public:
    /// True for the seven outfit parts (Dress, Helmet, Boots, Ski, Gloves, Goggles, Sticks).
    bool IsOutfitItem() const { return IsOutfitItemType(OutfitPart); }
    static bool IsOutfitItemType(EPlayerItemType itemType);
    /// Type name, "_", and the name trimmed with each inner blank turned into "_" ("Helmet_Red_Star").
    std::string IconFilename() const;

    /// Display name; also the base of the icon's file name.
    std::string Name;
    /// Item id: the key of the inventory, the outfit and the server.
    std::int32_t Id = 0;
    EPlayerItemType OutfitPart = EPlayerItemType::Dress;
    /// Bundle holding the item's asset; empty when the asset is a built-in resource.
    std::string BundleName;
    /// Used only by the item-icon capture tool (not owned).
    engine::Material* Material = nullptr;
    /// Asset name (in the bundle, or the built-in resource's path).
    std::string AssetName;
    /// Path of the asset inside its bundle.
    std::string AssetPath;
};

} // namespace korveld
