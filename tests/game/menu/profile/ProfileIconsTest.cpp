// The profile page's outfit buttons and its item chooser with the item icons the content build captures, looked up
// by the game's own screen controller in the built-in resources; pictures under build/<preset>/artifacts/ui/
// (profile_page_icons.png, popup_itemselection_icons.png).

#include "game/menu/profile/Player.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"
#include "game/core/ControllerManager.h"
#include "game/core/ResourceService.h"
#include "game/core/StateService.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/ScreenFakes.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

// Opens the profile page with the game's own screen controller and resource service, so that the
// item icons come from the built-in resources and not from a fake. Only the player controller is a
// fake, which supplies the worn items. The catalogue, the inventory and the resource loader have
// to be in place before the page opens, because the opening loads the icons. The test then checks
// the outfit buttons and the rows of the dress chooser, and that no icon failed to load.
TEST(ProfileIcons, TheOutfitButtonsShowTheCapturedIconsOfTheWornItems)
{
    // Declared before the menu, so it is destroyed after it.
    testing::NullBackendService backend;
    MenuTestHost menu;
    auto player = std::make_unique<FakePlayerController>();
    // Kept because the manager takes ownership below, while the worn items are filled in later.
    FakePlayerController* players = player.get();
    ControllerManager::Instance().Init(nullptr, &backend, &StateService::Get(), nullptr);
    ControllerManager::Instance().Register(std::move(player));
    ControllerManager::Instance().Register(std::make_unique<PlayerScreenControllerNakamaV1>());
    ASSERT_TRUE(menu.Settle());
    // The game's resource service: it finds the icons among the built-in resources.
    engine::GameObject* resources = menu.MenuScene().CreateGameObject("Resources");
    // The loader instance is global, so the page's controller reaches this service without being
    // handed it.
    IResourceLoader::SetInstance(resources->AddComponent<ResourceService>());

    // Items of the shipped catalogue, one per outfit part.
    const std::tuple<std::int32_t, const char*, EPlayerItemType> worn[] = {
        {0, "Red", EPlayerItemType::Dress},     {1, "Blue", EPlayerItemType::Helmet},
        {2, "Gold", EPlayerItemType::Goggles},  {3, "Green", EPlayerItemType::Gloves},
        {4, "Black", EPlayerItemType::Boots},   {5, "Red", EPlayerItemType::Ski},
        {6, "Blue", EPlayerItemType::Sticks}, {7, "Blue", EPlayerItemType::Dress}};
    auto* catalogue = menu.MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
    // The inventory is shared state and the loop only appends, so leftovers would add rows to the
    // chooser.
    StateService::Get().PlayerState.Inventory.Entries.clear();
    for (const auto& [id, name, type] : worn)
    {
        PlayerItem item;
        item.Id = id;
        item.Name = name;
        item.OutfitPart = type;
        catalogue->Items.push_back(item);
        StateService::Get().PlayerState.Inventory.Entries.push_back({id, 1});
        // The worn items are kept by outfit part, and item 7 is a second dress: equipping it would
        // replace item 0. It is only owned, to give the chooser a second row.
        if (id != 7)
        {
            players->Equipped[type] = id;
        }
    }
    catalogue->InitLookup();
    PlayerItemDB::ResetInstance();
    StateService::Get().PlayerState.Name = "Anna Alpine";

    // Started before the page opens, so failures during the first loading of the icons are caught
    // as well.
    engine::LogCapture log;
    menu.Menu().TransitionTo(typeid(menu::Player));
    menu.Flush();
    auto* page = menu.Find<menu::Player>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsOpen());
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "could not load item icon file"));
    for (engine::Image* image : {page->ImageHelmet, page->ImageGlasses, page->ImageDress, page->ImageGloves,
                                 page->ImageBoots, page->ImageSki, page->ImageSticks})
    {
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->GetSprite(), nullptr) << image->GetName();
        // Having a sprite is not enough; the texture width is compared too, as the captured icons
        // are 256 pixels wide.
        EXPECT_EQ(image->GetSprite()->GetTexture()->GetWidth(), 256) << image->GetName();
    }
    menu.Snapshot("profile_page_icons");

    // The item chooser shows the icons of the player's dresses.
    menu.Drive().Click(*page->ImageDress->GetGameObject());
    menu.Flush();
    auto* popup = menu.Menu().GetPopup<menu::ItemSelectionPopup>();
    ASSERT_TRUE(popup->IsOpen());
    const auto rows = popup->Rows();
    // Items 0 and 7, the worn dress and the one that is only owned.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto* row : rows)
    {
        ASSERT_NE(row->Image->GetSprite(), nullptr);
        EXPECT_EQ(row->Image->GetSprite()->GetTexture()->GetWidth(), 256) << row->ItemName->GetText();
    }
    menu.Snapshot("popup_itemselection_icons");
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "could not load item icon file"));
    // The service is a component of the object destroyed next, so the global pointer has to be
    // cleared first or it would point to freed memory.
    IResourceLoader::SetInstance(nullptr);
    engine::DestroyImmediate(resources);
}

} // namespace
} // namespace korveld::menutest
