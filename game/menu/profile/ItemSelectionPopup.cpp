/*
 * Lists the owned items of one type and reports the one tapped. Open asks for the icons, takes the
 * items from the inventory and clones one row per item from the template. Each row carries its
 * position in mItems; a tap brings that position to OnItemClick, which turns it into an item id,
 * closes the popup and calls the opener back. Close also has the screen controller release icons,
 * so the next opening asks for them again.
 */
#include "game/menu/profile/ItemSelectionPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/model/PlayerItem.h"

namespace korveld::menu
{

void ItemElement::Setup(int index, engine::Sprite* image, const std::string& itemName,
                        std::function<void(int)> callback)
{
    mIndex = index;
    mCallback = std::move(callback);
    if (image != nullptr && Image != nullptr)
    {
        Image->SetSprite(image);
    }
    SetText(ItemName, itemName);
    BindClick(Button, [this] { OnClick(); });
}

void ItemElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void ItemElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Image);
    context.Remap(ItemName);
    context.Remap(Button);
}

void ItemSelectionPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonCancel, [this] { Cancel(); });
}

void ItemSelectionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    mParameters = own;
    auto* screen = ControllerManager::GetController<IPlayerScreenController>();
    if (screen != nullptr)
    {
        // The icons are requested before the rows are built, because each row asks for its icon
        // below.
        screen->LoadCategoryItemIcons(own->ItemType);
    }
    mItems = StateService::Get().PlayerState.Inventory.GetItemsOfType(own->ItemType);
    mRows.clear();
    if (Content == nullptr || ItemElementTemplate == nullptr)
    {
        return;
    }
    // Rows of an earlier opening are cleared first; the template is passed along because the loop
    // still clones from it.
    ClearChildren(*Content, ItemElementTemplate);
    for (int i = 0; i < static_cast<int>(mItems.size()); ++i)
    {
        const PlayerItem* item = mItems[static_cast<std::size_t>(i)];
        engine::GameObject* row = InstantiateFromTemplate(*ItemElementTemplate, *Content);
        auto* element = row->GetComponent<ItemElement>();
        if (element == nullptr)
        {
            continue;
        }
        // The row gets its index in mItems, not in mRows: a clone without an ItemElement is
        // skipped, so mRows can be shorter.
        element->Setup(i, screen != nullptr ? screen->GetIconForItem(item->Id) : nullptr,
                       TranslationDB::Get(item->Name), [this](int idx) { OnItemClick(idx); });
        mRows.push_back(element);
    }
}

void ItemSelectionPopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    if (auto* screen = ControllerManager::TryGetController<IPlayerScreenController>())
    {
        screen->ReleaseIcons(true);
    }
}

void ItemSelectionPopup::OnItemClick(int idx)
{
    if (idx < 0 || idx >= static_cast<int>(mItems.size()) || mParameters == nullptr)
    {
        return;
    }
    // The id is read before closing, so nothing after Close depends on mItems.
    const std::int32_t id = mItems[static_cast<std::size_t>(idx)]->Id;
    // The popup closes first, so the caller may open further popups from its callback.
    std::shared_ptr<Parameters> parameters = mParameters;
    // The local pointer keeps the parameters and their callback alive even if mParameters is
    // replaced meanwhile.
    Close(std::make_shared<Result>(id));
    if (parameters->Callback)
    {
        parameters->Callback(parameters->ItemType, id);
    }
}

std::vector<ItemElement*> ItemSelectionPopup::Rows() const
{
    return mRows;
}

void ItemSelectionPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ItemElementTemplate);
    context.Remap(Content);
    context.Remap(ButtonCancel);
}

} // namespace korveld::menu
