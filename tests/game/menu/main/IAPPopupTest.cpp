// The shop popup in the menu the content builder writes: the entries per category with their prices, marks and
// descriptions, the ski-area preview and its refusals, the tester's log, and the pictures' references.
#include "game/menu/main/IAPPopup.h"

#include "apps/contentbuilder/CoreContent.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IPurchaseController.h"
#include "game/core/AreaDB.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/LoginPage.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/CountingSpriteLoader.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/ScreenFakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korveld::menutest
{
namespace
{

using menu::IAPElement;
using menu::IAPPopup;

/// The shop controller's catalogue and purchases as the test sets them.
class FakePurchaseController final : public IPurchaseController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void Initialize() override {}
    EStoreBackend CurrentStoreBackend() override { return EStoreBackend::None; }
    // Hands out a reference to the list itself, so a test that reassigns Items changes what the
    // popup lists at its next refresh.
    const std::vector<StoreItem>& GetAvailableStoreItems() override { return Items; }
    // The fake makes no difference between known and available items: both lookups search Items,
    // and an id that is not there gives null.
    const StoreItem* GetStoreItemById(const std::string& id) override { return GetAvailableStoreItemById(id); }
    const StoreItem* GetAvailableStoreItemById(const std::string& id) override
    {
        for (const StoreItem& item : Items)
        {
            if (item.Id == id)
            {
                // The pointer leads into the Items vector, so it is valid only until a test
                // replaces or clears that list.
                return &item;
            }
        }
        return nullptr;
    }
    std::vector<std::string> GetPurchasedStoreItemIds() override { return Purchased; }
    std::string GetStoreItemIdFromInventoryItemId(std::int32_t) override { return ""; }
    void UpdateAccountUser() override {}
    std::string GetSaleText() override { return SaleText; }
    std::string GetLog() override { return "store ready\n"; }
    std::int32_t GetSaleCount() override { return 0; }

    std::vector<StoreItem> Items;
    std::vector<std::string> Purchased;
    std::string SaleText;
};

/// Records the area the preview asks for; the area "loads" at once.
class FakePreviewRace final : public IController, public menu::IAreaPreviewRace
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void SetupRace(std::string, std::string, WeatherType weather, ChallengeFlags, std::int32_t) override
    {
        Weather = weather;
    }
    // Answers before it returns, so the caller's callback runs inside the call. The weather passed
    // here is dropped; the tests read the one given to SetupRace.
    void LoadArea(std::int32_t areaId, WeatherType, DoneCallback callback) override
    {
        LoadedAreas.push_back(areaId);
        callback(true, "");
    }
    void StartPreviewSequence(std::int32_t, std::function<void()>) override {}
    void RemoveAllPlayers() override {}
    void UnloadArea(bool, DoneCallback callback) override { callback(true, ""); }

    std::vector<std::int32_t> LoadedAreas;
    // Starts as Snow so that a later Sun can only have come from a SetupRace call.
    WeatherType Weather = WeatherType::Snow;
};

// The numbers up to DRESS are item ids and AREA_ID is an area id. Both tokens exist in the item
// catalogue, but only item 7 is the ItemId of an area. AREA_ID differs from all three, so a mix-up
// of area and item ids shows in the tests.
constexpr std::int32_t TOKEN_AREA = 7;
constexpr std::int32_t TOKEN_NO_AREA = 8;
constexpr std::int32_t DRESS = 5;
constexpr int AREA_ID = 4;

// Builds an entry whose texts derive from its id, which lets the tests compute the expected title
// and description. The id pack-b is the odd one out: it has an empty German description and names
// a picture that does not load, while the others share one icon.
StoreItem Entry(const std::string& id, EStoreItemType type, const std::string& price, std::int32_t grants,
                bool onSale = false)
{
    StoreItem item;
    item.Id = id;
    item.Name = "Entry " + id;
    item.Description = "What " + id + " holds.";
    item.DescriptionDE = id == "pack-b" ? "" : "Was " + id + " enthält.";
    item.PriceTag = price;
    item.PurchasedPlayerItemId = grants;
    item.OnSale = onSale;
    item.StoreItemType = type;
    item.ImageName = id == "pack-b" ? "shop/missing" : "ui/icons/mountain";
    return item;
}

// Puts a real shop popup in front of fake controllers and small databases. SetUp fills the
// catalogue before a test opens the popup; tests that need another offer change Shop->Items first
// and then call Open, or refresh the list through a category toggle.
class IAPPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto purchases = std::make_unique<FakePurchaseController>();
        auto players = std::make_unique<FakePlayerController>();
        auto preview = std::make_unique<FakePreviewRace>();
        // The raw pointers are taken before the moves below, because the unique_ptrs are empty
        // once ControllerManager owns the fakes.
        Shop = purchases.get();
        Players = players.get();
        Preview = preview.get();
        ControllerManager::Instance().Init(nullptr, &Backend, &StateService::Get(), nullptr);
        ControllerManager::Instance().Register(std::move(purchases));
        ControllerManager::Instance().Register(std::move(players));
        ControllerManager::Instance().Register(std::move(preview));
        ASSERT_TRUE(Menu.Settle());
        // Packages cover the price and mark cases: pack-a is on sale, pack-b has no price, and
        // pack-c is on sale and also purchased. The ski areas differ in what they grant: a token
        // with an area, an item that is no token, and a token without an area.
        Shop->Items = {Entry("pack-a", EStoreItemType::Package, "4,99 €", 1, true),
                       Entry("pack-b", EStoreItemType::Package, "", 2),
                       Entry("pack-c", EStoreItemType::Package, "1,99 €", 3, true),
                       Entry("area-ok", EStoreItemType::SkiArea, "2,99 €", TOKEN_AREA),
                       Entry("area-dress", EStoreItemType::SkiArea, "2,99 €", DRESS),
                       Entry("area-none", EStoreItemType::SkiArea, "2,99 €", TOKEN_NO_AREA),
                       Entry("outfit", EStoreItemType::Outfit, "0,99 €", DRESS)};
        Shop->Purchased = {"pack-c"};
        Shop->SaleText = "Winter sale!";

        auto* areas = Menu.MenuScene().CreateGameObject("Areas")->AddComponent<AreaDB>();
        AreaData area;
        area.Id = AREA_ID;
        area.Name = "Nordwand";
        area.ItemId = TOKEN_AREA;
        areas->Areas = {area};
        // Points at the element inside the database, so tests can change the area the menu sees.
        // Adding to Areas afterwards could move the element and leave this pointer dangling.
        Area = &areas->Areas[0];
        AreaDB::ResetInstance();
        auto* items = Menu.MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
        // The catalogue's ids are its positions.
        for (std::int32_t id = 0; id < 10; ++id)
        {
            PlayerItem item;
            item.Id = id;
            item.Name = "Item " + std::to_string(id);
            // Ids 7 and 8 become tokens and the other eight are dresses, which includes the DRESS
            // id 5 that area-dress grants.
            item.OutfitPart = id == TOKEN_AREA || id == TOKEN_NO_AREA ? EPlayerItemType::Token : EPlayerItemType::Dress;
            items->Items.push_back(item);
        }
        // Comes after the loop because the lookup is built from the filled list; ShippedCatalogue
        // calls it again when it has added items.
        items->InitLookup();
        PlayerItemDB::ResetInstance();
    }

    IAPPopup& Popup() { return *Menu.Menu().GetPopup<IAPPopup>(); }
    // Starts the popup as a modal task and returns while it is still showing. Result and flag are
    // cleared first so that a second opening in one test is not judged by the first one's answer.
    // A failed assertion here ends only this helper, not the calling test.
    void Open()
    {
        mResult.reset();
        mDone = false;
        Menu.Menu().StartTask(Modal());
        Menu.Flush();
        ASSERT_TRUE(Popup().IsOpen());
    }
    // Waits for the popup's answer. Cancelling gives a null result, the same value as before any
    // answer, so mDone is what tells a closed popup from an open one.
    engine::Task<void> Modal()
    {
        mResult = co_await Menu.Menu().DisplayPopupModal(typeid(IAPPopup), nullptr);
        mDone = true;
    }
    std::vector<std::string> ListedIds()
    {
        std::vector<std::string> ids;
        for (IAPElement* element : Popup().Elements())
        {
            ids.push_back(element->Id());
        }
        return ids;
    }
    // Searches the current list at each call, so fetch an element again after a refresh instead of
    // keeping the reference. An unknown id throws, which GoogleTest reports as a failure of the
    // running test.
    IAPElement& Element(const std::string& id)
    {
        for (IAPElement* element : Popup().Elements())
        {
            if (element->Id() == id)
            {
                return *element;
            }
        }
        throw std::runtime_error("no element " + id);
    }
    // Clicks the widget's game object through the menu driver, whereas the tests that call OnClick
    // on an element go straight to its handler.
    void Click(engine::Component* widget)
    {
        ASSERT_NE(widget, nullptr);
        Menu.Drive().Click(*widget->GetGameObject());
        Menu.Flush();
    }
    void ShowSkiAreas() { Click(Popup().ToggleSkiareas); }
    /// The shop's catalogue as shipped; empty (with a failure) when it does not read.
    std::vector<StoreItem> ShippedCatalogue()
    {
        // The item catalogue as shipped runs up to the tester token; the shop's entries grant from it.
        PlayerItemDB* items = PlayerItemDB::Get();
        if (items == nullptr)
        {
            ADD_FAILURE() << "no item catalogue";
            return {};
        }
        // Continues the list at its own size, so an id stays equal to its position: after SetUp's
        // ten items the first one added is 10, and the last is the tester token itself. A second
        // call finds the list long enough and adds nothing.
        for (auto id = static_cast<std::int32_t>(items->Items.size()); id <= PlayerItemDB::ITEMID_TEST_TOKEN; ++id)
        {
            PlayerItem item;
            item.Id = id;
            items->Items.push_back(item);
        }
        items->InitLookup();
        // The reader gets the padded item list because it rejects an entry whose granted item is
        // not in it.
        auto catalogue = content::ReadStoreCatalogue(
            std::filesystem::path(KORVELD_SOURCE_DIR) / "content/core/store.json", items->Items);
        if (!catalogue)
        {
            ADD_FAILURE() << catalogue.Error();
            return {};
        }
        return catalogue.Value();
    }

    // Declared ahead of the menu host and therefore destroyed after it, since members go in
    // reverse order.
    testing::NullBackendService Backend;
    MenuTestHost Menu;
    CountingSpriteLoader Loader;
    // This and the next two pointers do not own their fakes; ControllerManager does.
    FakePurchaseController* Shop = nullptr;
    FakePlayerController* Players = nullptr;
    FakePreviewRace* Preview = nullptr;
    AreaData* Area = nullptr;
    std::shared_ptr<Popup::IResult> mResult;
    bool mDone = false;
};

TEST_F(IAPPopupTest, EachCategoryListsItsEntriesWithPriceMarksAndColours)
{
    Open();
    EXPECT_EQ(Popup().SelectedCategory(), EStoreItemType::Package);
    EXPECT_TRUE(Popup().TogglePackages->IsOn());
    EXPECT_EQ(Popup().SaleText->GetText(), "Winter sale!");
    ASSERT_EQ(ListedIds(), (std::vector<std::string>{"pack-a", "pack-b", "pack-c"}));

    struct Case
    {
        const char* id;
        const char* price;
        bool interactable;
        bool saleMark;
        // A pointer to member: the case names which colour field of the element is expected, and
        // the comparison below reads that field from the element under test.
        engine::Color IAPElement::*color;
    };
    // A purchased entry shows the purchased mark in its colour even on sale; no price tag reads "free".
    const Case cases[] = {
        {"pack-a", "4,99 €", true, true, &IAPElement::ColorSale},
        {"pack-b", "free", true, false, &IAPElement::ColorDefault},
        {"pack-c", "purchased", false, true, &IAPElement::ColorPurchased},
    };
    for (const Case& c : cases)
    {
        IAPElement& element = Element(c.id);
        EXPECT_EQ(element.TextPrice->GetText(), c.price) << c.id;
        EXPECT_EQ(element.ButtonBuy->IsInteractable(), c.interactable) << c.id;
        EXPECT_EQ(element.Enabled(), c.interactable) << c.id;
        // For pack-c the sale image stays on although the entry is purchased; only its price text
        // and colour switch to the purchased look.
        EXPECT_EQ(element.OnSaleImage->GetGameObject()->IsActiveSelf(), c.saleMark) << c.id;
        EXPECT_EQ(element.TextPrice->GetColor(), element.*c.color) << c.id;
        EXPECT_EQ(element.TextTitle->GetText(), std::string("Entry ") + c.id);
        EXPECT_EQ(element.TextDescription->GetText(), std::string("What ") + c.id + " holds.");
    }
    Menu.Snapshot("popup_shop");

    ShowSkiAreas();
    EXPECT_EQ(Popup().SelectedCategory(), EStoreItemType::SkiArea);
    EXPECT_FALSE(Popup().TogglePackages->IsOn());
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"area-ok", "area-dress", "area-none"}));
    Menu.Snapshot("popup_shop_skiareas");

    // An unknown category id keeps the category but refreshes the list.
    Popup().OnCategoryClick(7);
    EXPECT_EQ(Popup().SelectedCategory(), EStoreItemType::SkiArea);
    EXPECT_EQ(ListedIds().size(), 3u);

    // A new opening starts on the packages again.
    Popup().Cancel();
    Menu.Flush();
    EXPECT_TRUE(mDone);
    // A cancelled shop finishes the modal with no result object, which separates it from a preview
    // request.
    EXPECT_EQ(mResult, nullptr);
    Open();
    EXPECT_EQ(Popup().SelectedCategory(), EStoreItemType::Package);
    EXPECT_EQ(ListedIds().size(), 3u);
}

TEST_F(IAPPopupTest, TheShippedCatalogueIsListedWithThePricesTheStoreAnswers)
{
    // The platform's store names the price of every product it offers.
    Shop->Items = ShippedCatalogue();
    ASSERT_FALSE(Shop->Items.empty());
    for (StoreItem& entry : Shop->Items)
    {
        entry.PriceTag = "1,99 €";
    }
    Shop->Purchased = {"korveld.creationpoints.5"};
    Shop->SaleText = "";
    Open();
    const std::vector<std::string> packages{"korveld.startpoints.10", "korveld.creationpoints.5", "korveld.outfit.gold",
                                            "korveld.bundle.starter"};
    ASSERT_EQ(ListedIds(), packages);
    EXPECT_EQ(Element("korveld.startpoints.10").TextTitle->GetText(), "10 Start Points");
    EXPECT_EQ(Element("korveld.startpoints.10").TextDescription->GetText(),
              "Ten start points for races of the competitions.");
    EXPECT_EQ(Element("korveld.creationpoints.5").TextPrice->GetText(), "purchased");
    for (const std::string& id : packages)
    {
        // Every entry has a picture of the built-in icons.
        EXPECT_GT(Loader.References[Shop->GetStoreItemById(id)->ImageName], 0) << id;
    }
    Menu.Snapshot("popup_shop_shipped");
}

TEST_F(IAPPopupTest, WithoutAPaymentStoreTheCatalogueIsShownAndABuyClickSaysWhy)
{
    // The desktop's store offers nothing: the shop lists the shipped catalogue, marks what the player owns and
    // answers a click with the reason instead of a purchase.
    Menu.MenuScene().CreateGameObject("StoreDB")->AddComponent<StoreDB>()->Items = ShippedCatalogue();
    StoreDB::ResetInstance();
    Shop->Items.clear();
    // With the controller's purchases empty, the purchased mark expected below has to come from
    // the player's inventory.
    Shop->Purchased.clear();
    PlayerInventory& inventory = StateService::Get().PlayerState.Inventory;
    inventory.AddItem(23, 5);
    Open();
    EXPECT_TRUE(Popup().IsStoreless());
    const std::vector<std::string> packages{"korveld.startpoints.10", "korveld.creationpoints.5", "korveld.outfit.gold",
                                            "korveld.bundle.starter"};
    ASSERT_EQ(ListedIds(), packages);
    EXPECT_EQ(Popup().SaleText->GetText(), IAPPopup::PURCHASES_UNAVAILABLE);
    IAPElement& points = Element("korveld.startpoints.10");
    EXPECT_EQ(points.TextPrice->GetText(), IAPPopup::NOT_FOR_SALE);
    EXPECT_EQ(points.TextTitle->GetText(), "10 Start Points");
    // The entry stays clickable although it cannot be bought, because the click is what brings up
    // the explanation. The owned entry is disabled as usual.
    EXPECT_TRUE(points.Enabled());
    IAPElement& owned = Element("korveld.creationpoints.5");
    EXPECT_EQ(owned.TextPrice->GetText(), "purchased");
    EXPECT_FALSE(owned.Enabled());
    Menu.Snapshot("popup_shop_without_store");

    // Capturing starts before the click so that the check below can prove the entry was found: an
    // id the shop does not know logs "not found", as the refusal test shows.
    engine::LogCapture log;
    points.OnClick();
    Menu.Flush();
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpeningOrOpen());
    EXPECT_EQ(message->MessageText->GetText(), IAPPopup::PURCHASES_UNAVAILABLE);
    EXPECT_FALSE(log.Contains("not found"));
    message->Close();
    Menu.Flush();
    // The message sits on top of the shop, so closing it must leave the shop open and the modal
    // unanswered.
    EXPECT_TRUE(Popup().IsOpen());
    EXPECT_FALSE(mDone);

    // A store that answers later lists its own offer again, with its prices.
    Shop->Items = {Entry("pack-a", EStoreItemType::Package, "4,99 €", 1)};
    // A change of Items alone does not redraw the list. Going to the ski areas and back refreshes
    // it, and the refresh also ends the storeless state.
    ShowSkiAreas();
    Click(Popup().TogglePackages);
    EXPECT_FALSE(Popup().IsStoreless());
    EXPECT_EQ(ListedIds(), std::vector<std::string>{"pack-a"});
    EXPECT_EQ(Element("pack-a").TextPrice->GetText(), "4,99 €");
    Popup().Cancel();
    Menu.Flush();
    // The inventory belongs to the shared StateService rather than to the fixture, and SetUp does
    // not empty it, so items left here would still count as owned in later tests of the same
    // process.
    inventory.Clear();
    StoreDB::ResetInstance();
}

TEST(StoreCatalogueSourceTest, MistakesFailNamingTheFile)
{
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("korveld-store-" + std::to_string(::getpid()) + ".json");
    const std::vector<PlayerItem> items(3);
    std::vector<PlayerItem> catalogue = items;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
    {
        // Three items with the ids 0, 1 and 2: the cases that grant 1 or 2 pass the item check,
        // and the one that grants 7 fails it.
        catalogue[i].Id = static_cast<std::int32_t>(i);
    }
    const struct
    {
        const char* text;
        // Holds only a part of the expected message; the loop looks for it inside the error and
        // separately requires the file's path there.
        const char* error; // null: reads
    } cases[] = {
        {R"({"items":[{"id":"a","type":"Package","grants":1},{"id":"b","type":"SkiArea","grants":2,"includes":["a"]}]})",
         nullptr},
        {R"({"items":[{"id":"a","type":"Package","grants":7}]})",
         "entry a grants the item 7, which the item catalogue does not hold"},
        {R"({"items":[{"id":"a","type":"Bundle","grants":1}]})", "entry a has the unknown type \"Bundle\""},
        {R"({"items":[{"id":"a","type":"Package","grants":1},{"id":"a","type":"Package","grants":2}]})",
         "the id a is used twice"},
        {R"({"items":[{"id":"a","type":"Package","grants":1,"includes":["z"]}]})",
         "package a includes the unknown entry z"},
        {R"({"items":[{"type":"Package","grants":1}]})", "an entry has no id"},
        {R"({"items":[{"id":"a","type":"Package","grants":"1"}]})", "\"grants\" is a text, not a whole number"},
        {R"([1])", "is not a JSON object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the reader opens the file. Each case overwrites the one before.
        std::ofstream(file) << c.text;
        auto read = content::ReadStoreCatalogue(file, catalogue);
        if (c.error == nullptr)
        {
            ASSERT_TRUE(read) << read.Error();
            ASSERT_EQ(read.Value().size(), 2u);
            EXPECT_EQ(read.Value()[1].StoreItemType, EStoreItemType::SkiArea);
            // The include names an entry by its id, and a is part of the same file; the case with
            // z shows that an id found nowhere is an error.
            EXPECT_EQ(read.Value()[1].IncludedStoreItemIds, std::vector<std::string>{"a"});
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_NE(read.Error().find(file.string()), std::string::npos) << read.Error();
        EXPECT_NE(read.Error().find(c.error), std::string::npos) << read.Error();
    }
    std::filesystem::remove(file);
}

TEST_F(IAPPopupTest, AGermanPlayerReadsTheGermanDescriptionEvenWhenEmpty)
{
    auto* phrases = Menu.MenuScene().CreateGameObject("Phrases")->AddComponent<TranslationDB>();
    phrases->BuildDictionary();
    phrases->SetLanguage(engine::SystemLanguage::German);
    TranslationDB::ResetInstance();
    Open();
    EXPECT_EQ(Element("pack-a").TextDescription->GetText(), "Was pack-a enthält.");
    // An empty German text is shown as it is. Falling back to English would give "What pack-b
    // holds." here.
    EXPECT_EQ(Element("pack-b").TextDescription->GetText(), "");
}

TEST_F(IAPPopupTest, EveryPictureLoadedIsGivenBackOnceWhenThePopupCloses)
{
    Open();
    // Three packages are listed but only pack-a and pack-c use the icon; the picture of pack-b
    // does not load.
    EXPECT_EQ(Loader.References["ui/icons/mountain"], 2);
    // Uses count instead of the index operator, which would itself insert the path and hide
    // whether the loader had recorded it.
    EXPECT_EQ(Loader.References.count("shop/missing"), 0u);
    // Each refresh loads the listed pictures once more; all of them are held until the popup closes.
    ShowSkiAreas();
    Click(Popup().TogglePackages);
    // Two from opening, three for the ski areas, which all use the icon, and two for the packages
    // again: seven references held at once.
    EXPECT_EQ(Loader.References["ui/icons/mountain"], 2 + 3 + 2);
    Popup().Cancel();
    Menu.Flush();
    for (const auto& [path, count] : Loader.References)
    {
        // Exactly zero matters in both directions: a positive count is a picture not given back, a
        // negative one a picture given back twice.
        EXPECT_EQ(count, 0) << path;
    }
    EXPECT_TRUE(Popup().Elements().empty());
}

TEST_F(IAPPopupTest, ASkiAreaEntryOffersAPreviewOfTheAreaItsTokenSells)
{
    Open();
    // Packages offer nothing, and a purchased entry is not clickable at all.
    Element("pack-a").OnClick();
    Menu.Flush();
    EXPECT_FALSE(Menu.Menu().GetPopup<ConfigOptionPopup>()->IsOpeningOrOpen());

    ShowSkiAreas();
    Click(Element("area-ok").ButtonBuy);
    auto* options = Menu.Menu().GetPopup<ConfigOptionPopup>();
    ASSERT_TRUE(options->IsOpeningOrOpen());
    // Index 0 is the preview choice, and picking it closes the shop with an answer.
    options->OnItemClick(0);
    Menu.Flush();
    ASSERT_TRUE(mDone);
    const auto* answer = dynamic_cast<const IAPPopup::Result*>(mResult.get());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Status, IAPPopup::Result::EStatus::Preview);
    EXPECT_EQ(answer->ItemId, TOKEN_AREA);
    // The answer carries the granted item's id, not the store entry's or the area's.
    // ShopPreviewArea turns it into the area sold through that token, here item 7 into area 4.
    EXPECT_EQ(menu::ShopPreviewArea(answer->ItemId)->Id, AREA_ID);
}

TEST_F(IAPPopupTest, APreviewWithoutAnAreaIsRefusedAndTheShopStaysOpen)
{
    Open();
    ShowSkiAreas();
    // A granted item that is no token, and a token no area is sold through.
    for (const char* id : {"area-dress", "area-none"})
    {
        // Both entries still offer the choice; the refusal comes only after the preview is picked.
        Element(id).OnClick();
        Menu.Flush();
        Menu.Menu().GetPopup<ConfigOptionPopup>()->OnItemClick(0);
        Menu.Flush();
        auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
        ASSERT_TRUE(message->IsOpeningOrOpen()) << id;
        EXPECT_EQ(message->MessageText->GetText(), "No preview available");
        message->Close();
        Menu.Flush();
        EXPECT_TRUE(Popup().IsOpen()) << id;
        // The modal must not finish on a refusal, otherwise the caller would take the shop as
        // closed.
        EXPECT_FALSE(mDone);
    }
    // Cancelling the choice changes nothing either.
    Element("area-ok").OnClick();
    Menu.Flush();
    Menu.Menu().GetPopup<ConfigOptionPopup>()->Cancel();
    Menu.Flush();
    EXPECT_TRUE(Popup().IsOpen());

    engine::LogCapture log;
    // Calls the handler with an id that is not in the catalogue, which a click on a listed entry
    // cannot do. It is logged and nothing is opened.
    Popup().OnItemClick("gone");
    EXPECT_TRUE(log.Contains("store item gone not found."));
}

TEST_F(IAPPopupTest, TheLogShowsATesterFromTheNinthClickOn)
{
    auto* license = Menu.Menu().GetPopup<LicensePopup>();
    Open();
    for (int i = 0; i < 9; ++i)
    {
        Popup().OnShowLogClick();
    }
    Menu.Flush();
    EXPECT_FALSE(license->IsOpeningOrOpen()) << "not a tester";

    Players->Tester = true;
    // Closing and reopening starts the click count anew. If the nine clicks above still counted,
    // the log would already open within the next loop.
    Popup().Cancel();
    Menu.Flush();
    Open();
    for (int i = 0; i < IAPPopup::LOG_CLICKS_IGNORED; ++i)
    {
        Popup().OnShowLogClick();
    }
    Menu.Flush();
    EXPECT_FALSE(license->IsOpeningOrOpen());
    // The first click past LOG_CLICKS_IGNORED opens the log, which is shown in the LicensePopup.
    Click(Popup().ButtonShowLog);
    EXPECT_TRUE(license->IsOpeningOrOpen());
}

// Runs the same shop from its real caller, the main screen, so that these tests cover what happens
// to the popup's answer after it closes.
class ShopFromTheMainScreen : public IAPPopupTest
{
protected:
    menu::MainScreenClassic& MainScreen()
    {
        menu::SharedScreenHost(&Menu.Menu()).ShowPage(menu::LoginPage::MAIN_SCREEN);
        EXPECT_TRUE(Menu.Settle());
        auto* main = dynamic_cast<menu::MainScreenClassic*>(Menu.Menu().GetActivePage());
        EXPECT_NE(main, nullptr);
        return *main;
    }
    /// The shop from the main screen, a preview of the token's area asked for.
    void AskForThePreview(menu::MainScreenClassic& main)
    {
        main.OnShopClick();
        Menu.Flush();
        ASSERT_TRUE(Popup().IsOpen());
        ShowSkiAreas();
        Element("area-ok").OnClick();
        Menu.Flush();
        Menu.Menu().GetPopup<ConfigOptionPopup>()->OnItemClick(0);
        Menu.Flush();
        ASSERT_TRUE(Menu.Settle());
    }
};

TEST_F(ShopFromTheMainScreen, AReleasedOrTestingAreaIsPreviewedInTheSun)
{
    for (AreaData::EAvailability availability : {AreaData::EAvailability::Released, AreaData::EAvailability::Testing})
    {
        // Set before the shop is opened, through the pointer into the area database. The second
        // round returns to the main screen from the preview page the first one left active.
        Area->Availability = availability;
        menu::MainScreenClassic& main = MainScreen();
        AskForThePreview(main);
        EXPECT_EQ(Menu.Menu().GetActivePage(), Menu.Menu().GetPage<menu::AreaPreview>());
        ASSERT_FALSE(Preview->LoadedAreas.empty());
        EXPECT_EQ(Preview->LoadedAreas.back(), AREA_ID);
        EXPECT_EQ(Preview->Weather, WeatherType::Sun);
    }
    // One load per round, so neither availability loads the area twice.
    EXPECT_EQ(Preview->LoadedAreas.size(), 2u);
}

TEST_F(ShopFromTheMainScreen, AnInternalAreaOrAGuestStaysOnTheMainScreen)
{
    Area->Availability = AreaData::EAvailability::Internal;
    menu::MainScreenClassic& main = MainScreen();
    AskForThePreview(main);
    // The shop itself accepts the token's area; it is the main screen that declines to show an
    // internal one, and no load is started.
    EXPECT_EQ(Menu.Menu().GetActivePage(), &main);
    EXPECT_TRUE(Preview->LoadedAreas.empty());

    // The guest is recognised by the player's name. For a guest the click does not open the shop
    // at all and shows the message instead.
    StateService::Get().PlayerState.Name = std::string(PlayerData::GUEST_NAME);
    main.OnShopClick();
    Menu.Flush();
    EXPECT_FALSE(Popup().IsOpeningOrOpen());
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpeningOrOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Please register to use the ingame shop.");
}

} // namespace
} // namespace korveld::menutest
