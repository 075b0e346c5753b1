/*
 * Gives core tests a headless application whose files all live in a temporary folder, and a
 * downloader that answers from memory. A test usually builds bundles with Bundle, calls
 * StartService, which writes the bundle lists and puts the resource service into a first scene,
 * and then drives coroutines with Run or RunVoid, which step the host frame by frame. Bundles are
 * either copied to the streaming folder or given to the downloader, so their origin decides which
 * path the service can load them by. The set-up and tear-down reset the process-wide objects
 * around each test.
 */
#pragma once

#include "apps/contentbuilder/BundleBuilder.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreComponents.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/core/ProcessReset.h"
#include "game/core/ResourceService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/ServerDB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace korveld::testing
{

namespace fs = std::filesystem;

/// A fake downloader: serves bundles from a map of full name to bytes, fails the names it is told to, and can
/// hold a download open (no progress) to exercise time-outs.
class FakeDownloader final : public IBundleDownloader
{
public:
    // Keyed by full bundle name; a name that is not in here fails just like one listed in failing.
    std::map<std::string, std::vector<uint8_t>> served;
    std::set<std::string> failing;
    std::set<std::string> stalling;
    // Holds the URLs in the order of the requests, not the bundle names.
    std::vector<std::string> requested;
    int aborts = 0;
    // Handles of the stalled downloads, kept so that a test can still complete them later.
    std::vector<engine::AsyncOperation<BundleResult>> open;

    Download Start(const std::string& url, const std::string& fullName, const engine::Hash128&) override
    {
        requested.push_back(url);
        Download d;
        // The closure holds its own handle to the operation, so an abort ends the download with a
        // failure for whoever waits on it. It also counts through `this`, so the downloader must
        // outlive its downloads.
        d.abort = [this, op = d.operation]() mutable
        {
            ++aborts;
            op.Complete(BundleResult::Fail("aborted"));
        };
        // Checked first, so a name that is in both stalling and failing stays open.
        if (stalling.count(fullName) > 0)
        {
            open.push_back(d.operation);
            return d;
        }
        auto it = served.find(fullName);
        if (failing.count(fullName) > 0 || it == served.end())
        {
            d.operation.Complete(BundleResult::Fail("HTTP 404"));
            return d;
        }
        d.operation.Complete(engine::AssetBundle::LoadFromMemory(fullName, it->second));
        return d;
    }
    bool ClearOtherVersions(const std::string&, const engine::Hash128&) override { return true; }
    bool ClearAll() override { return true; }
};

/// A headless application with a temporary content folder: built-in resources, streaming bundles built with
/// the content builder's BundleBuilder, and a first scene holding the ResourceService.
class CoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test in this process may have left before anything new is
        // installed.
        ResetProcessSingletons();
        // Process id, suite and test name make the folder unique, so tests running in parallel
        // processes do not delete each other's files.
        mRoot =
            fs::temp_directory_path() / ("korveld-core-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes leftovers of a run that ended before its TearDown and had the same process id.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "builtin");
        fs::create_directories(mRoot / "streaming");
        fs::create_directories(mRoot / "bundles");
        // Installed before the folders are created, because Folders() is reached through the
        // current platform.
        engine::Platform::Install(engine::Platform::CreateForTests(mRoot / "platform"));
        (void)engine::Platform::Get().Folders().CreateAll();
        engine::Resources::SetRoot(mRoot / "builtin");
        engine::ContentPaths::SetStreamingAssets(mRoot / "streaming");
        engine::SceneLoader::SetBuiltInScenes({});
        engine::RegisterEngineComponents();
        RegisterCoreComponents();
        mHost = std::make_unique<engine::HeadlessHost>();
    }

    void TearDown() override
    {
        // The host goes first, while the singletons and the platform its scenes may use still
        // exist. The folder is deleted last.
        mHost.reset();
        ResetProcessSingletons();
        engine::Platform::Reset();
        fs::remove_all(mRoot);
    }

    /// A bundle named `name` holding one scene per entry (the builder fills the scene); answers the full name.
    /// The bytes are kept for the fake downloader; `streaming` also writes the file into the streaming folder.
    std::string Bundle(const std::string& name,
                       const std::map<std::string, std::function<void(engine::Scene&)>>& scenes, bool streaming = true)
    {
        content::BundleBuilder builder(name);
        // The map is sorted, so scenes are added in name order, whatever order the test wrote them
        // in.
        for (const auto& [sceneName, fill] : scenes)
        {
            engine::Scene scene(sceneName);
            // An empty function is allowed and leaves the scene without objects.
            if (fill)
            {
                fill(scene);
            }
            builder.AddScene(scene);
        }
        auto written = builder.Write(mRoot / "bundles");
        EXPECT_TRUE(written) << written.Error();
        const std::string full = written.Value();
        // Reads at most 64 MiB (64 << 20 = 67108864 bytes).
        auto bytes = engine::AtomicFile::Read(mRoot / "bundles" / full, 64u << 20);
        mBytes[full] = std::vector<uint8_t>(bytes.Value().bytes.begin(), bytes.Value().bytes.end());
        mAll.push_back(full);
        if (streaming)
        {
            fs::copy_file(mRoot / "bundles" / full, mRoot / "streaming" / full, fs::copy_options::overwrite_existing);
            mIncluded.push_back(full);
        }
        else
        {
            // Only bundles outside the streaming folder are served. A streaming bundle requested
            // from the downloader gets the 404 result unless the test adds its bytes from mBytes.
            mDownloader.served[full] = mBytes[full];
        }
        return full;
    }

    /// Writes "bundlelist" and "includedbundles" from the bundles built so far.
    void WriteLists()
    {
        // One full name per line, each ended by a newline, in the order the bundles were built.
        std::string all;
        for (const auto& n : mAll)
            all += n + "\n";
        std::string included;
        for (const auto& n : mIncluded)
            included += n + "\n";
        (void)engine::AtomicFile::Write(mRoot / "builtin" / "bundlelist.txt", all, 0644);
        (void)engine::AtomicFile::Write(mRoot / "builtin" / "includedbundles.txt", included, 0644);
    }

    /// The first scene with the resource service (bundle lists as given) and a phrase table; answers the service
    /// after its set-up.
    ResourceService* StartService(std::vector<ResourceService::BundleInfo> lists,
                                  std::vector<ResourceService::BundleInfo> templates = {})
    {
        // The lists are written before the service exists; a bundle built after this call is
        // missing from them unless WriteLists runs again.
        WriteLists();
        engine::Scene& first = mHost->GetScenes().CreateScene("First");
        engine::GameObject* object = first.CreateGameObject("Resources");
        auto* service = object->AddComponent<ResourceService>();
        // Lists, templates and downloader are set before the first Step, so they are in place when
        // the service's first frame runs.
        service->Bundles = std::move(lists);
        service->AreaTemplates = std::move(templates);
        service->SetDownloader(&mDownloader);
        object->AddComponent<TranslationDB>();
        // The component has to be the global instance as soon as it is added, before any frame has
        // run.
        ResourceService* found = ResourceService::Instance();
        EXPECT_EQ(found, service);
        mHost->Step(0.02);
        return found;
    }

    /// Runs `task` to its end, one frame of `frameSeconds` at a time (at most `maxFrames`).
    template <class T> T Run(engine::Task<T> task, int maxFrames = 5000, double frameSeconds = 0.02)
    {
        // Stays empty until the task has delivered its value, so it serves as the end marker too.
        std::optional<T> out;
        mHost->GetScheduler().Start(Capture(std::move(task), &out));
        // With the defaults the limit is 5000 frames of 0.02 s, that is 100 s of simulated time.
        for (int i = 0; i < maxFrames && !out.has_value(); ++i)
        {
            mHost->Step(frameSeconds);
        }
        EXPECT_TRUE(out.has_value()) << "task did not finish";
        // A task that did not finish is recorded as a failure and answered with a default value,
        // so T needs a default constructor and the test goes on.
        return out.has_value() ? std::move(*out) : T{};
    }
    void RunVoid(engine::Task<void> task, int maxFrames = 5000, double frameSeconds = 0.02)
    {
        // A task without a value needs its own end marker.
        bool done = false;
        mHost->GetScheduler().Start(CaptureVoid(std::move(task), &done));
        for (int i = 0; i < maxFrames && !done; ++i)
        {
            mHost->Step(frameSeconds);
        }
        EXPECT_TRUE(done) << "task did not finish";
    }

    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::optional<T>* out)
    {
        // The task is a by-value parameter and so lives in this coroutine's frame for as long as
        // it is awaited.
        T value = co_await std::move(task);
        out->emplace(std::move(value));
    }
    static engine::Task<void> CaptureVoid(engine::Task<void> task, bool* done)
    {
        co_await std::move(task);
        *done = true;
    }

    static ResourceService::BundleInfo List(std::string name, std::vector<std::string> bundles,
                                            std::vector<std::string> scenes)
    {
        return ResourceService::BundleInfo{std::move(name), std::move(bundles), std::move(scenes)};
    }

    fs::path mRoot;
    std::unique_ptr<engine::HeadlessHost> mHost;
    // The service keeps this object's address. TearDown destroys the host, and the service with
    // it, before the members go.
    FakeDownloader mDownloader;
    // Bytes of every bundle built, streaming or not, by full name.
    std::map<std::string, std::vector<uint8_t>> mBytes;
    std::vector<std::string> mAll;
    std::vector<std::string> mIncluded;
};

} // namespace korveld::testing
