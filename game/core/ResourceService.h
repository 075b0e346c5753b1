#pragma once

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Hash128.h"
#include "engine/assets/SceneLoader.h"
#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/IBundleDownloader.h"
#include "game/model/IResourceLoader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Scheduler;
class SceneManager;
class TextAsset;
class Texture2D;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

template <> struct AssetTypeName<engine::Texture2D>
{
    static constexpr std::string_view value = "Texture2D";
};
template <> struct AssetTypeName<engine::TextAsset>
{
    static constexpr std::string_view value = "TextAsset";
};
template <> struct AssetTypeName<engine::Mesh>
{
    static constexpr std::string_view value = "Mesh";
};

/// The single owner of everything loaded at run time: asset bundles, their scenes, assets taken from bundles and
/// built-in resources, all counted by reference, plus the loading canvas. A component of the first scene, kept
/// across scene loads, reached through Instance().
///
/// Loads and releases of lists and single bundles run under one loading lock (waited for up to 20 s of focused
/// time), report progress, give up after 20 s of focused time without progress and, on failure, release exactly
/// what the failed call took. The lock is given back on every path, including a cancelled task.
class ResourceService : public engine::Component, public IResourceLoader
{
public:
    static constexpr const char* BUNDLELIST_FILENAME = "bundlelist";
    static constexpr const char* INCLUDEDBUNDLES_FILENAME = "includedbundles";
    /// Seconds of focused time without progress after which a load, download or lock wait gives up.
    static constexpr float TIMEOUT_LOADING_NO_PROGRESS = 20.0f;

    enum class EScreenMode : std::int32_t
    {
        Off = 0,
        Background = 1,
        Loading = 2,
        LoadingWithLogo = 3,
    };
    /// Scene-load mode; every caller loads additively.
    enum class LoadSceneMode : std::int32_t
    {
        Single = 0,
        Additive = 1,
    };

    /// One named bundle list. In a template `Name` is the template's suffix and "$" stands for the ski area.
    struct BundleInfo
    {
        std::string Name;
        std::vector<std::string> Bundles;
        std::vector<std::string> Scenes;
    };

    /// Outcome of a bundle operation.
    class LoadingResult
    {
    public:
        LoadingResult() = default;
        explicit LoadingResult(std::string message) : ErrorMessage(std::move(message)) {}

        /// True when no bundle failed and there is no message.
        bool Success() const { return FailedBundles.empty() && ErrorMessage.empty(); }
        /// The message, then (", " when the message is not empty) "loading failed for bundles: " and " " + name for
        /// each failed bundle.
        std::string ErrorString() const;
        /// Appends the other's failed bundles; a non-empty other message is appended after ", ".
        void Combine(const LoadingResult& other);

        std::vector<std::string> FailedBundles;
        std::string ErrorMessage;
    };

    struct LoadedBundle
    {
        std::string Name;
        std::shared_ptr<engine::AssetBundle> Bundle;
        int RefCount = 0;
    };
    struct LoadedScene
    {
        std::string Name;
        int RefCount = 0;
    };
    struct LoadedResource
    {
        std::string ResourceName;
        int RefCount = 0;
        std::shared_ptr<void> Object;
        std::string TypeName;
    };

    /// (title, description, progress): title is the loading category (translated "loading" or "unloading").
    using ProgressCallback = std::function<void(const std::string&, const std::string&, float)>;

    ResourceService() = default;
    ResourceService(const ResourceService& other);
    ~ResourceService() override;
    KV_COMPONENT_CLONE(ResourceService)
    std::string TypeName() const override { return "ResourceService"; }

    // ---- Service object and names ----

    /// The service. First use finds the component in the loaded scenes and sets it up once; logs "could not find
    /// resource service" and answers null when there is none (the next call searches again).
    static ResourceService* Instance();
    /// Forgets the found instance (test fixtures).
    static void ResetInstance();

    /// Seconds counted only while the application has focus.
    float FocusedTime() const { return mFocusedGameTime; }
    /// First entry of "bundlelist" that begins with `bundleName`; the short name itself (logged) when none.
    std::string GetFullBundleFilename(const std::string& bundleName) const;
    bool IsInStreamingAssets(const std::string& fullName) const;
    /// Content host address + "Android/" (the folder name the host keeps for the bundle platform).
    std::string GetPlatformDownloadPath() const;
    static engine::Hash128 GetHashPart(const std::string& fullBundleName);
    static std::string GetBundleNameFromPath(const std::string& bundlePath);
    std::optional<BundleInfo> FindBundleListByName(const std::string& name) const;
    static BundleInfo CreateBundleInfoFromTemplate(const BundleInfo& bundleTemplate, const std::string& areaName);
    static bool IsSceneInBuildSettings(const std::string& name);
    void ClearBundleCache();
    void SetMenuBundleList(std::string name) { mMenuBundleList = std::move(name); }
    const std::string& MenuBundleList() const { return mMenuBundleList; }

    // ---- Loading with reference counts ----

    engine::Task<bool> WaitForLock(std::string desc);
    void Unlock() { mIsLoading = false; }
    bool IsLoading() const { return mIsLoading; }
    const std::string& LockDescription() const { return mLockDesc; }

    engine::Task<LoadingResult> LoadBundles(std::string bundleListName, bool loadScenes, LoadSceneMode sceneMode,
                                            ProgressCallback progressCallback);
    engine::Task<LoadingResult> LoadBundle(std::string bundleName, ProgressCallback progressCallback);
    engine::Task<void> ReleaseBundleList(std::string bundleListName, ProgressCallback progressCallback);
    void UnloadBundles(const std::vector<std::string>& names);
    void UnloadBundle(const std::string& fullName);
    engine::Task<void> UnloadScenes(std::vector<std::string> sceneNames);

    // IResourceLoader
    engine::Task<bool> LoadBundle(std::string bundleName) override;
    void ReleaseBundle(const std::string& bundleName) override;
    void ReleaseResourceInstance(const std::string& resourcePath) override;

    // ---- Built-in resources, loading canvas, low memory ----

    void SetScreenMode(EScreenMode mode);
    EScreenMode ScreenMode() const { return mScreenMode; }
    void SetLoadingProgress(const std::string& title, const std::string& status, float progress);
    engine::Task<void> ReleaseResources();
    void SetLowMemoryCallback(std::function<void()> callback) { mLowMemoryCallback = std::move(callback); }
    void SetCriticalErrorCallback(std::function<void(const std::string&)> callback)
    {
        mCriticalErrorCallback = std::move(callback);
    }
    const std::function<void(const std::string&)>& CriticalErrorCallback() const { return mCriticalErrorCallback; }
    void OnLowMemory();

    /// The downloader used for bundles that do not ship with the application (not owned; null restores the
    /// default, which reads the cache folder of the installation).
    void SetDownloader(IBundleDownloader* downloader) { mDownloader = downloader; }

    // ---- Inspection ----
    const std::map<std::string, LoadedBundle>& LoadedBundles() const { return mLoadedBundles; }
    const std::map<std::string, LoadedScene>& LoadedScenes() const { return mLoadedScenes; }
    const std::map<std::string, LoadedResource>& LoadedResources() const { return mLoadedResources; }
    /// Count of a bundle by full name, or of a scene by name; 0 when not loaded.
    int BundleRefCount(const std::string& fullName) const;
    int SceneRefCount(const std::string& sceneName) const;
    const std::vector<std::string>& BundleFileList() const { return mBundleFileList; }
    bool IsBackgroundShown() const { return mBackgroundShown; }
    bool IsLoadingScreenShown() const { return mLoadingScreenShown; }
    bool IsLogoShown() const { return mLogoShown; }
    float ProgressBarValue() const { return mProgressBar; }
    const std::string& LoadingStatusText() const { return mStatusText; }
    int CanvasSortingOrder() const { return mSortingOrder; }

    // ---- Scene data ----
    std::vector<BundleInfo> Bundles;
    std::vector<BundleInfo> AreaTemplates;
    /// Canvas widgets (may be null): shown and hidden by the screen mode.
    engine::GameObject* Background = nullptr;
    engine::GameObject* LoadingScreen = nullptr;
    engine::GameObject* Logo = nullptr;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;
    void OnDestroy() override;

    void* LoadResource(std::string_view typeName, const std::string& resourcePath) override;
    engine::Task<void*> LoadFromBundle(std::string_view typeName, std::string bundleName, std::string assetName,
                                       std::string assetPath) override;

private:
    /// Gives the lock back when the operation that took it ends on any path (also when its task is cancelled).
    class LockGuard
    {
    public:
        explicit LockGuard(ResourceService& owner) : mOwner(&owner), mToken(owner.mLockToken) {}
        ~LockGuard() { Release(); }
        LockGuard(const LockGuard&) = delete;
        LockGuard& operator=(const LockGuard&) = delete;
        void Release();

    private:
        engine::Handle<ResourceService> mOwner;
        std::uint64_t mToken;
    };

    void Setup();
    void ReadFileLists();
    void CleanCache();
    IBundleDownloader* Downloader();
    engine::Scheduler& Sched() const;
    engine::SceneManager& Scenes() const;
    void Report(const ProgressCallback& callback, const std::string& title, const std::string& description,
                float progress, const std::string& screenStatus);
    void TakeLock(const std::string& desc);
    /// A bundle still to be loaded: its file name and the name shown while it loads.
    struct PendingBundle
    {
        std::string FullName;
        std::string DisplayName;
    };
    /// The bundles of a list that are not loaded yet: files of the streaming folder and downloads.
    struct BundlePlan
    {
        std::vector<PendingBundle> Locals;
        std::vector<PendingBundle> Downloads;
    };
    /// One LoadBundles call: its result so far, what it has taken (released again on a failure) and how it
    /// reports progress.
    struct LoadRun
    {
        LoadingResult Result;
        std::vector<std::string> TakenBundles;
        std::vector<std::string> TakenScenes;
        std::string LoadingWord;
        ProgressCallback Progress;
        int SceneCount = 0;
        int BundleCount = 0;
    };

    /// LoadBundles' steps: sorting the list's bundles (the loaded ones are counted once more and taken), the
    /// downloads one after the other, waiting for the local files (failing the ones without progress for the
    /// loading time-out), and one scene (false when it failed, which ends the scene loads).
    BundlePlan PlanBundles(const BundleInfo& info, LoadRun& run);
    engine::Task<void> DownloadBundles(std::vector<PendingBundle> downloads, LoadRun& run);
    engine::Task<void> AwaitLocalBundles(std::vector<PendingBundle> locals,
                                         std::vector<engine::AsyncOperation<IBundleDownloader::BundleResult>> localOps,
                                         LoadRun& run);
    engine::Task<bool> LoadOneScene(std::string name, int index, LoadRun& run);
    /// A sprite of the built-in resources by path (see SpriteLibrary), or null.
    static std::shared_ptr<void> LoadBuiltInSprite(const std::string& resourcePath);
    /// Downloads one bundle as LoadBundles' step 7 does; answers the bundle or null (logged, failed).
    engine::Task<std::shared_ptr<engine::AssetBundle>> DownloadOne(std::string fullName, std::string displayName,
                                                                   ProgressCallback progressCallback,
                                                                   std::string loadingWord);
    /// Creates the record of a loaded bundle (count 1), or adds 1 when one appeared meanwhile.
    void AddRecord(const std::string& fullName, std::shared_ptr<engine::AssetBundle> bundle);
    static engine::Task<void> DiscardLateBundle(engine::AsyncOperation<IBundleDownloader::BundleResult> operation);
    static engine::Task<void> DiscardLateScene(engine::SceneManager* manager, engine::Scheduler* scheduler,
                                               std::string sceneName, engine::SceneLoadOperation operation);

    std::map<std::string, LoadedBundle> mLoadedBundles;
    std::map<std::string, LoadedScene> mLoadedScenes;
    std::map<std::string, LoadedResource> mLoadedResources;
    std::vector<std::string> mBundleFileList;
    std::vector<std::string> mIncludedBundlesList;
    bool mListsRead = false;
    EScreenMode mScreenMode = EScreenMode::Off;
    std::string mMenuBundleList;
    std::function<void()> mLowMemoryCallback;
    std::function<void(const std::string&)> mCriticalErrorCallback;
    bool mIsLoading = false;
    std::string mLockDesc;
    std::uint64_t mLockToken = 0;
    float mFocusedGameTime = 0.0f;
    bool mSetUp = false;
    std::uint64_t mLowMemorySubscription = 0;
    IBundleDownloader* mDownloader = nullptr;
    std::unique_ptr<IBundleDownloader> mDefaultDownloader;

    bool mBackgroundShown = false;
    bool mLoadingScreenShown = false;
    bool mLogoShown = false;
    float mProgressBar = 0.0f;
    std::string mStatusText;
    int mSortingOrder = 0;
};

} // namespace korveld
