/*
 * Drives SceneService through whole scene switches and checks which scenes stay loaded and what
 * the shared game state records. The fixture builds small bundles for areas 5 and 7, and Start
 * puts a resource service, an area table and the scene service on top of them, so a test calls
 * Start before it switches. A switch is a coroutine that Run carries to its end, while the tests
 * about overlapping calls put several on the scheduler and step the host themselves. Results are
 * read back from the resource service's scene table and from the GameStateData held by
 * StateService.
 */
#include "game/core/SceneService.h"

#include "CoreFixture.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/RaceSceneSetup.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{
using LoadingResult = ResourceService::LoadingResult;

class SceneServiceTest : public CoreFixture
{
protected:
    // Reads mFailRace7, which is still false when gtest makes its own call, so a test that wants
    // the failing race7 sets the flag and calls this a second time. Start finds race7 by its place
    // in the order of the Bundle calls here.
    void SetUp() override
    {
        CoreFixture::SetUp();
        for (int area : {5, 7})
        {
            const std::string n = std::to_string(area);
            Bundle("core" + n, {{"Core" + n, [](engine::Scene& s)
                                 { s.CreateGameObject("Setup")->AddComponent<CoreSceneSetup>(); }}});
            Bundle("editor" + n, {{"Editor" + n, {}}});
            Bundle(
                "race" + n,
                {{"Race" + n, [](engine::Scene& s) { s.CreateGameObject("Setup")->AddComponent<RaceSceneSetup>(); }}},
                area != 7 || !mFailRace7);
        }
        Bundle("menu3d", {{"Menu3d", {}}});
    }

    void Start(bool failRace7 = false)
    {
        if (failRace7)
        {
            // race7 is then only on the content host, which answers an error.
            mDownloader.served.clear();
            // Index 5 is the sixth Bundle call in SetUp: core5, editor5, race5, core7, editor7,
            // race7. A bundle added before it or a changed order would remove another one from the
            // included set.
            mIncluded.erase(std::remove(mIncluded.begin(), mIncluded.end(), mAll[5]), mIncluded.end());
        }
        std::vector<ResourceService::BundleInfo> lists = {List("menu3d_scene", {"menu3d"}, {"Menu3d"})};
        // The $ takes the area number: for area 5, core$ and Core$ become core5 and Core5, the
        // names SetUp gave that bundle and its scene.
        mResources = StartService(lists, {List("core", {"core$"}, {"Core$"}), List("editor", {"editor$"}, {"Editor$"}),
                                          List("race", {"race$"}, {"Race$"})});
        auto* areas = mHost->GetScenes().GetScene(1)->CreateGameObject("Areas")->AddComponent<AreaDB>();
        for (int id : {5, 7})
        {
            AreaData area;
            area.Id = id;
            const std::string n = std::to_string(id);
            area.Name = std::string("A").append(n);
            area.BundleListPreview = "area_" + n + "_core";
            area.BundleListEditor = "area_" + n + "_editor";
            area.BundleListRace = "area_" + n + "_race";
            areas->Areas.push_back(area);
        }
        mState = &StateService::Get();
        mScenes = std::make_unique<SceneService>(mState);
    }

    GameStateData& Game() { return *mState->GameStateData; }
    bool Loaded(const std::string& scene) const { return mResources->SceneRefCount(scene) > 0; }
    // The names keep the order of the service's table and the tests compare them in order, which
    // is why expected lists are written alphabetically.
    std::vector<std::string> LoadedScenes() const
    {
        std::vector<std::string> names;
        for (const auto& [name, record] : mResources->LoadedScenes())
            names.push_back(name);
        return names;
    }
    // An area of -1 asks for no new area: the switch stays with the one already recorded in the
    // game state.
    LoadingResult Switch(ESceneState state, int area, bool showLoading = false)
    {
        return Run(mScenes->SwitchScenes(state, showLoading, area));
    }

    bool mFailRace7 = false;
    ResourceService* mResources = nullptr;
    StateService* mState = nullptr;
    std::unique_ptr<SceneService> mScenes;
};

// The steps build on each other, so a row's expected list depends on the rows above it. Going from
// Race back to Tracks drops Race5 but keeps Core5, while the menu states at the end drop the
// editor scene and keep Core7.
TEST_F(SceneServiceTest, SwitchTable)
{
    Start();
    using S = ESceneState;
    const struct
    {
        S state;
        int area;
        std::vector<std::string> scenes;
    } steps[] = {
        {S::Menu2d, -1, {"Menu3d"}},
        {S::Tracks, 5, {"Core5", "Menu3d"}},
        {S::Race, 5, {"Core5", "Menu3d", "Race5"}},
        {S::Tracks, -1, {"Core5", "Menu3d"}},
        {S::Editor, -1, {"Core5", "Editor5", "Menu3d"}},
        // A change of area loads again every part the old area had.
        {S::Tracks, 7, {"Core7", "Editor7", "Menu3d"}},
        {S::Menu3d, -1, {"Core7", "Menu3d"}},
        {S::Menu2d, -1, {"Core7", "Menu3d"}},
    };
    for (const auto& step : steps)
    {
        LoadingResult r = Switch(step.state, step.area);
        EXPECT_TRUE(r.Success()) << r.ErrorString();
        EXPECT_EQ(LoadedScenes(), step.scenes) << "after switching to " << static_cast<int>(step.state);
        EXPECT_EQ(Game().SceneState, step.state);
        EXPECT_FALSE(Game().IsChangingScenes);
    }
    EXPECT_EQ(Game().CurrentAreaId, 7);
    EXPECT_TRUE(Game().CurrentAreaCoreLoaded);
    EXPECT_FALSE(Game().CurrentAreaEditorLoaded);
    // Core7 is still loaded, so its setup object is registered; the last race scene went away in
    // the fourth step, so that reference is empty.
    EXPECT_NE(Game().CoreSceneSetup.Get(), nullptr);
    EXPECT_EQ(Game().RaceSceneSetup.Get(), nullptr);
}

// The core is first loaded with low memory mode off, so the later switch has something to drop.
// The area id stays 5 although no scene of it is loaded, so the id alone does not tell whether the
// core is there.
TEST_F(SceneServiceTest, LowMemoryMenu3dLoadsTheMenuSceneAndDropsTheCore)
{
    Start();
    ASSERT_TRUE(Switch(ESceneState::Menu2d, -1).Success());
    ASSERT_TRUE(Switch(ESceneState::Tracks, 5).Success());
    mState->ConfigState.LowMemMode = true;
    ASSERT_TRUE(Switch(ESceneState::Menu2d, -1).Success());
    EXPECT_EQ(LoadedScenes(), std::vector<std::string>{});
    EXPECT_FALSE(Game().MenuSceneLoaded);
    ASSERT_TRUE(Switch(ESceneState::Menu3d, -1).Success());
    EXPECT_EQ(LoadedScenes(), std::vector<std::string>{"Menu3d"});
    EXPECT_EQ(Game().CurrentAreaId, 5);
    EXPECT_FALSE(Game().CurrentAreaCoreLoaded);
}

// The failing switch changes both the state and the area, so the revert has to bring back Tracks
// as well as area 5 with its core.
TEST_F(SceneServiceTest, FailingRaceListRevertsToThePreviousState)
{
    mFailRace7 = true;
    SetUp(); // rebuild the bundles with race7 only on the content host
    Start(true);
    ASSERT_TRUE(Switch(ESceneState::Menu2d, -1).Success());
    ASSERT_TRUE(Switch(ESceneState::Tracks, 5).Success());
    engine::LogCapture log;
    LoadingResult r = Switch(ESceneState::Race, 7);
    EXPECT_FALSE(r.Success());
    EXPECT_NE(r.ErrorString().find("race7_"), std::string::npos) << r.ErrorString();
    EXPECT_TRUE(
        log.HasLine(engine::LogLevel::Warning, "loading error: unloading bundles and reverting to previous state."));
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Core5", "Menu3d"}));
    EXPECT_EQ(Game().SceneState, ESceneState::Tracks);
    EXPECT_EQ(Game().CurrentAreaId, 5);
    EXPECT_TRUE(Game().CurrentAreaCoreLoaded);
    EXPECT_FALSE(Game().CurrentAreaRacingLoaded);
    EXPECT_FALSE(Game().IsChangingScenes);
    EXPECT_FALSE(mResources->IsLoading());
}

TEST_F(SceneServiceTest, LoadingOverlayOnlyWhenTheServiceShowsNoScreen)
{
    Start();
    std::vector<bool> loadingSeen;
    mState->LoadingState->RegisterLoadingStateChangeCallback(
        [this, &loadingSeen] { loadingSeen.push_back(mState->LoadingState->IsLoading()); });
    // The start-up screen is still up: no category is pushed.
    ASSERT_TRUE(Switch(ESceneState::Menu2d, -1, true).Success());
    // An empty record shows that the callback did not run at all, which is stricter than IsLoading
    // being false afterwards.
    EXPECT_TRUE(loadingSeen.empty());
    mResources->SetScreenMode(ResourceService::EScreenMode::Off);
    ASSERT_TRUE(Switch(ESceneState::Tracks, 5, true).Success());
    ASSERT_FALSE(loadingSeen.empty());
    EXPECT_TRUE(loadingSeen.front());
    EXPECT_FALSE(mState->LoadingState->IsLoading());
}

// Both switches start before the host takes a step, and the second passes -1, so it can only reach
// Race5 by reading the area after the first has finished.
TEST_F(SceneServiceTest, SecondSwitchWaitsForTheFirst)
{
    Start();
    std::optional<LoadingResult> first;
    std::optional<LoadingResult> second;
    mHost->GetScheduler().Start(Capture(mScenes->SwitchScenes(ESceneState::Tracks, false, 5), &first));
    mHost->GetScheduler().Start(Capture(mScenes->SwitchScenes(ESceneState::Race, false, -1), &second));
    // At most 500 steps of 0.02 are taken, so a switch that hangs ends in the assertion below and
    // not in an endless loop.
    for (int i = 0; i < 500 && !(first && second); ++i)
        mHost->Step(0.02);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->Success());
    // The second decided from the area the first recorded.
    EXPECT_EQ(Game().CurrentAreaId, 5);
    EXPECT_TRUE(Loaded("Race5"));
}

TEST_F(SceneServiceTest, WaitingForASwitchTimesOut)
{
    Start();
    Game().IsChangingScenes = true; // a switch that never ends
    engine::LogCapture log;
    LoadingResult r = Run(mScenes->SwitchScenes(ESceneState::Tracks, false, 5), 100, 0.5);
    EXPECT_EQ(r.ErrorMessage, "Timout while waiting for a previous loading operation to finish");
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error,
                            "SwitchScenes timout while waiting for previous switch operation to finish."));
    // The switch that gave up must not clear the flag, because it belongs to the operation it was
    // waiting for.
    EXPECT_TRUE(Game().IsChangingScenes);
    EXPECT_TRUE(LoadedScenes().empty());
}

TEST_F(SceneServiceTest, OnlyOneRefreshWaitsForARunningSwitch)
{
    Start();
    std::optional<LoadingResult> running;
    mHost->GetScheduler().Start(Capture(mScenes->SwitchScenes(ESceneState::Tracks, false, 5), &running));
    engine::LogCapture log;
    bool firstDone = false;
    bool secondDone = false;
    mHost->GetScheduler().Start(CaptureVoid(mScenes->OnConfigChange(), &firstDone));
    mHost->GetScheduler().Start(CaptureVoid(mScenes->OnConfigChange(), &secondDone));
    // No host step has run yet, so the second call returned at once: one refresh is already
    // waiting, and it will serve both changes.
    EXPECT_TRUE(secondDone);
    for (int i = 0; i < 500 && !firstDone; ++i)
        mHost->Step(0.02);
    EXPECT_TRUE(firstDone);
    std::size_t refreshes = 0;
    for (const auto& line : log.Lines())
        refreshes += line.text == "initiating scene refresh due to config change" ? 1 : 0;
    EXPECT_EQ(refreshes, 1u);
    EXPECT_FALSE(mScenes->IsWaitingForRefresh());
}

} // namespace
} // namespace korveld::testing
