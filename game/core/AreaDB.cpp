/*
 * Searches the area list from the front, so the first entry wins when two share an id.
 */
#include "game/core/AreaDB.h"

#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<AreaDB> gInstance;
}

AreaDB* AreaDB::Get()
{
    return FindSceneCatalogue(gInstance, "AreaDB");
}

void AreaDB::ResetInstance()
{
    gInstance.Reset();
}

const AreaData* AreaDB::GetById(std::int32_t id) const
{
    for (const auto& area : Areas)
    {
        if (area.Id == id)
        {
            return &area;
        }
    }
    return nullptr;
}

// Areas without a shop item hold -1, so asking for -1 finds the first of those, not null.
const AreaData* AreaDB::GetByItemId(std::int32_t itemId) const
{
    for (const auto& area : Areas)
    {
        if (area.ItemId == itemId)
        {
            return &area;
        }
    }
    return nullptr;
}

} // namespace korveld
