/*
 * Lists the items of one player and lets the user delete items or give new ones. The base popup
 * handles opening, clearing and row creation, and leaves fetching the data to the derived class
 * through Request. The inventory popup works in tasks: deleting and giving await the server call
 * and then reload, and each reload ends in InventoryCallback, which rebuilds the rows. All of
 * these calls use the player id stored on opening, so it has to be set before the first request.
 */
#include "game/menu/backoffice/DevInventoryPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/BackofficeItems.h"

namespace korveld
{

using backoffice::Bind;
using backoffice::SetText;

// ---- Row ----

void InventoryElement::Setup(const std::string& itemName, std::int32_t itemId, const std::string& itemType,
                             std::int32_t itemCount, Callback callback)
{
    mItemId = itemId;
    mCallback = std::move(callback);
    SetText(TextItemName, itemName);
    SetText(TextItemType, itemType);
    SetText(TextItemCount, std::to_string(itemCount));
    if (ButtonDelete != nullptr)
    {
        // An empty callback hides the delete button, which lets a list show rows that cannot be
        // deleted. The listener is bound either way, and OnDeleteClick tests the callback again.
        ButtonDelete->GetGameObject()->SetActive(static_cast<bool>(mCallback));
        Bind(ButtonDelete, [this] { OnDeleteClick(); });
    }
}

void InventoryElement::OnDeleteClick()
{
    if (mCallback)
    {
        mCallback(mItemId);
    }
}

void InventoryElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextItemName);
    context.Remap(TextItemType);
    context.Remap(TextItemCount);
    context.Remap(ButtonDelete);
}

// ---- A player's lists ----

void DevPlayerListPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    mPlayerController = ControllerManager::TryGetController<IPlayerController>();
    Bind(ButtonClose, [this] { Close(nullptr); });
}

// Repeats the lookup while the pointer is null, so a controller missing during Setup can still be
// found on opening or at a later action.
IPlayerController* DevPlayerListPopup::Controller()
{
    if (mPlayerController == nullptr)
    {
        mPlayerController = ControllerManager::TryGetController<IPlayerController>();
    }
    return mPlayerController;
}

void DevPlayerListPopup::Open(std::shared_ptr<IParameters> parameters)
{
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    // A null own, from absent or foreign parameters, is refused here, before its player id is
    // read.
    if (!backoffice::Admit(*this, own != nullptr))
    {
        return;
    }
    // Rows of the previous player are removed before the new title is set, so they are not shown
    // under the wrong id while the request runs.
    if (Content != nullptr)
    {
        ClearChildren(*Content, ElementTemplate);
    }
    mPlayerId = own->PlayerId;
    SetText(TitleText, Title() + mPlayerId);
    Popup::Open(std::move(parameters));
    SetVisible(true);
    if (IPlayerController* controller = Controller())
    {
        Request(*controller);
    }
    else
    {
        // Called just for its failure path, which queues the message; the return value has no use
        // here.
        BeginRows(false, "player lists not available");
    }
}

void DevPlayerListPopup::OnClose()
{
    if (Content != nullptr)
    {
        ClearChildren(*Content, ElementTemplate);
    }
    Popup::OnClose();
}

// Returns true only when there is a list and a place for its rows, and has then emptied that
// place. A failed answer queues the message and leaves the existing rows alone.
bool DevPlayerListPopup::BeginRows(bool hasList, const std::string& message)
{
    if (!hasList)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return false;
    }
    if (Content == nullptr || ElementTemplate == nullptr)
    {
        return false;
    }
    ClearChildren(*Content, ElementTemplate);
    return true;
}

// Dereferences Content and ElementTemplate unchecked, so it may be called only after BeginRows has
// returned true. The result is null when no row was created or the row has no InventoryElement.
InventoryElement* DevPlayerListPopup::AddRow()
{
    engine::GameObject* row = InstantiateFromTemplate(*ElementTemplate, *Content);
    return row != nullptr ? row->GetComponent<InventoryElement>() : nullptr;
}

std::vector<InventoryElement*> DevPlayerListPopup::Rows() const
{
    std::vector<InventoryElement*> rows;
    if (Content == nullptr)
    {
        return rows;
    }
    for (engine::GameObject* child : LiveChildren(*Content, ElementTemplate))
    {
        if (auto* row = child->GetComponent<InventoryElement>())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

void DevPlayerListPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ElementTemplate);
    context.Remap(Content);
    context.Remap(TitleText);
    context.Remap(ButtonClose);
}

// ---- Inventory ----

void DevInventoryPopup::Setup(MenuManager* menuManager)
{
    DevPlayerListPopup::Setup(menuManager);
    Bind(ButtonGiveItem, [this] { OnGiveItemClick(); });
}

// The passed controller is ignored because Reload looks it up itself, as it also runs at the end
// of Delete and Give.
void DevInventoryPopup::Request(IPlayerController&)
{
    StartTask(Reload());
}

engine::Task<void> DevInventoryPopup::Reload()
{
    IPlayerController* controller = Controller();
    if (controller == nullptr)
    {
        InventoryCallback(std::nullopt, "inventory not available");
        co_return;
    }
    co_await controller->GetInventory(mPlayerId, [this](std::optional<PlayerInventory> inventory,
                                                        const std::string& message)
                                      { InventoryCallback(std::move(inventory), message); });
}

void DevInventoryPopup::InventoryCallback(std::optional<PlayerInventory> inventory, const std::string& message)
{
    // A missing inventory makes BeginRows return false, so the dereference in the loop below is
    // reached only with a value.
    if (!BeginRows(inventory.has_value(), message))
    {
        return;
    }
    for (const PlayerInventory::Entry& entry : inventory->Entries)
    {
        if (InventoryElement* row = AddRow())
        {
            // The row carries the item id instead of a list position, so a delete still names the
            // right item after the rows were rebuilt. An id such as 42 that the catalogue lacks
            // appears as "unknown item 42" with the type "Unknown".
            row->Setup(backoffice::ItemName(entry.ItemId), entry.ItemId, backoffice::ItemTypeName(entry.ItemId),
                       entry.Count, [this](std::int32_t itemId) { DeleteCallback(itemId); });
        }
    }
}

void DevInventoryPopup::DeleteCallback(std::int32_t itemId)
{
    if (!IsOpen())
    {
        return;
    }
    StartTask(Delete(itemId));
}

// Asks for confirmation, deletes on a yes and reloads in every case. The id is taken by value, so
// it stays valid while the task is suspended, even if the row that supplied it is gone.
engine::Task<void> DevInventoryPopup::Delete(std::int32_t itemId)
{
    auto dialog = std::make_shared<DialogPopup::Parameters>("really delete?", "Yes", "No", nullptr);
    // The task is suspended here until the dialog delivers its answer.
    std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(DialogPopup), dialog);
    // A dialog closed without a result gives null here, which counts as a no.
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(answer.get());
    IPlayerController* controller = Controller();
    // Option 0 is the first button text, "Yes"; any other answer skips the deletion.
    if (choice != nullptr && choice->SelectedOption == 0 && controller != nullptr)
    {
        engine::Log::Info("deleting item: " + std::to_string(itemId));
        DefaultResult result = co_await controller->DeleteItem(mPlayerId, itemId);
        if (!result.Success && mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(result.Message, false);
        }
    }
    // Also reached after a no or a failed deletion, so the rows again show what the server holds.
    co_await Reload();
}

void DevInventoryPopup::OnGiveItemClick()
{
    if (!IsOpen())
    {
        return;
    }
    // The chooser only reports an item and a count; the player id is added later, in Give.
    OpenPopup(typeid(DevPutItemPopup),
              std::make_shared<DevPutItemPopup::Parameters>([this](std::int32_t itemId, std::int32_t count)
                                                            { GiveItemCallback(itemId, count); }));
}

void DevInventoryPopup::GiveItemCallback(std::int32_t itemId, std::int32_t count)
{
    StartTask(Give(itemId, count));
}

// Credits the item and then reloads, whether or not crediting succeeded. Without a controller only
// the reload runs, and it reports "inventory not available".
engine::Task<void> DevInventoryPopup::Give(std::int32_t itemId, std::int32_t count)
{
    if (IPlayerController* controller = Controller())
    {
        DefaultResult result = co_await controller->CreditItem(mPlayerId, itemId, count);
        if (!result.Success && mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(result.Message, false);
        }
    }
    co_await Reload();
}

void DevInventoryPopup::RemapReferences(const engine::CloneContext& context)
{
    // The base class remaps the widgets it declares; without this call a cloned popup would skip
    // its list, title and close button.
    DevPlayerListPopup::RemapReferences(context);
    context.Remap(ButtonGiveItem);
}

// ---- Item chooser ----

void DevPutItemPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    Bind(ButtonOk, [this] { OnOkClick(); });
    Bind(ButtonCancel, [this] { Cancel(); });
}

void DevPutItemPopup::Open(std::shared_ptr<IParameters> parameters)
{
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    if (!backoffice::Admit(*this, own != nullptr))
    {
        return;
    }
    mCallback = own->Callback;
    // Filled before the popup is shown, so the options match the catalogue list that the OK
    // handler indexes.
    backoffice::FillItemDropdown(DropdownItem);
    Popup::Open(std::move(parameters));
    SetVisible(true);
}

void DevPutItemPopup::OnOkClick()
{
    const std::optional<backoffice::ItemChoice> choice = backoffice::ReadItemChoice(DropdownItem, InputCount);
    // An unreadable count or a position outside the catalogue leaves the popup open, so the entry
    // can be corrected.
    if (!IsOpen() || !choice)
    {
        return;
    }
    // Copied first so that the call after Close does not rely on this popup's state. The callback
    // gets the id and count, while the Result also carries the list position.
    auto callback = mCallback;
    Close(std::make_shared<Result>(choice->position, choice->itemId, choice->count));
    if (callback)
    {
        callback(choice->itemId, choice->count);
    }
}

// Closes with no result and skips the callback, so nothing is credited and no reload starts.
void DevPutItemPopup::Cancel()
{
    Close(nullptr);
}

void DevPutItemPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DropdownItem);
    context.Remap(InputCount);
    context.Remap(ButtonOk);
    context.Remap(ButtonCancel);
}

} // namespace korveld
