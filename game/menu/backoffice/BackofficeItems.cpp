/*
 * Maps catalogue items to dropdown options and ids to display texts, reads the item and count
 * fields, and decides whether a popup may open. A dropdown position serves directly as an index
 * into the catalogue's item list, so filling and reading have to keep the same order. Each lookup
 * fetches the catalogue again and copes with its absence, so callers get plain values and fallback
 * texts instead of pointers.
 */
#include "game/menu/backoffice/BackofficeItems.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/MenuManager.h"
#include "game/core/Popup.h"
#include "game/model/ModelEnums.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TextFields.h"

#include <vector>

namespace korveld::backoffice
{

void FillItemDropdown(engine::Dropdown* dropdown)
{
    if (dropdown == nullptr)
    {
        return;
    }
    // One option goes in per item, with none skipped or sorted, because ItemIdAt later takes the
    // option's position as the list index.
    std::vector<engine::Dropdown::OptionData> options;
    if (PlayerItemDB* catalogue = PlayerItemDB::Get())
    {
        options.reserve(catalogue->Items.size());
        for (const PlayerItem& item : catalogue->Items)
        {
            options.push_back({item.Name, {}});
        }
    }
    dropdown->SetOptions(std::move(options));
}

std::optional<std::int32_t> ItemIdAt(int position)
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    // With three items, positions 0 to 2 pass, while 3 and -1 give none.
    if (catalogue == nullptr || position < 0 || static_cast<std::size_t>(position) >= catalogue->Items.size())
    {
        return std::nullopt;
    }
    return catalogue->Items[static_cast<std::size_t>(position)].Id;
}

namespace
{
const PlayerItem* Find(std::int32_t itemId)
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    return catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
}
} // namespace

std::string ItemName(std::int32_t itemId)
{
    const PlayerItem* item = Find(itemId);
    return item != nullptr ? item->Name : "unknown item " + std::to_string(itemId);
}

std::string ItemTypeName(std::int32_t itemId)
{
    const PlayerItem* item = Find(itemId);
    return item != nullptr ? ToString(item->OutfitPart) : "Unknown";
}

std::optional<std::int32_t> ParseCount(const std::string& text)
{
    return textfields::ParseInt32(text);
}

std::optional<ItemChoice> ReadItemChoice(const engine::Dropdown* dropdown, const engine::InputField* count)
{
    if (dropdown == nullptr || count == nullptr)
    {
        return std::nullopt;
    }
    const int position = dropdown->GetValue();
    const std::optional<std::int32_t> itemId = ItemIdAt(position);
    const std::optional<std::int32_t> number = ParseCount(count->GetText());
    // Tests for presence, not for value, so a typed 0 still counts as a number.
    if (!itemId || !number)
    {
        return std::nullopt;
    }
    return ItemChoice{position, *itemId, *number};
}

bool Admit(Popup& popup, bool ownParameters)
{
    // The build test comes first, so outside development builds that message is logged even when
    // the parameters are wrong too.
    if (!engine::Platform::Get().IsDevelopmentBuild())
    {
        engine::Log::Error(popup.TypeName() + " is only available in development builds");
    }
    else if (!ownParameters)
    {
        engine::Log::Error("invalid parameters");
    }
    else
    {
        return true;
    }
    if (MenuManager* manager = popup.GetMenuManager())
    {
        manager->ClosePopup(&popup);
    }
    return false;
}

void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

void Bind(engine::Button* button, std::function<void()> action)
{
    // This adds a listener and replaces none, so binding a button twice runs both actions on one
    // click.
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

} // namespace korveld::backoffice
