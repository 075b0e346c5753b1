/*
 * Serves catalogue items by id through a map from item id to position in Items, and loads or
 * releases their assets and icons through the resource service. The map is built lazily: every id
 * lookup runs EnsureLookup, which does its work once until InitLookup drops the flag. Returned
 * item pointers point into Items, so they hold only while that vector is not changed. A release
 * derives the resource or bundle name from the item again rather than remembering what was loaded.
 */
#include "game/model/PlayerItemDB.h"

#include "engine/scene/Handle.h"
#include "engine/scene/SceneManager.h"
#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<PlayerItemDB> gInstance;
}

PlayerItemDB* PlayerItemDB::Get()
{
    PlayerItemDB* found = FindSceneCatalogue(gInstance, "PlayerItemDB");
    if (found != nullptr)
    {
        // The catalogue may be found before its Start has run, so the lookup is prepared here as
        // well.
        found->EnsureLookup();
    }
    return found;
}

void PlayerItemDB::ResetInstance()
{
    gInstance.Reset();
}

void PlayerItemDB::Start()
{
    EnsureLookup();
}

void PlayerItemDB::EnsureLookup() const
{
    if (mHasLookup)
    {
        return;
    }
    mLookup.clear();
    for (std::size_t i = 0; i < Items.size(); ++i)
    {
        // emplace leaves an existing key alone, so with id 7 at positions 2 and 5 the map keeps 2.
        if (!mLookup.emplace(Items[i].Id, i).second)
        {
            engine::Log::Error("PlayerItemDB: item id " + std::to_string(Items[i].Id) + " is used twice");
        }
    }
    mHasLookup = true;
}

void PlayerItemDB::InitLookup()
{
    // EnsureLookup returns at once while the flag is set, so it must be cleared to force a
    // rebuild.
    mHasLookup = false;
    EnsureLookup();
}

const PlayerItem* PlayerItemDB::Get(std::int32_t itemId) const
{
    // Ids are the catalogue's own numbers, not positions in Items: a catalogue may leave gaps or list items in any
    // order, so the lookup alone decides.
    EnsureLookup();
    auto it = mLookup.find(itemId);
    return it == mLookup.end() ? nullptr : &Items[it->second];
}

const PlayerItem* PlayerItemDB::GetItemOrDefault(std::int32_t itemId, EPlayerItemType itemType) const
{
    const PlayerItem* item = Get(itemId);
    if (item != nullptr && item->OutfitPart == itemType)
    {
        return item;
    }
    for (const PlayerItem& candidate : Items)
    {
        if (candidate.OutfitPart == itemType)
        {
            return &candidate;
        }
    }
    // No item has the wanted type, so this is either null or an item of another type.
    return item;
}

std::vector<const PlayerItem*> PlayerItemDB::GetItemsOfType(EPlayerItemType itemType) const
{
    std::vector<const PlayerItem*> result;
    for (const PlayerItem& item : Items)
    {
        if (item.OutfitPart == itemType)
        {
            result.push_back(&item);
        }
    }
    return result;
}

IResourceLoader* PlayerItemDB::Loader()
{
    IResourceLoader* loader = IResourceLoader::Instance();
    if (loader == nullptr)
    {
        engine::Log::Error("PlayerItemDB: no resource service registered");
    }
    return loader;
}

void PlayerItemDB::ReleaseItemAsset(std::int32_t itemId)
{
    const PlayerItem* item = Get(itemId);
    IResourceLoader* loader = item != nullptr ? Loader() : nullptr;
    if (loader == nullptr)
    {
        return;
    }
    // The same test as in LoadItemAsset; BundleName must not change between load and release, or
    // the wrong kind of reference is given back.
    if (item->BundleName.empty())
    {
        loader->ReleaseResourceInstance(item->AssetName);
    }
    else
    {
        loader->ReleaseBundle(item->BundleName);
    }
}

engine::Sprite* PlayerItemDB::GetSpriteInstance(std::int32_t itemId)
{
    const PlayerItem* item = Get(itemId);
    if (item == nullptr || item->OutfitPart == EPlayerItemType::Token)
    {
        return nullptr;
    }
    IResourceLoader* loader = Loader();
    return loader != nullptr ? loader->LoadInstanceFromResource<engine::Sprite>(item->IconFilename()) : nullptr;
}

void PlayerItemDB::ReleaseSpriteInstance(std::int32_t itemId)
{
    const PlayerItem* item = Get(itemId);
    // Tokens have no icon and GetSpriteInstance takes nothing for them, so there is nothing to give back.
    if (item == nullptr || item->OutfitPart == EPlayerItemType::Token)
    {
        return;
    }
    if (IResourceLoader* loader = Loader())
    {
        loader->ReleaseResourceInstance(item->IconFilename());
    }
}

} // namespace korveld
