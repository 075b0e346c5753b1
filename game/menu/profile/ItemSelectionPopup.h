#pragma once

#include "game/core/Popup.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korveld
{
class PlayerItem;
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// One row of the item selection popup: the item's icon and name; a click reports the row's position.
class ItemElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ItemElement)
    std::string TypeName() const override { return "ItemElement"; }

    engine::Image* Image = nullptr;
    engine::Text* ItemName = nullptr;
    engine::Button* Button = nullptr;

    /// Keeps the template's picture when `image` is null.
    void Setup(int index, engine::Sprite* image, const std::string& itemName, std::function<void(int)> callback);
    void OnClick();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    std::function<void(int)> mCallback;
};

/// Lists the items the player owns of one outfit part and answers the one tapped (its catalogue id).
class ItemSelectionPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(EPlayerItemType itemType, std::function<void(EPlayerItemType, std::int32_t)> callback)
            : ItemType(itemType), Callback(std::move(callback))
        {
        }
        EPlayerItemType ItemType = EPlayerItemType::Dress;
        /// Called with the part and the picked item's id after the popup has closed; may be empty.
        std::function<void(EPlayerItemType, std::int32_t)> Callback;
    };
    struct Result : IResult
    {
        explicit Result(std::int32_t selectedItem) : SelectedItem(selectedItem) {}
        std::int32_t SelectedItem = 0;
    };

    KV_COMPONENT_CLONE(ItemSelectionPopup)
    std::string TypeName() const override { return "ItemSelectionPopup"; }

    engine::GameObject* ItemElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    /// Releases every cached icon but those of the worn parts.
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void OnItemClick(int idx);
    void Cancel() { Close(nullptr); }

    /// The rows of the current opening, in list order.
    std::vector<ItemElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::shared_ptr<Parameters> mParameters;
    std::vector<const PlayerItem*> mItems;
    std::vector<ItemElement*> mRows;
};

} // namespace korveld::menu
