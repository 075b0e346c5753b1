/*
 * Starts the application from the shipped first scene over the bundles of the content build and
 * checks that content and code fit together: area switches, the camera that owns the screen,
 * advert pictures, the item catalogue and the places of the 3D menu. SetUp points the engine at
 * the build's output, and StartFromFirstScene steps the host until the menu and its 3D scene are
 * there. Each test begins with that call and stops if it fails, because the databases and services
 * it then looks up are brought up by the start.
 */
#include "CoreFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/core/HelpDB.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/WorldTrigger.h"
#include "game/menu/MenuSkier.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "game/core/SceneService.h"
#include "engine/render/Texture2D.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/PlayerOutfitDefinition.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{

/// The application started headless from the first scene the content build ships, over the built bundles.
class BuiltContentTest : public CoreFixture
{
protected:
    // The base fixture goes first, so that the content paths set afterwards are the ones in force.
    void SetUp() override
    {
        CoreFixture::SetUp();
        const fs::path content = KORVELD_CONTENT_DIR;
        engine::Resources::SetRoot(content / "builtin");
        engine::ContentPaths::SetStreamingAssets(content / "bundles");
        // Startup is the single scene read from outside the bundles; the menu and area scenes have
        // to come through the resource service.
        engine::SceneLoader::SetBuiltInScenes({"Startup"});
        // The 3D menu scene contains a skier of this type, and the page test below casts to it.
        menu::RegisterMenuSkier();
    }

    /// Loads the shipped first scene and steps until the menu manager is initialised and the 3D menu scene has
    /// registered with it.
    bool StartFromFirstScene()
    {
        // A fatal gtest assertion needs a function returning void, so this one records the failure
        // with EXPECT and then returns false for the caller's ASSERT to stop on.
        auto first = engine::SceneLoader::ReadScene("Startup");
        EXPECT_TRUE(first) << first.Error();
        if (!first)
            return false;
        // Moves the scene out of the result, which must not be read afterwards.
        mHost->GetScenes().LoadScene(std::move(first).Value());
        // Bounded at 500 frames, 10 simulated seconds, so that broken content fails the test
        // instead of hanging it.
        for (int i = 0; i < 500; ++i)
        {
            mHost->Step(0.02);
            MenuManager* menu = MenuManager::Find();
            if (menu != nullptr && menu->IsInitialized() && menu->MenuSceneManager != nullptr)
                return true;
        }
        return false;
    }

    /// Names of the objects of the cameras that draw this frame, in drawing order.
    static std::vector<std::string> DrawingCameras()
    {
        // An area's camera is called Main Camera in either area, so these names tell area from
        // menu but not one area from the other.
        std::vector<std::string> names;
        for (engine::Camera* camera : engine::Camera::GetAllCameras())
            names.push_back(camera->GetGameObject()->GetName());
        return names;
    }
};

TEST_F(BuiltContentTest, FirstSceneBringsUpTheMenuAndSwitchesAreas)
{
    ASSERT_TRUE(StartFromFirstScene());
    ResourceService* resources = ResourceService::Instance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(TranslationDB::Get(std::string("loading")), "loading");
    ASSERT_NE(HelpDB::Get(), nullptr);
    EXPECT_EQ(HelpDB::Get()->GetCategory(ConfigData::EMenuPageId::Tracks)->Pages.at(0).TextFile, "help/tracks");
    // The German text sits beside the base file under the same name with a language suffix.
    EXPECT_TRUE(engine::Resources::Exists("help/tracks_de"));

    SceneService& scenes = *ServiceManager::TryGet<SceneService>();
    using S = ESceneState;
    // An area of -1 keeps the current one. Test_core has to stay loaded during Race, and
    // Small_core after the return to the 2D menu.
    const struct
    {
        S state;
        int area;
        const char* loaded;
    } steps[] = {{S::Tracks, 0, "Test_core"},
                 {S::Race, -1, "Test_core"},
                 {S::Tracks, 1, "Small_core"},
                 {S::Menu2d, -1, "Small_core"}};
    for (const auto& step : steps)
    {
        auto result = Run(scenes.SwitchScenes(step.state, false, step.area));
        ASSERT_TRUE(result.Success()) << result.ErrorString();
        EXPECT_NE(mHost->GetScenes().GetSceneByName(step.loaded), nullptr) << step.loaded;
    }
    // Choosing area 1 must have released area 0 completely, including what the race added.
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("Test_core"), nullptr);
    // These are the lists still held after the last step. Each is released once, and the bundle
    // count must then reach zero.
    RunVoid(resources->ReleaseBundleList("area_Small_core", {}));
    RunVoid(resources->ReleaseBundleList("menu3d_scene", {}));
    RunVoid(resources->ReleaseBundleList(resources->MenuBundleList(), {}));
    EXPECT_TRUE(resources->LoadedBundles().empty());
}

TEST_F(BuiltContentTest, TheSceneStateDecidesWhichCameraOwnsTheScreen)
{
    using Names = std::vector<std::string>;
    ASSERT_TRUE(StartFromFirstScene());
    // Behind the start page: the 3D menu scene (its manager registers after the first switch, so nothing hid it).
    EXPECT_EQ(DrawingCameras(), Names{"MenuCamera"});
    SceneService& scenes = *ServiceManager::TryGet<SceneService>();
    // Fetched once and used through all steps: the 3D menu scene is hidden and shown by the
    // switches, not reloaded.
    MenuSceneManager* menuScene = MenuManager::Find()->MenuSceneManager;

    using S = ESceneState;
    const struct
    {
        S state;
        int area;
        Names cameras;
    } steps[] = {
        {S::Tracks, 0, {"Main Camera"}}, // the area's own camera; the 3D menu scene is hidden
        {S::Race, -1, {"Main Camera"}},
        {S::Menu3d, -1, {"Main Camera", "MenuCamera"}}, // the menu scene draws last, over the preloaded area
        {S::Tracks, 1, {"Main Camera"}},
        {S::Menu2d, -1, {"Main Camera"}}, // the area stays loaded behind the 2D menu; the 3D scene is hidden
    };
    // The rows depend on their order. Menu3d, for instance, expects the area camera because the
    // Tracks and Race steps before it left an area loaded.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(static_cast<int>(step.state));
        auto result = Run(scenes.SwitchScenes(step.state, false, step.area));
        ASSERT_TRUE(result.Success()) << result.ErrorString();
        EXPECT_EQ(DrawingCameras(), step.cameras);
        // Checks the root object as well as the camera list: it may be active in the Menu3d step
        // alone.
        EXPECT_EQ(menuScene->SceneRoot->IsActiveSelf(), step.state == S::Menu3d);
    }
    ASSERT_NE(engine::Camera::GetMain(), nullptr);
    // The camera name is the same in both areas, so the scene it belongs to is what proves that
    // area 1's camera has taken over.
    EXPECT_EQ(engine::Camera::GetMain()->GetGameObject()->GetScene()->GetName(), "Small_core");
}

TEST_F(BuiltContentTest, EveryAdvertSlotOfTheBoardsHasABuiltInPicture)
{
    // Capture has to begin before the start, because a missing database would be logged while the
    // menu comes up.
    engine::LogCapture log;
    ASSERT_TRUE(StartFromFirstScene());
    const AdDefinitionDB* adverts = AdDefinitionDB::Get();
    ASSERT_NE(adverts, nullptr);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "could not find AdDefinitionDB"));
    ResourceService* resources = ResourceService::Instance();
    // The slots the banner and finish-arch layouts of the sample area compose, in any situation.
    for (std::int32_t slot = 1; slot <= 6; ++slot)
    {
        SCOPED_TRACE(slot);
        const std::string address = adverts->GetMatch(slot, "", "", 0, "AT");
        // An empty address would mean that no advert matches the slot, and there would be nothing
        // to load.
        ASSERT_FALSE(address.empty());
        auto* picture = resources->LoadInstanceFromResource<engine::Texture2D>(address);
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->GetWidth(), 0);
        // Pairs with the load above, so that no slot's reference is carried into the next. The
        // picture must not be used after this.
        resources->ReleaseResourceInstance(address);
    }
}

TEST_F(BuiltContentTest, ItemCatalogueIsThereWhenStartUpLooksForIt)
{
    // Begins before the start for the same reason as in the advert test: the message would be
    // logged during start-up.
    engine::LogCapture log;
    ASSERT_TRUE(StartFromFirstScene());
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "could not find PlayerItemDB"));
    PlayerItemDB* items = PlayerItemDB::Get();
    ASSERT_NE(items, nullptr);
    // The exact size of the shipped catalogue. Adding or removing items means changing this number
    // and looking again at the unknown id used below.
    ASSERT_EQ(items->Items.size(), 82u);
    EXPECT_EQ(items->Get(PlayerItemDB::ITEMID_STARTPOINT)->OutfitPart, EPlayerItemType::Startpoints);
    EXPECT_EQ(items->Get(PlayerItemDB::ITEMID_CREATIONPOINT)->OutfitPart, EPlayerItemType::Creationpoints);
    EXPECT_EQ(items->Get(PlayerItemDB::ITEMID_TEST_TOKEN)->OutfitPart, EPlayerItemType::Token);
    // An unknown id gives null here, whereas GetItemOrDefault falls back to an item of the
    // requested part.
    EXPECT_EQ(items->Get(82), nullptr);
    for (EPlayerItemType part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        SCOPED_TRACE(ToString(part));
        // No item has the id -1, so the lookup must fall back. Checking the part afterwards rules
        // out a default that belongs to another part.
        const PlayerItem* first = items->GetItemOrDefault(-1, part);
        ASSERT_NE(first, nullptr) << "every outfit part has a default item";
        EXPECT_EQ(first->OutfitPart, part);
    }

    // An outfit item's material comes from its bundle through the resource service, counted by reference.
    const PlayerItem* helmet = items->GetItemOrDefault(-1, EPlayerItemType::Helmet);
    engine::Material* material = Run(items->LoadItemAsset<engine::Material>(helmet->Id));
    ASSERT_NE(material, nullptr);
    // The material is named after the item's icon file, which ties the asset that was loaded to
    // this very item.
    EXPECT_EQ(material->GetName(), helmet->IconFilename());
    ResourceService* resources = ResourceService::Instance();
    // Counted while the material is still held, so the release below must lower it by exactly one.
    // The material pointer is not to be used after that release.
    const std::size_t withItems = resources->LoadedBundles().size();
    items->ReleaseItemAsset(helmet->Id);
    EXPECT_EQ(resources->LoadedBundles().size(), withItems - 1) << "the last release unloads the items bundle";
}

} // namespace
TEST_F(BuiltContentTest, MenuSceneMovesTheCameraToEachPageAndEnablesThatPlacesTriggers)
{
    ASSERT_TRUE(StartFromFirstScene());
    MenuSceneManager* menuScene = MenuManager::Find()->MenuSceneManager;
    ASSERT_NE(menuScene->Camera3d, nullptr);
    using EPage = MenuSceneManager::EPage;
    // Returns the first trigger leading to the page, or null when there is none. The loop below
    // asserts that the three pages used later do have one.
    auto triggerOf = [&](EPage page) -> WorldTrigger*
    {
        for (const MenuSceneManager::TriggerConfig& trigger : menuScene->Triggers)
            if (trigger.TargetPage == page)
                return trigger.WorldTrigger;
        return nullptr;
    };
    for (EPage page : {EPage::Tracks, EPage::Challenges, EPage::Player})
    {
        SCOPED_TRACE(static_cast<int>(page));
        WorldTrigger* trigger = triggerOf(page);
        ASSERT_NE(trigger, nullptr);
        EXPECT_NE(trigger->GetGameObject()->GetComponent<engine::Collider>(), nullptr) << "picked by the raycaster";
    }
    // The player screen's trigger is the player's skier, and the player screen's camera looks at it.
    auto* skier = dynamic_cast<menu::MenuSkier*>(menuScene->Skier);
    // The cast gives null when the scene's skier is of another type, so this also checks that the
    // registration in SetUp took effect.
    ASSERT_NE(skier, nullptr);
    const engine::Transform& skierPlace = *skier->GetGameObject()->GetTransform();
    // The trigger hangs under the skier's transform and therefore moves along with it.
    EXPECT_EQ(triggerOf(EPage::Player)->GetGameObject()->GetTransform()->GetParent(), &skierPlace);
    for (const MenuSceneManager::CameraConfig& config : menuScene->CamLocations)
    {
        if (config.MenuPage != EPage::Player)
            continue;
        // The chest is taken as one unit above the skier's origin, and the vector runs to it from
        // the camera's place.
        const engine::Vector3 toChest = skierPlace.GetPosition() + engine::Vector3(0.0f, 1.0f, 0.0f) -
                                        config.CameraTarget->GetPosition();
        const engine::Vector3 forward = config.CameraTarget->Forward();
        // Subtracting the part along the view direction leaves the chest's distance from the line
        // of sight. With the chest 4 ahead and 0.2 to the side, the dot product is 4 and 0.2
        // remains, which is within the 0.3 allowed. This relies on Forward having unit length.
        EXPECT_LT((toChest - forward * engine::Vector3::Dot(toChest, forward)).Magnitude(), 0.3f);
    }
    // A reference to the live transform, so each position read below is the camera's current one.
    const engine::Transform& camera = *menuScene->Camera3d->GetTransform();
    for (EPage page : {EPage::Main, EPage::Tracks, EPage::Challenges, EPage::Player, EPage::Login})
    {
        SCOPED_TRACE(static_cast<int>(page));
        const MenuSceneManager::CameraConfig* place = nullptr;
        for (const MenuSceneManager::CameraConfig& config : menuScene->CamLocations)
            if (config.MenuPage == page)
                place = &config;
        ASSERT_NE(place, nullptr);
        ASSERT_NE(place->CameraTarget, nullptr);
        // The move takes several frames and CurrentPage changes along the way, so the loop waits
        // for it, at most 100 frames or 2 simulated seconds. If the page is already current the
        // loop does not step at all.
        menuScene->TransitionToPage(page);
        for (int i = 0; i < 100 && menuScene->CurrentPage() != page; ++i)
            mHost->Step(0.02);
        // One more frame lets the camera position and the triggers settle before they are checked.
        mHost->Step(0.02);
        EXPECT_EQ(menuScene->CurrentPage(), page);
        EXPECT_LT((camera.GetPosition() - place->CameraTarget->GetPosition()).Magnitude(), 0.01f);
        // The main place offers the three markers; the others none.
        for (EPage target : {EPage::Tracks, EPage::Challenges, EPage::Player})
            EXPECT_EQ(triggerOf(target)->IsTriggerEnabled(), page == EPage::Main);
    }
}

} // namespace korveld::testing
