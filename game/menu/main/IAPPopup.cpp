/*
 * Shows the shop as a popup with one row per store item of the chosen category, and offers a
 * preview for items outside the packages category. Opening or switching category rebuilds the rows
 * through RefreshList, which takes its items from the purchase controller or, where no payment
 * store exists, from the built-in catalogue. A click on a row travels through the element's
 * callback back to the popup, which answers with a message or a preview choice. Sprites loaded for
 * the rows are recorded and stay held until the popup closes.
 */
#include "game/menu/main/IAPPopup.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPurchaseController.h"
#include "game/core/AreaDB.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/model/IResourceLoader.h"
#include "game/model/PlayerItemDB.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{
// Without a translation database this is false, and the rows then show the default description.
bool GermanTexts()
{
    const TranslationDB* phrases = TranslationDB::Get();
    return phrases != nullptr && phrases->Language() == TranslationDB::ELanguage::German;
}

// Changes only x, so the vertical position of the list survives.
void MoveToLeftEdge(engine::RectTransform* content)
{
    if (content != nullptr)
    {
        engine::Vector2 position = content->GetAnchoredPosition();
        position.x = 0.0f;
        content->SetAnchoredPosition(position);
    }
}

} // namespace

// Gives the ski area that an item unlocks, or null when there is nothing to preview: the item is
// unknown, is not a token, or no area belongs to it.
const AreaData* ShopPreviewArea(std::int32_t playerItemId)
{
    const PlayerItemDB* items = PlayerItemDB::Get();
    const PlayerItem* item = items != nullptr ? items->Get(playerItemId) : nullptr;
    if (item == nullptr || item->OutfitPart != EPlayerItemType::Token)
    {
        return nullptr;
    }
    const AreaDB* areas = StateService::Get().GetAreaDB();
    return areas != nullptr ? areas->GetByItemId(playerItemId) : nullptr;
}

// ---- IAPElement ----

void IAPElement::Awake()
{
    // Bound here and not in Setup, so filling an element again replaces its id and callback
    // without adding a second click handler.
    BindClick(ButtonBuy, [this] { OnClick(); });
}

void IAPElement::Setup(const std::string& id, engine::Sprite* itemImage, const std::string& itemTitle,
                       const std::string& itemDescription, const std::string& itemPrice, bool enabled, bool onSale,
                       bool purchased, Callback callback)
{
    mId = id;
    mCallback = std::move(callback);
    // Without a new sprite the image keeps the one it already has.
    if (ItemImage != nullptr && itemImage != nullptr)
    {
        ItemImage->SetSprite(itemImage);
    }
    SetText(TextTitle, itemTitle);
    SetText(TextDescription, itemDescription);
    SetText(TextPrice, itemPrice);
    SetInteractable(ButtonBuy, enabled);
    if (TextPrice != nullptr)
    {
        // The first match wins: purchased, then disabled, then on sale. An owned item on sale gets
        // the purchased colour, though its sale image is still shown.
        TextPrice->SetColor(purchased ? ColorPurchased : !enabled ? ColorDisabled : onSale ? ColorSale : ColorDefault);
    }
    mEnabled = enabled;
    if (OnSaleImage != nullptr)
    {
        OnSaleImage->GetGameObject()->SetActive(onSale);
    }
}

// Checks the stored flag as well as the button's own state, so a disabled row stays silent even if
// this is called directly.
void IAPElement::OnClick()
{
    if (mEnabled && mCallback)
    {
        mCallback(mId);
    }
}

// The id, callback and enabled flag are not references into the scene; Setup fills them for each
// new row.
void IAPElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ItemImage);
    context.Remap(TextPrice);
    context.Remap(TextTitle);
    context.Remap(TextDescription);
    context.Remap(ButtonBuy);
    context.Remap(OnSaleImage);
}

// ---- IAPPopup ----

void IAPPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonClose, [this] { Cancel(); });
    BindClick(ButtonHelp, [this] { OnHelpClick(); });
    BindClick(ButtonShowLog, [this] { OnShowLogClick(); });
    if (TogglePackages != nullptr)
    {
        // Switching category changes both toggles, one off and one on. Reacting only to "on"
        // rebuilds the list once per switch.
        TogglePackages->OnValueChanged().AddListener(
            [this](bool on)
            {
                if (on)
                {
                    OnCategoryClick(CATEGORY_PACKAGES);
                }
            });
    }
    if (ToggleSkiareas != nullptr)
    {
        ToggleSkiareas->OnValueChanged().AddListener(
            [this](bool on)
            {
                if (on)
                {
                    OnCategoryClick(CATEGORY_SKIAREAS);
                }
            });
    }
}

// Brings the popup back to a known start: packages selected, no choice pending, log clicks at
// zero. The category and toggles are set before the list is built, and the banner is corrected
// afterwards.
void IAPPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    // Null parameters or ones of another type leave this null. OnItemClick offers a preview only
    // in that case.
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    mOffering = false;
    auto* purchases = ControllerManager::TryGetController<IPurchaseController>();
    SetText(SaleText, purchases != nullptr ? purchases->GetSaleText() : std::string());
    mSelectedCategory = EStoreItemType::Package;
    if (TogglePackages != nullptr)
    {
        // Set silently, because the toggle's listener would otherwise build the list in addition
        // to the call below.
        TogglePackages->SetIsOnWithoutNotify(true);
    }
    if (ToggleSkiareas != nullptr)
    {
        ToggleSkiareas->SetIsOnWithoutNotify(false);
    }
    RefreshList(EStoreItemType::Package);
    // Must follow RefreshList, which is where this flag is worked out. It replaces the sale text
    // set above.
    if (mStoreless)
    {
        // The banner says at once why nothing can be bought.
        SetText(SaleText, TranslationDB::Get(std::string(PURCHASES_UNAVAILABLE)));
    }
    mClickCounter = 0;
}

void IAPPopup::OnOpen()
{
    Popup::OnOpen();
    // Repeated here because the position set during Open may be changed before the popup has
    // finished opening.
    MoveToLeftEdge(Content);
}

void IAPPopup::OnCategoryClick(int id)
{
    if (id == CATEGORY_PACKAGES)
    {
        mSelectedCategory = EStoreItemType::Package;
    }
    else if (id == CATEGORY_SKIAREAS)
    {
        mSelectedCategory = EStoreItemType::SkiArea;
    }
    // The toggles follow the id silently, so a call from code keeps them in step without
    // triggering this method again.
    if (TogglePackages != nullptr)
    {
        TogglePackages->SetIsOnWithoutNotify(id == CATEGORY_PACKAGES);
    }
    if (ToggleSkiareas != nullptr)
    {
        ToggleSkiareas->SetIsOnWithoutNotify(id == CATEGORY_SKIAREAS);
    }
    RefreshList(mSelectedCategory);
}

// Rebuilds the rows from scratch: clears the old ones, gathers items and owned ids, adds a row per
// item of the wanted type, then resets the scroll position.
void IAPPopup::RefreshList(EStoreItemType itemType)
{
    if (Content == nullptr)
    {
        return;
    }
    // Cleared before the checks below, so a missing controller leaves an empty list and not
    // outdated rows.
    ClearChildren(*Content, IAPElementTemplate);
    auto* purchases = ControllerManager::GetController<IPurchaseController>();
    if (purchases == nullptr || IAPElementTemplate == nullptr)
    {
        return;
    }
    // Copies: the controller may rebuild its list while the popup is open.
    std::vector<StoreItem> available = purchases->GetAvailableStoreItems();
    std::vector<std::string> purchasedIds = purchases->GetPurchasedStoreItemIds();
    // Both conditions are needed: an empty list from a platform that does have a store must not be
    // presented as a shop without one.
    mStoreless = available.empty() && purchases->CurrentStoreBackend() == EStoreBackend::None;
    if (mStoreless)
    {
        // No payment store on this platform (the desktop): the catalogue is shown for what it holds, each entry
        // marked as not for sale here, and what the player owns still marked as purchased.
        if (const StoreDB* catalogue = StoreDB::Get())
        {
            available = catalogue->Items;
        }
        // With no store to ask, ownership is derived from the player's inventory. The inventory
        // knows player item ids while the rows compare store ids, so each owned item is translated
        // to its store id.
        purchasedIds.clear();
        const PlayerInventory& inventory = StateService::Get().PlayerState.Inventory;
        for (const StoreItem& item : available)
        {
            if (inventory.HasItem(item.PurchasedPlayerItemId))
            {
                purchasedIds.push_back(item.Id);
            }
        }
    }
    IResourceLoader* loader = IResourceLoader::Instance();
    const bool german = GermanTexts();
    for (const StoreItem& item : available)
    {
        if (item.StoreItemType != itemType)
        {
            continue;
        }
        const bool purchased = std::find(purchasedIds.begin(), purchasedIds.end(), item.Id) != purchasedIds.end();
        engine::Sprite* image = nullptr;
        if (loader != nullptr && !item.ImageName.empty())
        {
            image = loader->LoadInstanceFromResource<engine::Sprite>(item.ImageName);
            if (image != nullptr)
            {
                // Recorded per successful load, duplicates included: two rows with the same image
                // add the name twice and lead to two releases.
                mLoadedImages.push_back(item.ImageName);
            }
        }
        // The order decides the label. An owned item reads as purchased even without a store, and
        // there the not-for-sale label also hides a price tag the catalogue may contain.
        const std::string price = purchased               ? TranslationDB::Get(std::string("purchased"))
                                  : mStoreless            ? TranslationDB::Get(std::string(NOT_FOR_SALE))
                                  : item.PriceTag.empty() ? TranslationDB::Get(std::string("free"))
                                                          : item.PriceTag;
        engine::GameObject* object = InstantiateFromTemplate(*IAPElementTemplate, *Content);
        object->SetActive(true);
        if (auto* element = object->GetComponent<IAPElement>())
        {
            // Only owned items are disabled. Items that are not for sale stay clickable, so that
            // OnItemClick can explain why they cannot be bought.
            element->Setup(item.Id, image, item.Name, german ? item.DescriptionDE : item.Description, price, !purchased,
                           item.OnSale, purchased, [this](const std::string& id) { OnItemClick(id); });
        }
    }
    if (ScrollRect != nullptr)
    {
        // The layout has to be settled first, since a normalized scroll position is relative to
        // the size of the content.
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*Content);
        engine::Canvas::ForceUpdateCanvases();
        ScrollRect->SetNormalizedPosition(engine::Vector2(0.0f, 1.0f));
        ScrollRect->StopMovement();
    }
    MoveToLeftEdge(Content);
}

void IAPPopup::OnItemClick(const std::string& id)
{
    // Ignores clicks while the popup is closing or while an earlier preview choice is still open.
    if (!IsOpeningOrOpen() || mOffering)
    {
        return;
    }
    const StoreDB* catalogue = StoreDB::Get();
    // Without a store the rows come from the catalogue, so the id is looked up there; the
    // controller's list is empty and would report the item as not found.
    if (mStoreless && catalogue != nullptr && catalogue->GetItemById(id) != nullptr)
    {
        auto message = std::make_shared<ErrorMessagePopup::Parameters>(
            TranslationDB::Get(std::string(PURCHASES_UNAVAILABLE)), false);
        OpenPopup(typeid(ErrorMessagePopup), message);
        return;
    }
    auto* purchases = ControllerManager::GetController<IPurchaseController>();
    if (purchases == nullptr || purchases->GetAvailableStoreItemById(id) == nullptr)
    {
        engine::Log::Error("store item " + id + " not found.");
        return;
    }
    if (mParameters == nullptr && mSelectedCategory != EStoreItemType::Package)
    {
        StartTask(OfferPreview(id));
    }
}

// The id is taken by value because the coroutine outlives the click: the row that owns the
// original string may be gone when the answer arrives.
engine::Task<void> IAPPopup::OfferPreview(std::string id)
{
    // Blocks further item clicks during the wait. It is cleared right after the answer, ahead of
    // the early return, so a declined choice leaves the rows usable.
    mOffering = true;
    auto options = std::make_shared<ConfigOptionPopup::Parameters>(
        std::vector<std::string>{TranslationDB::Get(std::string("Preview"))}, nullptr);
    std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(ConfigOptionPopup), options);
    mOffering = false;
    const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(answer.get());
    // A dismissed choice gives no matching result. Index 0 is "Preview", the single option
    // offered, and the popup itself may have closed in the meantime.
    if (choice == nullptr || choice->SelectedOption != 0 || !IsOpeningOrOpen())
    {
        co_return;
    }
    // Looked up again: the catalogue may have changed while the choice was open.
    auto* purchases = ControllerManager::GetController<IPurchaseController>();
    const StoreItem* item = purchases != nullptr ? purchases->GetAvailableStoreItemById(id) : nullptr;
    if (item != nullptr && ShopPreviewArea(item->PurchasedPlayerItemId) != nullptr)
    {
        // The result carries the player item id, not the store id, which is also the key
        // ShopPreviewArea works with.
        Close(std::make_shared<Result>(Result::EStatus::Preview, item->PurchasedPlayerItemId));
        co_return;
    }
    auto message = std::make_shared<ErrorMessagePopup::Parameters>(std::string(NO_PREVIEW), false);
    (void)co_await DisplayPopupModal(typeid(ErrorMessagePopup), message);
}

// Opens the purchase log for testers only, and only after a number of clicks that go unanswered.
void IAPPopup::OnShowLogClick()
{
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    if (player == nullptr || !player->IsTester())
    {
        return;
    }
    // If the limit were 3, clicks 1 to 3 would do nothing and the fourth would open the log. Later
    // clicks open it too, until Open resets the counter. Clicks by non-testers are not counted.
    if (++mClickCounter <= LOG_CLICKS_IGNORED)
    {
        return;
    }
    auto* purchases = ControllerManager::GetController<IPurchaseController>();
    OpenPopup(typeid(LicensePopup),
              std::make_shared<LicensePopup::Parameters>(purchases != nullptr ? purchases->GetLog() : std::string()));
}

void IAPPopup::OnHelpClick()
{
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(std::string("shop"), std::string()));
}

// Closes with a null result, which tells the opener that nothing was chosen.
void IAPPopup::Cancel()
{
    Close(nullptr);
}

void IAPPopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    if (Content != nullptr)
    {
        // The rows show the loaded sprites, so they are cleared before ReleaseImages gives those
        // sprites back.
        ClearChildren(*Content, IAPElementTemplate);
    }
    ReleaseImages();
}

void IAPPopup::ReleaseImages()
{
    // Every load of every refresh is given back once, so switching categories back and forth leaves nothing held.
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        for (const std::string& image : mLoadedImages)
        {
            loader->ReleaseResourceInstance(image);
        }
    }
    // Emptied so that a second Close does not release the same images again.
    mLoadedImages.clear();
}

// Collects the rows from the scene on each call, so there is no separate list to keep in step with
// RefreshList. The template is passed along to be left out.
std::vector<IAPElement*> IAPPopup::Elements() const
{
    std::vector<IAPElement*> elements;
    if (Content == nullptr)
    {
        return elements;
    }
    for (engine::GameObject* child : LiveChildren(*Content, IAPElementTemplate))
    {
        if (auto* element = child->GetComponent<IAPElement>())
        {
            elements.push_back(element);
        }
    }
    return elements;
}

// Covers the scene references only; parameters, recorded images and flags belong to a single
// opening of the popup.
void IAPPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(IAPElementTemplate);
    context.Remap(Content);
    context.Remap(SaleText);
    context.Remap(TogglePackages);
    context.Remap(ToggleSkiareas);
    context.Remap(ScrollRect);
    context.Remap(ButtonClose);
    context.Remap(ButtonHelp);
    context.Remap(ButtonShowLog);
}

} // namespace korveld::menu
