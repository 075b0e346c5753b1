#pragma once

#include "game/core/Popup.h"
#include "game/model/PlayerInventory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class Dropdown;
class GameObject;
class InputField;
class RectTransform;
class Text;
} // namespace engine

class IPlayerController;

/// One row of the back-office item lists: name, type and count, and a delete button that hands the row's item id
/// to the list.
class InventoryElement : public engine::Component
{
public:
    using Callback = std::function<void(std::int32_t itemId)>;

    KV_COMPONENT_CLONE(InventoryElement)
    std::string TypeName() const override { return "InventoryElement"; }

    engine::Text* TextItemName = nullptr;
    engine::Text* TextItemType = nullptr;
    engine::Text* TextItemCount = nullptr;
    engine::Button* ButtonDelete = nullptr;

    /// Without a callback the delete button is hidden.
    void Setup(const std::string& itemName, std::int32_t itemId, const std::string& itemType, std::int32_t itemCount,
               Callback callback);
    void OnDeleteClick();

    std::int32_t ItemId() const { return mItemId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::int32_t mItemId = 0;
    Callback mCallback;
};

/// A back-office list of one player's things, fetched through the player controller when opened, with rows from
/// the item-row template; destroyed at close. A refused list shows the controller's message.
class DevPlayerListPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::string playerId) : PlayerId(std::move(playerId)) {}
        std::string PlayerId;
    };

    engine::GameObject* ElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::Text* TitleText = nullptr;
    engine::Button* ButtonClose = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Only with a Parameters record, in a development build; shown at once.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnClose() override;

    const std::string& PlayerId() const { return mPlayerId; }
    std::vector<InventoryElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    virtual const char* Title() const = 0;
    virtual void Request(IPlayerController& controller) = 0;
    /// No list: the message is queued and false answered; a list: the rows are destroyed, true answered.
    bool BeginRows(bool hasList, const std::string& message);
    InventoryElement* AddRow();
    IPlayerController* Controller();

    std::string mPlayerId;

private:
    IPlayerController* mPlayerController = nullptr;
};

/// One player's inventory for the back-office: a row per entry with its delete button, and a button that credits
/// items chosen in the item chooser. Everything goes through the player controller; the list is reloaded after
/// every change, whatever its answer.
class DevInventoryPopup : public DevPlayerListPopup
{
public:
    KV_COMPONENT_CLONE(DevInventoryPopup)
    std::string TypeName() const override { return "DevInventoryPopup"; }

    engine::Button* ButtonGiveItem = nullptr;

    void Setup(MenuManager* menuManager) override;

    void InventoryCallback(std::optional<PlayerInventory> inventory, const std::string& message);
    /// The rows' delete: asks first, deletes on Yes, reloads after either answer.
    void DeleteCallback(std::int32_t itemId);
    void OnGiveItemClick();
    /// The chooser's answer: credits `count` of `itemId`, then reloads.
    void GiveItemCallback(std::int32_t itemId, std::int32_t count);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    const char* Title() const override { return "Inventory of "; }
    void Request(IPlayerController& controller) override;

private:
    engine::Task<void> Delete(std::int32_t itemId);
    engine::Task<void> Give(std::int32_t itemId, std::int32_t count);
    engine::Task<void> Reload();
};

/// The item chooser: one catalogue item and a count. Answers the chosen entry's position in the catalogue list
/// and the id of the item there, which is what the operations it feeds take.
class DevPutItemPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::function<void(std::int32_t itemId, std::int32_t count)> callback)
            : Callback(std::move(callback))
        {
        }
        std::function<void(std::int32_t itemId, std::int32_t count)> Callback;
    };
    struct Result : IResult
    {
        Result(int itemIdx, std::int32_t itemId, std::int32_t count) : ItemIdx(itemIdx), ItemId(itemId), Count(count)
        {
        }
        /// Position of the chosen entry in the catalogue list.
        int ItemIdx = 0;
        std::int32_t ItemId = 0;
        std::int32_t Count = 0;
    };

    KV_COMPONENT_CLONE(DevPutItemPopup)
    std::string TypeName() const override { return "DevPutItemPopup"; }

    engine::Dropdown* DropdownItem = nullptr;
    engine::InputField* InputCount = nullptr;
    engine::Button* ButtonOk = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Only with a Parameters record, in a development build; keeps the last choice and count; shown at once.
    void Open(std::shared_ptr<IParameters> parameters) override;
    /// Closes with the choice and calls the callback; a count that is no decimal integer (or an empty catalogue)
    /// keeps the chooser open.
    void OnOkClick();
    void Cancel();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::function<void(std::int32_t, std::int32_t)> mCallback;
};

} // namespace korveld
