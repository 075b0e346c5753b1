#pragma once

#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "game/model/IResourceLoader.h"
#include "game/model/PlayerItem.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korveld
{

/// The item catalogue: every item a player can own, authored in a scene. Found on first use through the loaded
/// scenes (`Get()`); loads and releases item assets and icons through the resource service, which counts
/// references. Item ids are unique but need not be dense or in order.
class PlayerItemDB : public engine::Component
{
public:
    /// Item id of the start-point balance.
    static constexpr std::int32_t ITEMID_STARTPOINT = 22;
    /// Item id of the creation-point balance.
    static constexpr std::int32_t ITEMID_CREATIONPOINT = 23;
    /// Item id of the token that makes its owner a tester.
    static constexpr std::int32_t ITEMID_TEST_TOKEN = 81;

    PlayerItemDB() = default;
    KV_COMPONENT_CLONE(PlayerItemDB)
    std::string TypeName() const override { return "PlayerItemDB"; }

    /// The catalogue of the loaded scenes, found on first use and remembered while it lives; logs "could not find
    /// PlayerItemDB" and answers null when there is none (and looks again next time).
    static PlayerItemDB* Get();
    /// Forgets the remembered catalogue (test fixtures).
    static void ResetInstance();

    /// Builds the id-to-index lookup from `Items`; a repeated id is logged and the first one kept. Call it again
    /// after changing `Items`.
    void InitLookup();
    /// The item with that id, or null when the catalogue holds no item with it.
    const PlayerItem* Get(std::int32_t itemId) const;
    /// The item when it exists and is of `itemType`; else the first item of that type; else what Get(itemId)
    /// answered.
    const PlayerItem* GetItemOrDefault(std::int32_t itemId, EPlayerItemType itemType) const;
    /// Every item of that type in catalogue order.
    std::vector<const PlayerItem*> GetItemsOfType(EPlayerItemType itemType) const;

    /// Loads the item's asset as a T (the outfit loads every part as a Material): a built-in resource when the item
    /// has no bundle, else the bundle and then the asset from it. Null for an unknown id or a failed load; a failed
    /// load keeps no reference. Pair every non-null answer with one ReleaseItemAsset.
    template <class T> engine::Task<T*> LoadItemAsset(std::int32_t itemId);
    /// Gives back what LoadItemAsset took: the built-in resource `AssetName`, or the bundle `BundleName`.
    void ReleaseItemAsset(std::int32_t itemId);
    /// The item's icon from the built-in resources under its IconFilename (one reference taken); null for an
    /// unknown id or a Token item (nothing loaded then).
    engine::Sprite* GetSpriteInstance(std::int32_t itemId);
    /// Drops one reference of the icon; nothing for an unknown id or a Token item.
    void ReleaseSpriteInstance(std::int32_t itemId);

    /// The catalogue, authored in the scene.
    std::vector<PlayerItem> Items;

protected:
    void Start() override;

private:
    static IResourceLoader* Loader();

    /// Builds the lookup on first use when the component has not started yet.
    void EnsureLookup() const;

    // A cache of Items, so it may be built from the const lookups.
    mutable std::map<std::int32_t, std::size_t> mLookup;
    mutable bool mHasLookup = false;
};

template <class T> engine::Task<T*> PlayerItemDB::LoadItemAsset(std::int32_t itemId)
{
    const PlayerItem* item = Get(itemId);
    if (item == nullptr)
    {
        co_return nullptr;
    }
    IResourceLoader* loader = Loader();
    if (loader == nullptr)
    {
        co_return nullptr;
    }
    if (item->BundleName.empty())
    {
        co_return loader->LoadInstanceFromResource<T>(item->AssetName);
    }
    // Copies: the catalogue may change while the loads are awaited.
    const std::string bundleName = item->BundleName;
    const std::string assetName = item->AssetName;
    const std::string assetPath = item->AssetPath;
    const bool loaded = co_await loader->LoadBundle(bundleName);
    if (!loaded)
    {
        co_return nullptr;
    }
    T* asset = co_await loader->LoadInstanceFromBundle<T>(bundleName, assetName, assetPath);
    if (asset == nullptr)
    {
        // The caller releases only what it got, so the bundle reference taken above is given back here.
        engine::Log::Error("could not load asset " + assetName + " from bundle " + bundleName);
        loader->ReleaseBundle(bundleName);
    }
    co_return asset;
}

} // namespace korveld
