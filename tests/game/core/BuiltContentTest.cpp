#include "CoreFixture.h"
#include "game/core/HelpDB.h"
#include "game/core/SceneService.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{

/// The application started headless from the first scene the content build ships, over the built bundles.
class BuiltContentTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        const fs::path content = KORVELD_CONTENT_DIR;
        engine::Resources::SetRoot(content / "builtin");
        engine::ContentPaths::SetStreamingAssets(content / "bundles");
        engine::SceneLoader::SetBuiltInScenes({"Startup"});
    }
};

TEST_F(BuiltContentTest, FirstSceneBringsUpTheMenuAndSwitchesAreas)
{
    auto first = engine::SceneLoader::ReadScene("Startup");
    ASSERT_TRUE(first) << first.Error();
    mHost->GetScenes().LoadScene(std::move(first).Value());
    bool ready = false;
    for (int i = 0; i < 500 && !ready; ++i)
    {
        mHost->Step(0.02);
        MenuManager* menu = MenuManager::Find();
        ready = menu != nullptr && menu->IsInitialized() && menu->MenuSceneManager != nullptr;
    }
    ASSERT_TRUE(ready);
    ResourceService* resources = ResourceService::Instance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(TranslationDB::Get(std::string("loading")), "loading");
    ASSERT_NE(HelpDB::Get(), nullptr);
    EXPECT_EQ(HelpDB::Get()->GetCategory(ConfigData::EMenuPageId::Tracks)->Pages.at(0).TextFile, "help/tracks");
    EXPECT_TRUE(engine::Resources::Exists("help/tracks_de"));

    SceneService& scenes = *ServiceManager::TryGet<SceneService>();
    using S = ESceneState;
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
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("Test_core"), nullptr);
    RunVoid(resources->ReleaseBundleList("area_Small_core", {}));
    RunVoid(resources->ReleaseBundleList("menu3d_scene", {}));
    RunVoid(resources->ReleaseBundleList(resources->MenuBundleList(), {}));
    EXPECT_TRUE(resources->LoadedBundles().empty());
}

} // namespace
} // namespace korveld::testing
