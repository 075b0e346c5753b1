// The player profile page and its item selection popup on the menu interface the content builder writes, driven
// by scripted input against controller stand-ins; pictures under build/<preset>/artifacts/ui/.

#include "game/menu/profile/Player.h"

#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ControllerManager.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/StateService.h"
#include "game/menu/profile/CountryList.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/PlayerStats.h"
#include "game/model/util/ColorTool.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/ScreenFakes.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using engine::KeyCode;
using menu::ItemSelectionPopup;
using menu::Player;

// Drives the profile page and its popups by clicks and keys, with two fake controllers in place of
// the online ones. The set-up fills the catalogue and the player state first and opens the page
// afterwards, since the page takes its widgets' values from that state on opening. The tests then
// compare three places: what the widgets show, what the outfit in StateService holds, and which
// calls the fakes have counted. An edit reaches the outfit at once, while saving it waits until
// the page is left.
constexpr std::int32_t DRESS_RED = 3;
constexpr std::int32_t DRESS_BLUE = 7;
constexpr std::int32_t HELMET = 5;

// Opens the page for a player who owns two dresses and a helmet and wears the red dress and the
// helmet.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto player = std::make_unique<FakePlayerController>();
        auto screen = std::make_unique<FakePlayerScreenController>();
        // Ownership moves to the ControllerManager below, so plain pointers are kept for setting
        // up the fakes and reading their records.
        players = player.get();
        screens = screen.get();
        screens->Player = players;
        ControllerManager::Instance().Init(nullptr, &backend, &StateService::Get(), nullptr);
        ControllerManager::Instance().Register(std::move(player));
        ControllerManager::Instance().Register(std::move(screen));
        // The controllers are registered before the menu runs its first frames here, so whatever
        // asks for them finds the fakes.
        ASSERT_TRUE(menu.Settle());

        // The catalogue: ids differ from the positions in any list, so a row position never passes for an id.
        auto* catalogue = menu.MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
        for (std::int32_t id = 0; id < 10; ++id)
        {
            PlayerItem item;
            // Ids 3 and 7 are dresses and 5 is a helmet. All others are tokens, which no outfit
            // button offers.
            item.Id = id;
            item.Name = "Item " + std::to_string(id);
            item.OutfitPart = id == DRESS_RED || id == DRESS_BLUE ? EPlayerItemType::Dress
                              : id == HELMET                     ? EPlayerItemType::Helmet
                                                                 : EPlayerItemType::Token;
            catalogue->Items.push_back(item);
        }
        // The lookup is built from the list, so it has to follow the last item added.
        catalogue->InitLookup();
        // The catalogue instance is static and outlasts a test; without the reset an earlier
        // test's catalogue could still be in use.
        PlayerItemDB::ResetInstance();

        PlayerData& data = StateService::Get().PlayerState;
        data.Name = "Anna Alpine";
        // The helmet sits between the dresses, so the blue dress is third in the inventory, second
        // in the dress chooser and has id 7. Mixing up any two of these numbers makes a test fail.
        data.Inventory.Entries = {{DRESS_RED, 1}, {HELMET, 1}, {DRESS_BLUE, 1}};
        PlayerOutfitDefinition& outfit = data.Settings.PlayerOutfit;
        outfit.StartNumber = 7;
        outfit.Sex = PlayerOutfitDefinition::ESex::Female;
        // A pure grey, the edge case for the sliders because it has no hue.
        outfit.SecondaryColor = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
        // The blue dress is owned but not worn, which leaves something to pick.
        players->Equipped = {{EPlayerItemType::Dress, DRESS_RED}, {EPlayerItemType::Helmet, HELMET}};

        menu.Menu().TransitionTo(typeid(Player));
        menu.Flush();
        page = menu.Find<Player>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->IsOpen());
    }

    // Gives the live outfit and not a copy: tests read what the page has written and also plant
    // values in it.
    PlayerOutfitDefinition& Outfit() { return StateService::Get().PlayerState.Settings.PlayerOutfit; }
    // Sends the click through the scripted input and then lets the menu finish its reaction, so
    // the caller can check the result right away. The widget must not be null.
    void Click(engine::Component* widget)
    {
        menu.Drive().Click(*widget->GetGameObject());
        menu.Flush();
    }
    // Compares whole entries of the fake's call record, so an argument noted in an entry, as in
    // "ReleaseIcons(keep)", has to be given too.
    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(screens->Calls.begin(), screens->Calls.end(), call));
    }

    // Declared before the menu and therefore destroyed after it, so the backend is still there
    // while the menu is torn down.
    testing::NullBackendService backend;
    MenuTestHost menu;
    FakePlayerController* players = nullptr;
    FakePlayerScreenController* screens = nullptr;
    Player* page = nullptr;
};

TEST_F(PlayerTest, OpensOnTheStoredOutfitAndStoresItOnlyWhenLeaving)
{
    EXPECT_EQ(players->InventoryUpdates, 1); // fetched while preparing
    EXPECT_EQ(page->PlayerNameText->GetText(), "Anna Alpine");
    EXPECT_EQ(page->StartnumberInputField->GetText(), "7");
    EXPECT_FALSE(page->ToggleMale->IsOn());
    EXPECT_TRUE(page->ToggleFemale->IsOn());
    EXPECT_EQ(page->TextCountry->GetText(), menu::CountryList::Name(Outfit().CountryCode));
    // A grey colour has no hue: the hue slider shows 0, the lightness slider the grey.
    EXPECT_FLOAT_EQ(page->HueSlider->GetValue(), 0.0f);
    EXPECT_NEAR(page->BrightnessSlider->GetValue(), 0.5f, 1e-6);
    // Icons of the worn parts only, one reference each.
    EXPECT_EQ(screens->HeldIcons, (std::map<std::int32_t, int>{{DRESS_RED, 1}, {HELMET, 1}}));
    // Back-office entries stay hidden outside a development build.
    EXPECT_FALSE(page->ButtonPlayers->IsActiveSelf());
    EXPECT_FALSE(page->ButtonShowCodes->IsActiveSelf());
    menu.Snapshot("profile_page");

    Click(page->ButtonStartnumberUp);
    EXPECT_EQ(Outfit().StartNumber, 8);
    EXPECT_EQ(players->OutfitSaves, 0); // edits stay in memory while the page is open

    Click(page->ButtonBack);
    EXPECT_FALSE(page->IsOpen());
    EXPECT_EQ(Count("UnloadPlayerScene"), 1);
    // The count was 0 before the click on Back, which ties the save to leaving the page.
    EXPECT_EQ(players->OutfitSaves, 1);
    EXPECT_TRUE(screens->HeldIcons.empty());
}

TEST_F(PlayerTest, PickingAnItemEquipsItsCatalogueIdAndKeepsOnlyWornIcons)
{
    Click(page->ImageDress);
    auto* popup = menu.Menu().GetPopup<ItemSelectionPopup>();
    ASSERT_TRUE(popup->IsOpen());
    const auto rows = popup->Rows();
    ASSERT_EQ(rows.size(), 2u); // the two dresses, in inventory order; the helmet is another part
    EXPECT_EQ(rows[0]->ItemName->GetText(), "Item 3");
    EXPECT_EQ(rows[1]->ItemName->GetText(), "Item 7");
    menu.Snapshot("popup_itemselection");

    Click(rows[1]->Button);
    EXPECT_FALSE(popup->IsVisible());
    // The answer stays readable after the popup has closed. The cast gives null for no answer as
    // well as for one of another type.
    auto* result = dynamic_cast<ItemSelectionPopup::Result*>(popup->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->SelectedItem, DRESS_BLUE);
    EXPECT_EQ(players->Equipped[EPlayerItemType::Dress], DRESS_BLUE);
    // Closing released the list's icons but the worn ones (the picked dress was not worn yet); equipping then
    // loads the new dress's icon: every cached icon is held exactly once until the page closes.
    EXPECT_EQ(Count("ReleaseIcons(keep)"), 1);
    EXPECT_EQ(screens->HeldIcons, (std::map<std::int32_t, int>{{DRESS_RED, 1}, {HELMET, 1}, {DRESS_BLUE, 1}}));

    // Reopened for another part: only that part's items. Cancelling answers nothing.
    Click(page->ImageHelmet);
    ASSERT_TRUE(popup->IsOpen());
    ASSERT_EQ(popup->Rows().size(), 1u);
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    // The answer of the first opening is gone too, so an old pick cannot be taken for a new one.
    EXPECT_EQ(popup->GetResult(), nullptr);
    EXPECT_EQ(players->Equipped[EPlayerItemType::Helmet], HELMET);

    // A part the player owns nothing of opens nothing.
    Click(page->ImageGlasses);
    EXPECT_FALSE(popup->IsVisible());
}

TEST_F(PlayerTest, StartNumberStaysBetweenOneAndNinetyNine)
{
    // The rows build on each other. Numbers outside the range are pulled to the nearer end, 250 to
    // 99 and -5 to 1, while text that is no number restores the last stored value. The last two
    // rows expect 42 only because the row before them stored it.
    const struct
    {
        const char* typed;
        std::int32_t stored;
        const char* shown;
    } cases[] = {{"0", 1, "1"}, {"250", 99, "99"}, {"-5", 1, "1"}, {"42", 42, "42"}, {"", 42, "42"}, {"4x", 42, "42"}};
    for (const auto& c : cases)
    {
        page->StartnumberInputField->SetText(c.typed);
        // Called directly, so the check does not depend on whether SetText itself reports a
        // change.
        page->OnStartnumberTextChanged();
        EXPECT_EQ(Outfit().StartNumber, c.stored) << c.typed;
        EXPECT_EQ(page->StartnumberInputField->GetText(), c.shown) << c.typed;
    }
    // Planted at the upper end: one more step has to stay at 99 and not wrap round to 1.
    Outfit().StartNumber = 99;
    Click(page->ButtonStartnumberUp);
    EXPECT_EQ(Outfit().StartNumber, 99);
    Outfit().StartNumber = 1;
    Click(page->ButtonStartnumberDown);
    EXPECT_EQ(Outfit().StartNumber, 1);
    EXPECT_EQ(page->StartnumberInputField->GetText(), "1");
}

TEST_F(PlayerTest, SwatchesShowTheStoredColourAndItsLightness)
{
    // Reopened on a coloured outfit: the hue swatch shows the colour itself, the lightness swatch its grey.
    Click(page->ButtonBack);
    const engine::Color blue(0.1f, 0.3f, 0.9f, 1.0f);
    // Set while the page is closed, so only the next opening can bring the colour to the sliders
    // and swatches.
    Outfit().SecondaryColor = blue;
    menu.Menu().TransitionTo(typeid(Player));
    menu.Flush();
    ASSERT_TRUE(page->IsOpen());
    // The expected values come from ColorTool itself. What is tested is that the page uses the
    // right conversion for each slider, not the conversion.
    const float lightness = ColorTool::LightnessFromRGB(blue);
    EXPECT_NEAR(page->BrightnessSlider->GetValue(), lightness, 1e-6);
    EXPECT_NEAR(page->HueSlider->GetValue(), ColorTool::HueFromRGB(blue), 1e-6);
    EXPECT_EQ(page->HueColorImage->GetColor(), blue);
    EXPECT_EQ(page->BrightnessColorImage->GetColor(), engine::Color(lightness, lightness, lightness, 1.0f));
    menu.Snapshot("profile_page_coloured");
}

TEST_F(PlayerTest, SlidersStoreAFullySaturatedColourAndSexTogglesTheModel)
{
    // The outfit starts as a grey with hue 0. Full saturation at lightness 0.25 turns it into the
    // dark red (0.5, 0, 0), so the low saturation of the old colour is not kept.
    page->BrightnessSlider->SetValue(0.25f);
    const engine::Color expected = ColorTool::HSLtoRGB(0.0f, 1.0f, 0.25f);
    EXPECT_NEAR(Outfit().SecondaryColor.r, expected.r, 1e-6);
    EXPECT_NEAR(Outfit().SecondaryColor.g, expected.g, 1e-6);
    EXPECT_NEAR(Outfit().SecondaryColor.b, expected.b, 1e-6);
    EXPECT_EQ(Outfit().SecondaryColor.a, 1.0f);
    EXPECT_EQ(page->HueColorImage->GetColor(), Outfit().SecondaryColor);
    // A lower bound, because the test does not fix how often the model is recoloured on the way.
    EXPECT_GE(Count("UpdatePlayerColors"), 1);

    Click(page->ToggleMale);
    EXPECT_EQ(Outfit().Sex, PlayerOutfitDefinition::ESex::Male);
}

TEST_F(PlayerTest, RedeemsOnlyAConfirmedCodeAndReportsTheAnswer)
{
    auto* entry = menu.Menu().GetPopup<InputFieldPopup>();
    // Goes the whole way a player does: the page's button opens the entry popup, a click puts the
    // focus into its field, the code is typed, and the popup's button or Escape ends it.
    auto typeCode = [&](const std::string& code, bool confirm)
    {
        Click(page->ButtonRedeem);
        EXPECT_TRUE(entry->IsOpen());
        menu.Drive().Click(*entry->InputField->GetGameObject());
        menu.Drive().Type(code);
        menu.Flush();
        if (confirm)
        {
            Click(entry->Button);
        }
        else
        {
            menu.Drive().Key(KeyCode::Escape);
            menu.Flush();
        }
    };
    typeCode("ABCD1234EFGH", false); // cancelled: nothing is sent
    EXPECT_TRUE(screens->RedeemedCodes.empty());

    // Opening the page has already fetched the inventory, so only the difference tells whether
    // redeeming fetches it again.
    const int updatesBefore = players->InventoryUpdates;
    typeCode("ABCD1234EFGH", true);
    EXPECT_EQ(screens->RedeemedCodes, (std::vector<std::string>{"ABCD1234EFGH"}));
    EXPECT_EQ(players->InventoryUpdates, updatesBefore + 1); // the granted items are fetched

    auto* message = menu.Menu().GetPopup<ErrorMessagePopup>();
    // An answer can count as a success and still refuse the code: its text is then shown by itself
    // with a capital letter. A failed call gets its reason after a fixed beginning.
    const struct
    {
        bool success;
        const char* answer;
        const char* shown;
    } answers[] = {{true, "invalid code", "Invalid code"},
                   {false, "already redeemed", "Could not redeem code: already redeemed"}};
    for (const auto& a : answers)
    {
        screens->RedeemSucceeds = a.success;
        screens->RedeemMessage = a.answer;
        typeCode("ZZZZ9999YYYY", true);
        ASSERT_TRUE(message->IsOpen()) << a.answer;
        EXPECT_EQ(message->MessageText->GetText(), a.shown);
        // The message has to be closed, otherwise the next round would find it open before its own
        // answer has come.
        Click(message->ButtonOk);
    }
}

TEST_F(PlayerTest, TheCountryChooserListsNamesAlphabeticallyAndTheButtonShowsNameAndFlag)
{
    auto* chooser = menu.Menu().GetPopup<ConfigOptionPopup>();
    // Collects the rows on show. Children waiting for destruction still hang below the list, and
    // inactive ones are not visible, so both are left out. It has to be called anew after each
    // opening.
    auto rows = [&]
    {
        std::vector<ConfigOptionElement*> out;
        const engine::Transform* list = chooser->Content->GetTransform();
        for (std::size_t i = 0; i < list->ChildCount(); ++i)
        {
            engine::GameObject* child = list->GetChild(i)->GetGameObject();
            if (!child->IsPendingDestroy() && child->IsActiveSelf())
            {
                out.push_back(child->GetComponent<ConfigOptionElement>());
            }
        }
        return out;
    };
    // The last case leaves the code CI in the outfit, which the cancelled choice after the loop
    // expects to find unchanged.
    const struct
    {
        const char* name;
        const char* code;
        const char* flag;
    } cases[] = {{"Austria", "AT", "ui/flags/at"},
                 {"United Kingdom", "GB", "ui/flags/gb"},
                 {"Åland Islands", "AX", "ui/flags/unknown"}, // no flag of its own
                 {"Côte d'Ivoire", "CI", "ui/flags/unknown"}};
    for (const auto& c : cases)
    {
        Click(page->ButtonCountry);
        ASSERT_TRUE(chooser->IsOpen()) << c.name;
        const auto shown = rows();
        ASSERT_EQ(shown.size(), 249u);
        // Accented names sort with their plain letters.
        EXPECT_EQ(shown[0]->Name->GetText(), "Afghanistan");
        EXPECT_EQ(shown[1]->Name->GetText(), "Åland Islands");
        EXPECT_EQ(shown[2]->Name->GetText(), "Albania");
        auto row = std::find_if(shown.begin(), shown.end(),
                                [&](ConfigOptionElement* r) { return r->Name->GetText() == c.name; });
        ASSERT_NE(row, shown.end()) << c.name;
        // Wrapped in a string so that the text is compared and not the pointers. Sorted by bytes,
        // the ô would come after every plain letter and move the name behind all others with C;
        // sorted as "Cote" it falls between "Costa" and "Croatia". Both neighbours exist, so
        // stepping one row either way stays inside the list.
        if (c.code == std::string("CI"))
        {
            EXPECT_EQ(row[-1]->Name->GetText(), "Costa Rica");
            EXPECT_EQ(row[1]->Name->GetText(), "Croatia");
        }
        (*row)->OnClick();
        menu.Flush();
        EXPECT_EQ(Outfit().CountryCode, c.code);
        EXPECT_EQ(page->TextCountry->GetText(), c.name);
        EXPECT_EQ(page->ImageCountry->GetSpritePath(), c.flag) << c.name;
    }
    Click(page->ButtonCountry);
    menu.Drive().Key(KeyCode::Escape); // cancelled: nothing changes
    menu.Flush();
    EXPECT_EQ(Outfit().CountryCode, "CI");
    EXPECT_FALSE(chooser->IsVisible());
    menu.Snapshot("profile_country");
    // A stored code the list does not know is shown as it is.
    EXPECT_EQ(menu::CountryList::Name("XK"), "XK");
}

TEST_F(PlayerTest, StatisticsShowCountersAndTheTimeOnTrack)
{
    // 3725 s are 1 h, 2 min and 5 s. 90061 s are one day of 86400 s plus 3661 s, and the day goes
    // in front with a dot. A negative span is shown as zero.
    const struct
    {
        std::int64_t seconds;
        const char* text;
    } spans[] = {{0, "00:00:00"}, {3725, "01:02:05"}, {90061, "1.01:01:01"}, {-4, "00:00:00"}};
    for (const auto& s : spans)
    {
        EXPECT_EQ(Player::FormatTimeSpan(s.seconds), s.text) << s.seconds;
    }
    PlayerData& data = StateService::Get().PlayerState;
    // Saved and unsaved counters are added up, 3 + 2 = 5. They are set while the page is already
    // open, so the message has to read them at the click.
    data.SavedStats.SetStartsDownhill(3);
    data.UnsavedStats.SetStartsDownhill(2);
    data.SavedStats.SetTimeOnTrack(3725);
    Click(page->ButtonStatistics);
    auto* message = menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Downhill Starts: 5\nDownhill Finishes: 0\nSuperG Starts: 0\n"
                                               "SuperG Finishes: 0\nTime on Track: 01:02:05");
    menu.Snapshot("profile_statistics");
}

} // namespace
} // namespace korveld::menutest
