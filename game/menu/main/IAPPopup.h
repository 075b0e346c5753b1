#pragma once

#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "game/core/Popup.h"
#include "game/model/StoreDB.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
struct AreaData;
}

namespace korveld::menu
{

/// The ski area a shop entry's granted player item sells, or null: the item must exist, be a token and stand for
/// an area of the area catalogue.
const AreaData* ShopPreviewArea(std::int32_t playerItemId);

/// One listed shop entry: picture, title, description, price (or the purchased mark) and the sale mark.
class IAPElement : public engine::Component
{
public:
    using Callback = std::function<void(const std::string& storeItemId)>;

    KV_COMPONENT_CLONE(IAPElement)
    std::string TypeName() const override { return "IAPElement"; }

    engine::Image* ItemImage = nullptr;
    engine::Text* TextPrice = nullptr;
    engine::Text* TextTitle = nullptr;
    engine::Text* TextDescription = nullptr;
    engine::Button* ButtonBuy = nullptr;
    engine::Image* OnSaleImage = nullptr;
    /// Price colours; purchased wins over disabled, disabled over on sale.
    engine::Color ColorSale;
    engine::Color ColorDefault;
    engine::Color ColorPurchased;
    engine::Color ColorDisabled;

    /// `itemImage` may be null (the image keeps its sprite). The buy button is interactable exactly when
    /// `enabled`; the sale mark shows exactly when `onSale`.
    void Setup(const std::string& id, engine::Sprite* itemImage, const std::string& itemTitle,
               const std::string& itemDescription, const std::string& itemPrice, bool enabled, bool onSale,
               bool purchased, Callback callback);
    /// Hands the id to the callback while the element is enabled.
    void OnClick();
    const std::string& Id() const { return mId; }
    bool Enabled() const { return mEnabled; }

    void Awake() override;
    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::string mId;
    Callback mCallback;
    bool mEnabled = false;
};

/// The in-game shop: the shop controller's catalogue by category (packages or ski areas), each entry with its
/// price or purchased mark, and the sale banner. A ski-area entry can be previewed: the popup then answers the
/// player item the entry grants, for the opener to show that area.
class IAPPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::int32_t playerItemId) : PlayerItemId(playerItemId) {}
        std::int32_t PlayerItemId = 0;
    };
    struct Result : IResult
    {
        enum class EStatus : std::int32_t
        {
            None = 0,
            Preview = 1,
        };
        Result(EStatus status, std::int32_t itemId) : Status(status), ItemId(itemId) {}
        EStatus Status = EStatus::None;
        /// A player item id.
        std::int32_t ItemId = 0;
    };

    /// Clicks on the log control a tester makes before the log shows.
    static constexpr int LOG_CLICKS_IGNORED = 8;
    /// The category switches' ids.
    static constexpr int CATEGORY_PACKAGES = 0;
    static constexpr int CATEGORY_SKIAREAS = 1;
    static constexpr const char* NO_PREVIEW = "No preview available";
    /// Where the platform has no payment store: the price of an entry not owned, and the banner and the answer to
    /// a click on an entry (phrase keys).
    static constexpr const char* NOT_FOR_SALE = "unavailable";
    static constexpr const char* PURCHASES_UNAVAILABLE = "Purchases are not possible in this version of the game.";

    KV_COMPONENT_CLONE(IAPPopup)
    std::string TypeName() const override { return "IAPPopup"; }

    engine::GameObject* IAPElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::Text* SaleText = nullptr;
    engine::Toggle* TogglePackages = nullptr;
    engine::Toggle* ToggleSkiareas = nullptr;
    /// Optional.
    engine::ScrollRect* ScrollRect = nullptr;
    engine::Button* ButtonClose = nullptr;
    engine::Button* ButtonHelp = nullptr;
    engine::Button* ButtonShowLog = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnOpen() override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void OnCategoryClick(int id);
    void RefreshList(EStoreItemType itemType);
    void OnItemClick(const std::string& id);
    void OnShowLogClick();
    void OnHelpClick();
    void Cancel();

    EStoreItemType SelectedCategory() const { return mSelectedCategory; }
    /// Whether the list shows the catalogue of a platform without a payment store.
    bool IsStoreless() const { return mStoreless; }
    /// The listed elements, in order.
    std::vector<IAPElement*> Elements() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> OfferPreview(std::string id);
    void ReleaseImages();

    std::shared_ptr<Parameters> mParameters;
    int mClickCounter = 0;
    EStoreItemType mSelectedCategory = EStoreItemType::Package;
    bool mOffering = false;
    /// The platform has no payment store: the whole catalogue is listed, nothing can be bought.
    bool mStoreless = false;
    /// Pictures loaded since the popup opened, one reference each; given back when it closes.
    std::vector<std::string> mLoadedImages;
};

} // namespace korveld::menu
