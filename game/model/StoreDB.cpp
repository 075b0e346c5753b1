/*
 * Keeps one file-wide handle to the shop catalogue, which Get passes to the scene lookup and
 * ResetInstance clears; item lookup is a linear scan over Items.
 */
#include "game/model/StoreDB.h"

#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<StoreDB> gInstance;
}

StoreDB* StoreDB::Get()
{
    return FindSceneCatalogue(gInstance, "StoreDB");
}

void StoreDB::ResetInstance()
{
    gInstance.Reset();
}

const StoreItem* StoreDB::GetItemById(std::string_view storeItemId) const
{
    for (const StoreItem& item : Items)
    {
        if (item.Id == storeItemId)
        {
            return &item;
        }
    }
    return nullptr;
}

} // namespace korveld
