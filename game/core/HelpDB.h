#pragma once

#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"

#include <string>
#include <vector>

namespace korveld
{

/// The catalogue of help pages: categories tied to menu pages, each with pages naming a text resource (stored per
/// language) and an optional picture. A component of a loaded scene.
class HelpDB : public engine::Component
{
public:
    struct Entry
    {
        std::string Name;
        std::string Title;
        /// Built-in text resource without the language suffix (the help screen appends GetLocalizedFileSuffix()).
        std::string TextFile;
        /// Built-in picture path; empty for none.
        std::string ImageFile;
    };
    struct Category
    {
        std::string Name;
        std::string Title;
        ConfigData::EMenuPageId PageId = ConfigData::EMenuPageId::None;
        std::vector<Entry> Pages;
    };

    KV_COMPONENT_CLONE(HelpDB)
    std::string TypeName() const override { return "HelpDB"; }

    /// Logs "could not find HelpDB" and answers null when absent.
    static HelpDB* Get();
    static void ResetInstance();

    /// First category with exactly that name, or null.
    const Category* GetCategory(const std::string& identifier) const;
    /// First category of that page, or null.
    const Category* GetCategory(ConfigData::EMenuPageId pageId) const;

    std::vector<Category> Categories;
};

} // namespace korveld
