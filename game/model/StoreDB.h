#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// Kind of shop entry.
enum class EStoreItemType : std::int32_t
{
    SkiArea = 0,
    Package = 1,
    Outfit = 2,
};

/// One entry of the shop's catalogue (authored).
class StoreItem
{
public:
    std::string Id;
    std::string Name;
    /// English description.
    std::string Description;
    /// German description.
    std::string DescriptionDE;
    /// The price as shown.
    std::string PriceTag;
    /// Resource name of the picture.
    std::string ImageName;
    /// Item id the entry grants.
    std::int32_t PurchasedPlayerItemId = 0;
    /// Store entries a package contains.
    std::vector<std::string> IncludedStoreItemIds;
    bool OnSale = false;
    EStoreItemType StoreItemType = EStoreItemType::SkiArea;
};

/// The shop's catalogue, authored in a scene and found on first use.
class StoreDB : public engine::Component
{
public:
    StoreDB() = default;
    KV_COMPONENT_CLONE(StoreDB)
    std::string TypeName() const override { return "StoreDB"; }

    /// The catalogue of the loaded scenes; logs "could not find StoreDB" and answers null when there is none.
    static StoreDB* Get();
    /// Forgets the remembered catalogue (test fixtures).
    static void ResetInstance();

    /// The first item whose Id equals the text exactly, or null.
    const StoreItem* GetItemById(std::string_view storeItemId) const;

    std::vector<StoreItem> Items;
};

} // namespace korveld
