#include "game/core/ResourceService.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/SpriteLibrary.h"

#include "CoreFixture.h"
#include "engine/assets/TextAsset.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{
using LoadingResult = ResourceService::LoadingResult;
using engine::LogCapture;
using engine::LogLevel;

auto Marker(const std::string& objectName)
{
    return [objectName](engine::Scene& scene) { scene.CreateGameObject(objectName); };
}

TEST(LoadingResultTest, ErrorStringAndCombine)
{
    LoadingResult failed;
    failed.FailedBundles = {"a", "b"};
    EXPECT_FALSE(failed.Success());
    EXPECT_EQ(failed.ErrorString(), "loading failed for bundles:  a b");

    LoadingResult both("m");
    both.FailedBundles = {"x", "y"};
    EXPECT_EQ(both.ErrorString(), "m, loading failed for bundles:  x y");

    LoadingResult empty;
    EXPECT_TRUE(empty.Success());
    empty.Combine(LoadingResult("late"));
    // Combining into an empty message keeps the leading separator.
    EXPECT_EQ(empty.ErrorMessage, ", late");
    empty.Combine(failed);
    EXPECT_EQ(empty.FailedBundles, (std::vector<std::string>{"a", "b"}));
}

class ResourceNamesTest : public CoreFixture
{
};

TEST_F(ResourceNamesTest, FileListsAndNameRules)
{
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "bundlelist.txt", "menu_1a2b\r\nmenu3d_9f8e\r\n\r\n", 0644);
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "includedbundles.txt", "menu_1a2b\n", 0644);
    engine::Scene& first = mHost->GetScenes().CreateScene("First");
    auto* service = first.CreateGameObject("R")->AddComponent<ResourceService>();
    service->SetDownloader(&mDownloader);
    ASSERT_EQ(ResourceService::Instance(), service);

    // Windows line ends are trimmed; a lone carriage return becomes an empty entry.
    EXPECT_EQ(service->BundleFileList(), (std::vector<std::string>{"menu_1a2b", "menu3d_9f8e", ""}));
    EXPECT_EQ(service->GetFullBundleFilename("menu"), "menu_1a2b");
    EXPECT_EQ(service->GetFullBundleFilename("menu3d"), "menu3d_9f8e");
    EXPECT_TRUE(service->IsInStreamingAssets("menu_1a2b"));
    EXPECT_FALSE(service->IsInStreamingAssets("menu"));
    {
        LogCapture log;
        EXPECT_EQ(service->GetFullBundleFilename("other"), "other");
        EXPECT_TRUE(log.HasLine(LogLevel::Error, "bundle other not found in bundleFileList"));
    }
    EXPECT_EQ(service->ScreenMode(), ResourceService::EScreenMode::LoadingWithLogo);
}

TEST_F(ResourceNamesTest, SwappedListLinesChangeThePrefixMatch)
{
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "bundlelist.txt", "menu3d_9f8e\nmenu_1a2b\n", 0644);
    engine::Scene& first = mHost->GetScenes().CreateScene("First");
    auto* service = first.CreateGameObject("R")->AddComponent<ResourceService>();
    service->SetDownloader(&mDownloader);
    ASSERT_EQ(ResourceService::Instance(), service);
    EXPECT_EQ(service->GetFullBundleFilename("menu"), "menu3d_9f8e");
}

TEST(ResourceNameRulesTest, HashAndDisplayNames)
{
    EXPECT_TRUE(ResourceService::GetHashPart("menu").IsZero());
    EXPECT_EQ(ResourceService::GetHashPart("area_x_core_0123abcd"), engine::Hash128::FromHex("0123abcd").value());
    const struct
    {
        const char* path;
        const char* display;
    } cases[] = {{"dir/name_1a2b", "dir_name"}, {"dir/file", "dir"}, {"menu_1a2b", ""}, {"a/b/c_d", "b_c"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ResourceService::GetBundleNameFromPath(c.path), c.display) << c.path;
    }
}

TEST_F(ResourceNamesTest, ListLookupAndTemplates)
{
    auto* service = StartService({List("menu3d_scene", {"menu3d"}, {"Menu3d"})},
                                 {List("race", {"$_terrain", "shared"}, {"$_race"})});
    // A list name that starts a stored list's name finds that list.
    auto menu = service->FindBundleListByName("menu");
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->Name, "menu3d_scene");

    auto north = service->FindBundleListByName("area_north_race");
    ASSERT_TRUE(north.has_value());
    EXPECT_EQ(north->Name, "area_north_race");
    EXPECT_EQ(north->Bundles, (std::vector<std::string>{"north_terrain", "shared"}));
    EXPECT_EQ(north->Scenes, (std::vector<std::string>{"north_race"}));
    EXPECT_FALSE(service->FindBundleListByName("area_north_x_race").has_value());
    EXPECT_FALSE(service->FindBundleListByName("nothing").has_value());
}

class ResourceLoadingTest : public CoreFixture
{
};

TEST_F(ResourceLoadingTest, SharedBundlesAreCountedAcrossLists)
{
    const std::string shared = Bundle("shared", {{"SharedScene", Marker("SharedRoot")}});
    const std::string a = Bundle("alpha", {{"AlphaScene", Marker("AlphaRoot")}});
    auto* service = StartService({List("listA", {"alpha", "shared"}, {"AlphaScene", "SharedScene"}),
                                  List("listB", {"shared"}, {"SharedScene"})});
    const auto additive = ResourceService::LoadSceneMode::Additive;

    LogCapture log;
    EXPECT_TRUE(Run(service->LoadBundles("listA", true, additive, {})).Success());
    EXPECT_TRUE(Run(service->LoadBundles("listB", true, additive, {})).Success());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "bundle shared already loaded, skipping."));
    EXPECT_EQ(service->BundleRefCount(shared), 2);
    EXPECT_EQ(service->SceneRefCount("SharedScene"), 2);
    EXPECT_EQ(service->BundleRefCount(a), 1);
    EXPECT_NE(mHost->GetScenes().GetSceneByName("AlphaScene"), nullptr);

    RunVoid(service->ReleaseBundleList("listA", {}));
    EXPECT_EQ(service->BundleRefCount(a), 0);
    EXPECT_EQ(service->BundleRefCount(shared), 1);
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("AlphaScene"), nullptr);
    EXPECT_NE(mHost->GetScenes().GetSceneByName("SharedScene"), nullptr);

    RunVoid(service->ReleaseBundleList("listB", {}));
    EXPECT_TRUE(service->LoadedBundles().empty());
    EXPECT_TRUE(service->LoadedScenes().empty());
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("SharedScene"), nullptr);
    EXPECT_FALSE(service->IsLoading());
}

TEST_F(ResourceLoadingTest, ProgressCountsBundlesThenScenes)
{
    Bundle("alpha", {{"AlphaScene", Marker("A")}});
    Bundle("beta", {});
    auto* service = StartService({List("both", {"alpha", "beta"}, {"AlphaScene"})});
    service->SetScreenMode(ResourceService::EScreenMode::Loading);
    std::vector<std::pair<std::string, float>> reports;
    auto callback = [&reports](const std::string& title, const std::string& text, float progress)
    {
        EXPECT_EQ(title, "loading");
        reports.emplace_back(text, progress);
    };
    ASSERT_TRUE(Run(service->LoadBundles("both", true, ResourceService::LoadSceneMode::Additive, callback)).Success());
    // Two bundles and one scene: scene reports start at 2/3 and never pass 1.
    bool sawScene = false;
    for (const auto& [text, progress] : reports)
    {
        EXPECT_LE(progress, 1.0f);
        if (text == "AlphaScene")
        {
            sawScene = true;
            EXPECT_GE(progress, 2.0f / 3.0f);
        }
    }
    EXPECT_TRUE(sawScene);
    EXPECT_EQ(service->LoadingStatusText().rfind("initializing AlphaScene", 0), 0u) << service->LoadingStatusText();
}

TEST_F(ResourceLoadingTest, FailedDownloadReleasesWhatTheCallTook)
{
    const std::string before = Bundle("before", {{"BeforeScene", Marker("B")}});
    const std::string local = Bundle("local", {{"LocalScene", Marker("L")}});
    const std::string good = Bundle("good", {{"GoodScene", Marker("G")}}, false);
    const std::string bad = Bundle("bad", {{"BadScene", Marker("X")}}, false);
    mDownloader.failing.insert(bad);
    auto* service =
        StartService({List("pre", {"before"}, {}), List("mixed", {"before", "local", "good", "bad"}, {"LocalScene"})});
    const auto additive = ResourceService::LoadSceneMode::Additive;
    ASSERT_TRUE(Run(service->LoadBundles("pre", false, additive, {})).Success());

    LogCapture log;
    LoadingResult result = Run(service->LoadBundles("mixed", true, additive, {}));
    EXPECT_FALSE(result.Success());
    EXPECT_NE(result.ErrorString().find(bad), std::string::npos) << result.ErrorString();
    EXPECT_TRUE(log.HasLine(LogLevel::Error, bad + " could not be downloaded: HTTP 404")) << "the cause is given";
    // Everything the call took is released again; what was loaded before keeps its one reference.
    EXPECT_EQ(service->BundleRefCount(before), 1);
    EXPECT_EQ(service->BundleRefCount(local), 0);
    EXPECT_EQ(service->BundleRefCount(good), 0);
    EXPECT_EQ(service->BundleRefCount(bad), 0);
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("LocalScene"), nullptr);
    EXPECT_FALSE(service->IsLoading());
    // Downloads come from the content host's platform folder.
    ASSERT_EQ(mDownloader.requested.size(), 2u);
    EXPECT_EQ(mDownloader.requested[0], InstallationSettings::Current().ContentHostUrl + "Android/" + good);
}

TEST_F(ResourceLoadingTest, DownloadLogLinesCarryNoCredentialsOfTheContentHost)
{
    InstallationSettings::Install(
        InstallationSettings::LoadFromText(R"({"contentHost": "https://player:hunter2@cdn.example.org/"})"));
    const std::string remote = Bundle("remote", {{"RemoteScene", Marker("R")}}, false);
    const std::string broken = Bundle("broken", {{"BrokenScene", Marker("B")}}, false);
    mDownloader.failing.insert(broken);
    auto* service = StartService({List("remote", {"remote", "broken"}, {})});
    LogCapture log;
    EXPECT_FALSE(Run(service->LoadBundles("remote", false, ResourceService::LoadSceneMode::Additive, {})).Success());
    ASSERT_EQ(mDownloader.requested.size(), 2u);
    EXPECT_EQ(mDownloader.requested[0], "https://player:hunter2@cdn.example.org/bundles/Android/" + remote)
        << "the address itself keeps its credentials";
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "starting download of https://***@cdn.example.org/bundles/Android/" + remote));
    EXPECT_FALSE(log.Contains("hunter2"));
    EXPECT_FALSE(log.Contains("player"));
}

TEST_F(ResourceLoadingTest, StalledDownloadTimesOutOnTheFocusedClock)
{
    const std::string slow = Bundle("slow", {{"SlowScene", Marker("S")}}, false);
    mDownloader.stalling.insert(slow);
    auto* service = StartService({List("slowlist", {"slow"}, {"SlowScene"})});
    LogCapture log;
    LoadingResult result =
        Run(service->LoadBundles("slowlist", true, ResourceService::LoadSceneMode::Additive, {}), 2000, 0.5);
    EXPECT_FALSE(result.Success());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Timeout: No download progress for 20 seconds."));
    EXPECT_EQ(mDownloader.aborts, 1);
    EXPECT_TRUE(service->LoadedBundles().empty());
}

TEST_F(ResourceLoadingTest, LockWaitTimesOutOnlyOnFocusedTime)
{
    const std::string a = Bundle("alpha", {{"AlphaScene", Marker("A")}});
    auto* service = StartService({List("listA", {"alpha"}, {"AlphaScene"})});
    // Another operation holds the lock and never lets go.
    ASSERT_TRUE(Run(service->WaitForLock("Holder")));

    std::optional<LoadingResult> result;
    mHost->GetScheduler().Start(
        Capture(service->LoadBundles("listA", true, ResourceService::LoadSceneMode::Additive, {}), &result));
    // Without focus no time counts, however long the wait.
    mHost->GetLoop().SetFocus(false);
    for (int i = 0; i < 60; ++i)
        mHost->Step(1.0);
    EXPECT_FALSE(result.has_value());
    mHost->GetLoop().SetFocus(true);
    LogCapture log;
    for (int i = 0; i < 25 && !result.has_value(); ++i)
        mHost->Step(1.0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ErrorMessage, "LoadBundles: Timeout waiting for lock");
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "timeout while waiting for loading lock Holder"));
    EXPECT_EQ(service->BundleRefCount(a), 0);
    EXPECT_EQ(service->LockDescription(), "Holder");
}

TEST_F(ResourceLoadingTest, UnknownListFailsAndFreesTheLock)
{
    auto* service = StartService({});
    LogCapture log;
    LoadingResult result = Run(service->LoadBundles("missing", true, ResourceService::LoadSceneMode::Additive, {}));
    EXPECT_EQ(result.ErrorMessage, "BundleInfo for missing not found");
    EXPECT_FALSE(service->IsLoading());
}

TEST_F(ResourceLoadingTest, FailingSceneUndoesTheRaiseOfAnAlreadyLoadedScene)
{
    const std::string a = Bundle("alpha", {{"AlphaScene", Marker("A")}});
    auto* service = StartService(
        {List("first", {"alpha"}, {"AlphaScene"}), List("broken", {"alpha"}, {"AlphaScene", "NoSuchScene"})});
    const auto additive = ResourceService::LoadSceneMode::Additive;
    ASSERT_TRUE(Run(service->LoadBundles("first", true, additive, {})).Success());
    LogCapture log;
    LoadingResult result = Run(service->LoadBundles("broken", true, additive, {}));
    EXPECT_FALSE(result.Success());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "error during loading: "));
    EXPECT_EQ(service->SceneRefCount("AlphaScene"), 1);
    EXPECT_EQ(service->BundleRefCount(a), 1);
}

TEST_F(ResourceLoadingTest, SingleBundleLoadSharesTheListRecord)
{
    const std::string a = Bundle("alpha", {{"AlphaScene", Marker("A")}});
    auto* service = StartService({List("listA", {"alpha"}, {})});
    ASSERT_TRUE(Run(service->LoadBundles("listA", false, ResourceService::LoadSceneMode::Additive, {})).Success());
    EXPECT_TRUE(Run(service->LoadBundle(std::string("alpha"))));
    EXPECT_EQ(service->BundleRefCount(a), 2);
    service->ReleaseBundle("alpha");
    EXPECT_EQ(service->BundleRefCount(a), 1);

    // Progress reports reach the callback with the translated word as the category.
    std::vector<std::string> titles;
    RunVoid(service->ReleaseBundleList("listA",
                                       [&titles](const std::string& t, const std::string&, float p)
                                       {
                                           titles.push_back(t);
                                           EXPECT_FLOAT_EQ(p, 1.0f);
                                       }));
    EXPECT_EQ(titles, (std::vector<std::string>{"unloading"}));
    EXPECT_EQ(service->BundleRefCount(a), 0);
}

TEST_F(ResourceLoadingTest, BuiltInResourcesAreCounted)
{
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "help" / "page_en.txt", "hello", 0644);
    auto* service = StartService({});
    IResourceLoader& loader = *service;
    auto* first = loader.LoadInstanceFromResource<engine::TextAsset>("help/page_en");
    auto* second = loader.LoadInstanceFromResource<engine::TextAsset>("help/page_en");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetText(), "hello");
    service->ReleaseResourceInstance("help/page_en");
    EXPECT_EQ(service->LoadedResources().at("help/page_en").RefCount, 1);
    service->ReleaseResourceInstance("help/page_en");
    EXPECT_TRUE(service->LoadedResources().empty());
    service->ReleaseResourceInstance("help/page_en");

    LogCapture log;
    EXPECT_EQ(loader.LoadInstanceFromResource<engine::TextAsset>("nothing/here"), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not load resource at path nothing/here"));
    service->ReleaseResourceInstance("nothing/here");
    EXPECT_TRUE(service->LoadedResources().empty());
}

TEST_F(ResourceLoadingTest, BuiltInSpritesAreCountedAndLiveWhileHeld)
{
    engine::Texture2D picture(4, 2);
    picture.Fill(engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    const auto png = picture.EncodeToPNG();
    ASSERT_TRUE(png);
    std::filesystem::create_directories(mRoot / "builtin" / "icons");
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "icons" / "star.png",
                                    std::string(png.Value().begin(), png.Value().end()), 0644);
    engine::SpriteLibrary::Reset();
    auto* service = StartService({});
    IResourceLoader& loader = *service;
    engine::Sprite* first = loader.LoadInstanceFromResource<engine::Sprite>("icons/star");
    engine::Sprite* second = loader.LoadInstanceFromResource<engine::Sprite>("icons/star");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRect().width, 4.0f);
    const std::weak_ptr<engine::Sprite> watch = first->shared_from_this();
    service->ReleaseResourceInstance("icons/star");
    EXPECT_FALSE(watch.expired());
    service->ReleaseResourceInstance("icons/star");
    EXPECT_TRUE(watch.expired()); // the last reference is gone, and so is the sprite
    LogCapture log;
    EXPECT_EQ(loader.LoadInstanceFromResource<engine::Sprite>("icons/none"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    engine::SpriteLibrary::Reset();
}

TEST_F(ResourceLoadingTest, AssetFromAnUnloadedBundleAnswersNoneAndFreesTheLock)
{
    Bundle("alpha", {{"AlphaScene", Marker("A")}});
    auto* service = StartService({});
    LogCapture log;
    IResourceLoader& loader = *service;
    engine::TextAsset* text = Run(loader.LoadInstanceFromBundle<engine::TextAsset>("alpha", "readme", "ignored/path"));
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not load asset readme from bundle alpha, bundle not loaded."));
    EXPECT_FALSE(service->IsLoading());
}

TEST_F(ResourceLoadingTest, ScreenModesTable)
{
    auto* service = StartService({});
    using M = ResourceService::EScreenMode;
    const struct
    {
        M mode;
        bool background, panel, logo;
        int order;
    } cases[] = {{M::Off, false, false, false, 0},
                 {M::Background, true, false, false, 0},
                 {M::Loading, true, true, false, 1},
                 {M::LoadingWithLogo, true, true, true, 0}};
    for (const auto& c : cases)
    {
        service->SetLoadingProgress("t", "busy", 0.5f);
        service->SetScreenMode(c.mode);
        EXPECT_EQ(service->IsBackgroundShown(), c.background);
        EXPECT_EQ(service->IsLoadingScreenShown(), c.panel);
        EXPECT_EQ(service->IsLogoShown(), c.logo);
        EXPECT_EQ(service->CanvasSortingOrder(), c.order);
        EXPECT_EQ(service->ProgressBarValue(), 0.0f);
        EXPECT_EQ(service->LoadingStatusText(), "");
    }
}

TEST_F(ResourceLoadingTest, LowMemoryWarningListsBundlesAndCallsBack)
{
    const std::string a = Bundle("alpha", {});
    const std::string b = Bundle("beta", {});
    auto* service = StartService({List("both", {"alpha", "beta"}, {})});
    ASSERT_TRUE(Run(service->LoadBundles("both", false, ResourceService::LoadSceneMode::Additive, {})).Success());
    int calls = 0;
    service->SetLowMemoryCallback([&calls] { ++calls; });
    LogCapture log;
    engine::Platform::Get().Events().RaiseLowMemory();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    const std::string& line = log.Lines().back().text;
    EXPECT_EQ(line.rfind("Low Memory Warning, total Ram: ", 0), 0u);
    EXPECT_NE(line.find(" bundles: " + a + "(1)," + b + "(1), focused: True"), std::string::npos) << line;
}

} // namespace
} // namespace korveld::testing
