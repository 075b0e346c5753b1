/*
 * Runs the application core headless, from a first scene with a single object up to the menu and
 * on through the area states, over small bundles the test describes itself. BuildContent describes
 * the bundles and writes the lists, StartApplication creates the loader object, and PumpUntilMenu
 * steps the host until the menu is up. From there the test drives the scene service and compares
 * the loaded scenes with a table. Content has to be written before the host is stepped, because
 * loading happens during the steps. The screen size test stands apart and needs no host.
 */
#include "CoreFixture.h"
#include "game/backend/BackendComponents.h"
#include "game/backend/NakamaV2Service.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/RaceSceneSetup.h"
#include "game/core/SceneService.h"
#include "game/core/Startup.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{

/// The whole application core headless: the first scene starts the loader, the menu bundle brings the menu
/// manager, which registers the services and switches to Menu2d; then the area states are switched through.
class ApplicationFlowTest : public CoreFixture
{
protected:
    // Describes the menu, the 3D menu and two areas with a core and a race scene each. The backend
    // component types are registered first because the menu scene contains one of them.
    void BuildContent()
    {
        RegisterBackendComponents();
        Bundle("menu", {{"Menu", [](engine::Scene& s)
                         {
                             s.CreateGameObject("MenuManager")->AddComponent<MenuManager>();
                             s.CreateGameObject("Backend")->AddComponent<NakamaV2Service>();
                             auto* areas = s.CreateGameObject("Areas")->AddComponent<AreaDB>();
                             const char* names[] = {"Test", "Small"};
                             for (int id = 0; id < 2; ++id)
                             {
                                 AreaData area;
                                 area.Id = id;
                                 area.Name = names[id];
                                 // Area 0 gets the list names area_Test_core, area_Test_race and
                                 // area_Test_editor. The core name is also what a caller passes to
                                 // ReleaseBundleList, so the spelling here and there must agree.
                                 area.BundleListPreview = "area_" + std::string(names[id]) + "_core";
                                 area.BundleListRace = "area_" + std::string(names[id]) + "_race";
                                 area.BundleListEditor = "area_" + std::string(names[id]) + "_editor";
                                 areas->Areas.push_back(area);
                             }
                             s.CreateGameObject("Servers")->AddComponent<ServerDB>();
                             s.CreateGameObject("Audio")->AddComponent<AudioService>();
                         }}});
        Bundle("menu3d", {{"Menu3d", [](engine::Scene& s)
                           {
                               engine::GameObject* root = s.CreateGameObject("MenuScene");
                               auto* manager = root->AddComponent<MenuSceneManager>();
                               engine::GameObject* world = s.CreateGameObject("World");
                               // The world is an object of its own, not a child of the manager's,
                               // so hiding it leaves the manager active.
                               manager->SceneRoot = world;
                           }}});
        for (const char* area : {"Test", "Small"})
        {
            // Bundle and scene names differ by an underscore: bundle Testcore holds scene
            // Test_core. The area templates in StartApplication rely on exactly this pattern.
            Bundle(std::string(area) + "core", {{std::string(area) + "_core", [](engine::Scene& s)
                                                 { s.CreateGameObject("Setup")->AddComponent<CoreSceneSetup>(); }}});
            Bundle(std::string(area) + "race", {{std::string(area) + "_race", [](engine::Scene& s)
                                                 { s.CreateGameObject("Setup")->AddComponent<RaceSceneSetup>(); }}});
        }
        // Comes after the last Bundle call so that the lists cover all of them.
        WriteLists();
    }

    // Does not step the host itself. The fields are filled in after AddComponent, so everything
    // here must be set before the caller's first Step.
    void StartApplication()
    {
        engine::Scene& first = mHost->GetScenes().CreateScene("First");
        engine::GameObject* object = first.CreateGameObject("Application");
        auto* resources = object->AddComponent<ResourceService>();
        resources->Bundles = {List("menu_desktop", {"menu"}, {"Menu"}), List("menu_mobile", {"menu"}, {"Menu"}),
                              List("menu3d_scene", {"menu3d"}, {"Menu3d"})};
        // The dollar sign stands for the area name: for Test, $core becomes the bundle Testcore
        // and $_core the scene Test_core. The editor list is empty because no editor content is
        // built here.
        resources->AreaTemplates = {List("core", {"$core"}, {"$_core"}), List("race", {"$race"}, {"$_race"}),
                                    List("editor", {}, {})};
        // The service receives the address of a fixture member, which therefore has to outlive its
        // use.
        resources->SetDownloader(&mDownloader);
        object->AddComponent<TranslationDB>();
        auto* startup = object->AddComponent<Startup>();
        startup->MobileBundleList = "menu_mobile";
        startup->DesktopBundleList = "menu_desktop";
    }

    // Waits for the 3D menu scene as well as the menu manager, since that scene's manager
    // registers separately and may come later. Gives up after maxFrames with false instead of
    // hanging; 500 frames of 0.02 are 10 simulated seconds.
    bool PumpUntilMenu(int maxFrames)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            mHost->Step(0.02);
            MenuManager* menu = MenuManager::Find();
            if (menu != nullptr && menu->IsInitialized() && menu->MenuSceneManager != nullptr)
                return true;
        }
        return false;
    }
};

/// A controller that notes the backend it was bound to.
class BoundController final : public IController
{
public:
    void Init(IBackendService* backendService, StateService*) override { Backend = backendService; }
    void OnConfigStateChanged() override {}
    // Not owned. Stays null until Init has run, so comparing it with the real service also proves
    // that the binding took place.
    IBackendService* Backend = nullptr;
};

TEST_F(ApplicationFlowTest, StartsHeadlessAndSwitchesThroughTheAreaStates)
{
    BuildContent();
    // Must be set before the start, because the catalogue's controllers are created while the menu
    // comes up.
    ControllerCatalogue::SetFactory(EControllerSlot::Scoreboard, [] { return std::make_unique<BoundController>(); });
    StartApplication();
    ASSERT_TRUE(PumpUntilMenu(500));
    ResourceService* resources = ResourceService::Instance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->MenuBundleList(), "menu_desktop"); // 1280 x 720 at 96 dpi is a desktop screen
    EXPECT_EQ(resources->ScreenMode(), ResourceService::EScreenMode::Off);
    StateService& state = StateService::Get();
    EXPECT_EQ(state.GameStateData->SceneState, ESceneState::Menu2d);
    EXPECT_TRUE(state.GameStateData->MenuSceneLoaded);
    ASSERT_NE(ServiceManager::TryGet<SceneService>(), nullptr);
    EXPECT_NE(ServiceManager::TryGet<ConfigService>(), nullptr);
    SceneService& scenes = *ServiceManager::TryGet<SceneService>();

    // The scene's backend service is registered, initialised with the installation's server entry and handed to
    // the controller registry.
    auto* backend = ServiceManager::TryGet<NakamaV2Service>();
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(backend->Core().IsInitialized());
    EXPECT_EQ(backend->Core().ActiveServerConfig().Hostnames, InstallationSettings::Current().Servers[0].Hostnames);
    EXPECT_EQ(backend->GetServerNode(), 0);
    EXPECT_FALSE(backend->IsLoggedIn());
    EXPECT_EQ(ControllerManager::Instance().GetBackendService(), backend);
    // The catalogue's controllers are registered after the backend and bound to it; the menu serves the
    // controllers' page requests.
    auto* bound = ControllerManager::TryGetController<BoundController>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->Backend, backend);
    // The factory is static state; without this, later tests in the process would get a
    // BoundController too.
    ControllerCatalogue::Reset();
    EXPECT_EQ(IMenuHost::Instance(), MenuManager::Find());

    using S = ESceneState;
    // Each row builds on the one before. An area of -1 keeps the current one: Race after Tracks 0
    // loads Test_race, and Menu2d leaves Small_core loaded. The absent scene is one that must be
    // gone or must not have been loaded, such as Test_race once area 1 is chosen.
    const struct
    {
        S state;
        int area;
        const char* expectScene;
        const char* absentScene;
    } steps[] = {{S::Tracks, 0, "Test_core", "Small_core"},
                 {S::Race, -1, "Test_race", "Small_core"},
                 {S::Tracks, 1, "Small_core", "Test_race"},
                 {S::Menu2d, -1, "Small_core", "Test_core"}};
    for (const auto& step : steps)
    {
        auto result = Run(scenes.SwitchScenes(step.state, true, step.area));
        // Stops the test at the first failed switch, since the later rows start from the state
        // this one leaves.
        ASSERT_TRUE(result.Success()) << result.ErrorString();
        EXPECT_EQ(state.GameStateData->SceneState, step.state);
        EXPECT_NE(mHost->GetScenes().GetSceneByName(step.expectScene), nullptr) << step.expectScene;
        EXPECT_EQ(mHost->GetScenes().GetSceneByName(step.absentScene), nullptr) << step.absentScene;
        EXPECT_FALSE(resources->IsLoading());
        EXPECT_FALSE(state.LoadingState->IsLoading());
    }
    // The last step passed -1, so this is still the area chosen by the second Tracks step.
    EXPECT_EQ(state.GameStateData->CurrentAreaId, 1);
    // The 3D menu scene is shown only in Menu3d.
    EXPECT_FALSE(MenuManager::Find()->MenuSceneManager->SceneRoot->IsActiveSelf());

    // Releasing what is still held leaves no bundle reference behind.
    RunVoid(resources->ReleaseBundleList("area_Small_core", {}));
    RunVoid(resources->ReleaseBundleList("menu3d_scene", {}));
    RunVoid(resources->ReleaseBundleList(resources->MenuBundleList(), {}));
    // Three lists were still held: the area's core, the 3D menu and the main menu. Any reference
    // left over from the race or from the first area would keep a bundle in here.
    EXPECT_TRUE(resources->LoadedBundles().empty());
    EXPECT_TRUE(resources->LoadedScenes().empty());
}

TEST_F(ApplicationFlowTest, FailedMenuLoadIsReported)
{
    WriteLists(); // no bundles at all
    StartApplication();
    // Starts capturing before the first step, because the load is attempted and fails while the
    // host is stepped.
    engine::LogCapture log;
    for (int i = 0; i < 50; ++i)
        mHost->Step(0.02);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "menu bundle list could not be loaded: "));
    // A failed load must also end: the service may not stay busy waiting for a bundle that does
    // not exist.
    EXPECT_FALSE(ResourceService::Instance()->IsLoading());
}

TEST(StartupTest, ScreenSizeChoosesTheMenuList)
{
    // The size is the diagonal in pixels divided by the density. For 1080 x 2340 the diagonal is
    // about 2577 pixels: divided by the capped 300 it gives 8.6 inches, by the desktop's uncapped
    // 400 it gives 6.4. The monitor's 2203 pixels at 96 dpi make about 23 inches. Zero density
    // gives an infinite size and so counts as not small.
    const struct
    {
        int width, height;
        float dpi;
        bool mobile, small;
    } cases[] = {
        {1080, 2340, 400.0f, true, true},  // phone: density capped at 300, 8.6 inches
        {2048, 2732, 264.0f, true, false}, // tablet: 12.9 inches
        {1080, 2340, 0.0f, true, false},   // no density: infinite quotient
        {1080, 2340, 400.0f, false, true}, // desktop uses its own density: 6.4 inches
        {1920, 1080, 96.0f, false, false}, // desktop monitor
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Startup::IsSmallScreen(c.width, c.height, c.dpi, c.mobile), c.small)
            << c.width << "x" << c.height << " @" << c.dpi;
    }
}

} // namespace
} // namespace korveld::testing
