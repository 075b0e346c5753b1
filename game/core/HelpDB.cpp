/*
 * Keeps one handle to the help catalogue and searches its categories in order, by name or by page
 * id, so the earlier of two duplicates wins. Returned pointers point into Categories, so changing
 * that vector can leave them dangling.
 */
#include "game/core/HelpDB.h"

#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<HelpDB> gInstance;
}

HelpDB* HelpDB::Get()
{
    return FindSceneCatalogue(gInstance, "HelpDB");
}

void HelpDB::ResetInstance()
{
    gInstance.Reset();
}

const HelpDB::Category* HelpDB::GetCategory(const std::string& identifier) const
{
    for (const auto& category : Categories)
    {
        if (category.Name == identifier)
        {
            return &category;
        }
    }
    return nullptr;
}

const HelpDB::Category* HelpDB::GetCategory(ConfigData::EMenuPageId pageId) const
{
    for (const auto& category : Categories)
    {
        if (category.PageId == pageId)
        {
            return &category;
        }
    }
    return nullptr;
}

} // namespace korveld
