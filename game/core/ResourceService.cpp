/*
 * Loads and releases asset bundles, scenes and built-in resources under a use count per name, and
 * reports progress to callers and the loading screen. A list load turns short names into full file
 * names, sorts them into loaded, local and downloadable bundles, waits for the files and then
 * loads the scenes; on failure it gives back what that call had taken. The loading coroutines
 * share one lock, since other code runs while they wait. Their timeouts use the focused time that
 * Update adds up. Setup, run through Instance, must come first.
 */
#include "game/core/ResourceService.h"

#include "engine/net/UrlRedaction.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/net/UrlRedaction.h"
#include "engine/platform/Platform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/CachedBundleDownloader.h"
#include "game/core/InstallationSettings.h"
#include "game/core/TranslationDB.h"

#include <cctype>
#include <cstdio>
#include <stack>
#include <unistd.h>

namespace korveld
{

using engine::Log;
using engine::NextFrame;

namespace
{
engine::Handle<ResourceService> gInstance;

// Empty pieces are kept: "a__b" split at '_' gives "a", "" and "b", and an empty text gives one
// empty piece. Callers that count pieces rely on this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Resident memory of the process in whole megabytes (0 when unknown).
long ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(file);
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The second number in statm counts resident pages: 25600 pages of 4096 bytes make 100
    // megabytes.
    return pageSize > 0 ? resident * pageSize / 1048576L : 0;
}

double NowMilliseconds()
{
    return engine::Time::Current().RealtimeSinceStartupAsDouble() * 1000.0;
}

std::string TimeoutText(const char* what)
{
    return std::string("Timeout: No ") + what + " progress for " +
           std::to_string(static_cast<int>(ResourceService::TIMEOUT_LOADING_NO_PROGRESS)) + " seconds.";
}
} // namespace

// ---- LoadingResult ----

std::string ResourceService::LoadingResult::ErrorString() const
{
    std::string text = ErrorMessage;
    if (!FailedBundles.empty())
    {
        if (!text.empty())
        {
            text += ", ";
        }
        text += "loading failed for bundles: ";
        for (const auto& name : FailedBundles)
        {
            text += " " + name;
        }
    }
    return text;
}

// Appends the other result's failed bundles and message to this one; duplicate bundle names are
// kept.
void ResourceService::LoadingResult::Combine(const LoadingResult& other)
{
    FailedBundles.insert(FailedBundles.end(), other.FailedBundles.begin(), other.FailedBundles.end());
    if (!other.ErrorMessage.empty())
    {
        ErrorMessage = ErrorMessage + ", " + other.ErrorMessage;
    }
}

// ---- Life ----

ResourceService::ResourceService(const ResourceService& other)
    : Component(other), IResourceLoader(), Bundles(other.Bundles), AreaTemplates(other.AreaTemplates),
      Background(other.Background), LoadingScreen(other.LoadingScreen), Logo(other.Logo)
{
}

ResourceService::~ResourceService()
{
    // The registration is cleared only if it points at this object, so destroying a copy does not
    // unregister the service in use.
    if (IResourceLoader::Instance() == this)
    {
        IResourceLoader::SetInstance(nullptr);
    }
}

void ResourceService::RemapReferences(const engine::CloneContext& context)
{
    // The copy constructor takes over the source's object pointers; remapping turns those that
    // were cloned along with it towards the clone's own objects.
    context.Remap(Background);
    context.Remap(LoadingScreen);
    context.Remap(Logo);
}

ResourceService* ResourceService::Instance()
{
    if (ResourceService* cached = gInstance.Get())
    {
        return cached;
    }
    ResourceService* found = engine::FindFirst<ResourceService>(true);
    if (found == nullptr)
    {
        Log::Error("could not find resource service");
        return nullptr;
    }
    // The handle is stored before Setup runs, so a call to Instance from within the setup returns
    // this object instead of searching and setting up again.
    gInstance = engine::Handle<ResourceService>(found);
    if (!found->mSetUp)
    {
        found->Setup();
    }
    return found;
}

void ResourceService::ResetInstance()
{
    // Forgets the cached handle and leaves the component alone. The next Instance call searches
    // again, and mSetUp keeps a component that is still there from being set up twice.
    gInstance.Reset();
}

void ResourceService::Setup()
{
    mSetUp = true;
    if (engine::SceneManager* manager = engine::SceneManager::Current(); manager != nullptr && GetGameObject())
    {
        manager->DontDestroyOnLoad(*GetGameObject());
    }
    mLoadedBundles.clear();
    mLoadedScenes.clear();
    mLoadedResources.clear();
    // The callback captures this, so OnDestroy has to unsubscribe before the object goes away.
    mLowMemorySubscription = engine::Platform::Get().Events().OnLowMemory([this] { OnLowMemory(); });
    // The engine has no background-priority setting: bundle files are read on the loop's own schedule.
    SetScreenMode(EScreenMode::LoadingWithLogo);
    mIsLoading = false;
    mFocusedGameTime = 0.0f;
    // The lists must be read before CleanCache, which walks mBundleFileList to learn which version
    // of a bundle to keep.
    ReadFileLists();
    CleanCache();
    IResourceLoader::SetInstance(this);
}

void ResourceService::OnDestroy()
{
    // Zero stands for no subscription, which also makes a second call harmless to the event list.
    if (mLowMemorySubscription != 0)
    {
        engine::Platform::Get().Events().Unsubscribe(mLowMemorySubscription);
        mLowMemorySubscription = 0;
    }
    // Bundles still loaded when the service goes away are closed with it.
    for (auto& [name, record] : mLoadedBundles)
    {
        if (record.Bundle)
        {
            record.Bundle->Unload(true);
        }
    }
    mLoadedBundles.clear();
    if (IResourceLoader::Instance() == this)
    {
        IResourceLoader::SetInstance(nullptr);
    }
}

void ResourceService::Update()
{
    const engine::Time& time = engine::Time::Current();
    if (time.HasFocus())
    {
        // This sum is the clock of the loading timeouts. It uses unscaled time, so slowing or
        // pausing the game's time scale does not stop it, while time spent without focus is left
        // out.
        mFocusedGameTime += time.UnscaledDeltaTime();
    }
}

engine::Scheduler& ResourceService::Sched() const
{
    // Needs a current scene manager with a scheduler, as neither is tested here; OnLowMemory tests
    // both before it calls this.
    return *engine::SceneManager::Current()->GetScheduler();
}

engine::SceneManager& ResourceService::Scenes() const
{
    return *engine::SceneManager::Current();
}

IBundleDownloader* ResourceService::Downloader()
{
    // A downloader set from outside takes precedence. The default one, with its HTTP client and
    // cache folder, is built on first need and then kept.
    if (mDownloader != nullptr)
    {
        return mDownloader;
    }
    if (!mDefaultDownloader)
    {
        mDefaultDownloader = std::make_unique<CachedBundleDownloader>(
            engine::Platform::Get().Folders().cache / "bundles", std::make_shared<engine::HttpClient>());
    }
    return mDefaultDownloader.get();
}

void ResourceService::ReadFileLists()
{
    auto readList = [](const char* name, std::vector<std::string>& out)
    {
        out.clear();
        auto text = engine::Resources::LoadText(name);
        if (!text)
        {
            // A missing list file leaves the list empty. The lists still count as read afterwards,
            // so name lookups then report a missing bundle, not an uninitialized list.
            return;
        }
        for (const auto& piece : Split(text->GetText(), '\n'))
        {
            if (!piece.empty())
            {
                // Trimming also takes off the carriage return that stays behind when a file with
                // Windows line ends is split at the newline.
                out.push_back(Trim(piece));
            }
        }
    };
    readList(BUNDLELIST_FILENAME, mBundleFileList);
    readList(INCLUDEDBUNDLES_FILENAME, mIncludedBundlesList);
    mListsRead = true;
}

void ResourceService::CleanCache()
{
    IBundleDownloader* downloader = Downloader();
    for (const auto& entry : mBundleFileList)
    {
        const std::size_t cut = entry.rfind('_');
        // The cut is at the last underscore because names may contain underscores themselves:
        // menu_ui_H becomes the name menu_ui with the hash text H.
        const std::string name = cut == std::string::npos ? entry : entry.substr(0, cut);
        if (!downloader->ClearOtherVersions(name, GetHashPart(entry)))
        {
            Log::Info("could not clear " + entry);
        }
    }
}

// ---- Names ----

std::string ResourceService::GetFullBundleFilename(const std::string& bundleName) const
{
    if (!mListsRead)
    {
        Log::Error("bundleFileList is not initialized");
        return {};
    }
    for (const auto& entry : mBundleFileList)
    {
        // A prefix test, since callers leave out the hash. The first match in list order wins:
        // "menu" also fits an entry that begins with "menu_ui", so a short name should not be the
        // beginning of another bundle's name.
        if (StartsWith(entry, bundleName))
        {
            return entry;
        }
    }
    Log::Error("bundle " + bundleName + " not found in bundleFileList");
    // The caller goes on with the bare name. Without a hash part it gets the default hash, and
    // unless it is loaded or listed as included it is planned as a download.
    return bundleName;
}

bool ResourceService::IsInStreamingAssets(const std::string& fullName) const
{
    for (const auto& entry : mIncludedBundlesList)
    {
        // Compares full names including the hash, so an included file of a different version does
        // not count and the listed version is downloaded.
        if (entry == fullName)
        {
            return true;
        }
    }
    return false;
}

std::string ResourceService::GetPlatformDownloadPath() const
{
    // Nothing is put between the two parts, so the configured host address has to end with a
    // slash.
    return InstallationSettings::Current().ContentHostUrl + "Android/";
}

engine::Hash128 ResourceService::GetHashPart(const std::string& fullBundleName)
{
    const auto pieces = Split(fullBundleName, '_');
    if (pieces.size() < 2)
    {
        return engine::Hash128{};
    }
    // The text after the last underscore is read as hexadecimal; a name without an underscore or
    // with other text there yields the default hash.
    return engine::Hash128::FromHex(pieces.back()).value_or(engine::Hash128{});
}

std::string ResourceService::GetBundleNameFromPath(const std::string& bundlePath)
{
    const auto pieces = Split(bundlePath, '/');
    if (pieces.size() < 2)
    {
        return {};
    }
    // Joins the last folder and the file name, then drops the hash: "files/area/trees_H" becomes
    // "area_trees_H" and then "area_trees". The join adds an underscore itself, so the search
    // below finds one even in a file name without a hash.
    std::string joined = pieces[pieces.size() - 2] + "_" + pieces.back();
    const std::size_t cut = joined.rfind('_');
    return joined.substr(0, cut);
}

std::optional<ResourceService::BundleInfo> ResourceService::FindBundleListByName(const std::string& name) const
{
    for (const auto& info : Bundles)
    {
        // Fixed lists are searched before the area templates, so a list written out for one area
        // takes precedence over the template of the same kind.
        if (StartsWith(info.Name, name))
        {
            return info;
        }
    }
    if (StartsWith(name, "area"))
    {
        for (const auto& bundleTemplate : AreaTemplates)
        {
            if (!EndsWith(name, bundleTemplate.Name))
            {
                continue;
            }
            const auto pieces = Split(name, '_');
            // "area_alp_race" splits into three pieces and fits a template named "race", with
            // "alp" as the area. An area name with an underscore of its own would give four pieces
            // and find nothing.
            if (pieces.size() == 3)
            {
                return CreateBundleInfoFromTemplate(bundleTemplate, pieces[1]);
            }
        }
    }
    return std::nullopt;
}

ResourceService::BundleInfo ResourceService::CreateBundleInfoFromTemplate(const BundleInfo& bundleTemplate,
                                                                          const std::string& areaName)
{
    auto substitute = [&areaName](const std::string& entry)
    {
        std::string out;
        for (char c : entry)
        {
            // Every '$' is replaced, so for the area "alp" the entry "area_$_trees" becomes
            // "area_alp_trees".
            if (c == '$')
            {
                out += areaName;
            }
            else
            {
                out += c;
            }
        }
        return out;
    };
    BundleInfo info;
    info.Name = "area_" + areaName + "_" + bundleTemplate.Name;
    for (const auto& bundle : bundleTemplate.Bundles)
    {
        info.Bundles.push_back(substitute(bundle));
    }
    for (const auto& scene : bundleTemplate.Scenes)
    {
        info.Scenes.push_back(substitute(scene));
    }
    return info;
}

bool ResourceService::IsSceneInBuildSettings(const std::string& name)
{
    for (const auto& path : engine::SceneLoader::BuiltInScenes())
    {
        // The built-in list holds paths, so a scene counts as present when its name occurs
        // anywhere in one of them.
        if (path.find(name) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

void ResourceService::ClearBundleCache()
{
    if (!Downloader()->ClearAll())
    {
        Log::Warning("could not clear the bundle cache");
    }
}

int ResourceService::BundleRefCount(const std::string& fullName) const
{
    auto it = mLoadedBundles.find(fullName);
    return it == mLoadedBundles.end() ? 0 : it->second.RefCount;
}

int ResourceService::SceneRefCount(const std::string& sceneName) const
{
    auto it = mLoadedScenes.find(sceneName);
    return it == mLoadedScenes.end() ? 0 : it->second.RefCount;
}

// ---- Lock ----

void ResourceService::TakeLock(const std::string& desc)
{
    mIsLoading = true;
    mLockDesc = desc;
    // A new number for each taking of the lock lets a guard tell its own hold from a later one.
    ++mLockToken;
}

void ResourceService::LockGuard::Release()
{
    ResourceService* owner = mOwner.Get();
    // Frees the lock only while it still carries this guard's number, so a late release cannot
    // free what another caller has taken since. The owner is reached through a handle because the
    // service may be gone by then, and it is reset below so a second Release does nothing.
    if (owner != nullptr && owner->mIsLoading && owner->mLockToken == mToken)
    {
        owner->Unlock();
    }
    mOwner.Reset();
}

engine::Task<bool> ResourceService::WaitForLock(std::string desc)
{
    if (!mIsLoading)
    {
        // No suspension lies between the test and the taking, so two coroutines on the same loop
        // cannot both see the lock free and take it.
        TakeLock(desc);
        co_return true;
    }
    // Fixed when the wait begins; progress made by the holder does not extend it. Waiters are not
    // queued: the first one resumed after the lock is freed gets it.
    const float deadline = FocusedTime() + TIMEOUT_LOADING_NO_PROGRESS;
    while (true)
    {
        co_await NextFrame();
        if (!mIsLoading)
        {
            TakeLock(desc);
            co_return true;
        }
        if (FocusedTime() >= deadline)
        {
            break;
        }
    }
    if (!mIsLoading)
    {
        TakeLock(desc);
        co_return true;
    }
    // Names the holder's description, not the waiter's, because that tells which operation kept
    // the lock.
    Log::Error("timeout while waiting for loading lock " + mLockDesc);
    co_return false;
}

// ---- Reports ----

void ResourceService::Report(const ProgressCallback& callback, const std::string& title, const std::string& description,
                             float progress, const std::string& screenStatus)
{
    if (callback)
    {
        callback(title, description, progress);
    }
    // The callback hears of progress in any screen mode, while the bar and status text change only
    // when the loading screen is shown.
    if (mLoadingScreenShown)
    {
        mProgressBar = progress;
        mStatusText = screenStatus;
    }
}

void ResourceService::SetLoadingProgress(const std::string& title, const std::string& status, float progress)
{
    (void)title;
    mProgressBar = progress;
    mStatusText = status;
}

void ResourceService::SetScreenMode(EScreenMode mode)
{
    mScreenMode = mode;
    // Only the plain loading mode is raised to order 1; the mode with the logo stays at 0 although
    // it shows the loading screen too.
    mSortingOrder = mode == EScreenMode::Loading ? 1 : 0;
    mBackgroundShown = mode != EScreenMode::Off;
    mLoadingScreenShown = mode == EScreenMode::Loading || mode == EScreenMode::LoadingWithLogo;
    mLogoShown = mode == EScreenMode::LoadingWithLogo;
    if (Background != nullptr)
    {
        Background->SetActive(mBackgroundShown);
    }
    if (LoadingScreen != nullptr)
    {
        LoadingScreen->SetActive(mLoadingScreenShown);
    }
    if (Logo != nullptr)
    {
        Logo->SetActive(mLogoShown);
    }
    // Progress and text start afresh on every call, even when the mode stays the same, so nothing
    // of the previous load is left on the bar.
    mProgressBar = 0.0f;
    mStatusText.clear();
}

// ---- Records ----

void ResourceService::AddRecord(const std::string& fullName, std::shared_ptr<engine::AssetBundle> bundle)
{
    auto it = mLoadedBundles.find(fullName);
    if (it != mLoadedBundles.end())
    {
        // The same bundle arrived twice (listed twice in one call): keep the first, count the second.
        it->second.RefCount += 1;
        // A record holds one bundle, so a second object for the same file is closed, while the
        // very same object must stay open. The callers that load a list note the name once per
        // arrival, so undoing the load lowers the count as often as it was raised here.
        if (bundle && bundle != it->second.Bundle)
        {
            bundle->Unload(true);
        }
        return;
    }
    mLoadedBundles.emplace(fullName, LoadedBundle{fullName, std::move(bundle), 1});
}

void ResourceService::UnloadBundle(const std::string& fullName)
{
    auto it = mLoadedBundles.find(fullName);
    if (it == mLoadedBundles.end())
    {
        return;
    }
    // Unknown names have been passed over above, so a count is lowered only for a recorded bundle;
    // at zero the bundle is closed and its record removed.
    it->second.RefCount -= 1;
    if (it->second.RefCount <= 0)
    {
        Log::Info("unloading assetbundle " + fullName);
        if (it->second.Bundle)
        {
            it->second.Bundle->Unload(true);
        }
        mLoadedBundles.erase(it);
    }
}

void ResourceService::UnloadBundles(const std::vector<std::string>& names)
{
    for (const auto& name : names)
    {
        UnloadBundle(name);
    }
}

void ResourceService::ReleaseBundle(const std::string& bundleName)
{
    UnloadBundle(GetFullBundleFilename(bundleName));
}

// The names are taken by value because the coroutine suspends between unloads and the caller's
// vector might not live that long.
engine::Task<void> ResourceService::UnloadScenes(std::vector<std::string> sceneNames)
{
    for (const auto& name : sceneNames)
    {
        auto it = mLoadedScenes.find(name);
        if (it == mLoadedScenes.end())
        {
            Log::Warning("trying to unload scene " + name + " but scene is not in loaded list.");
            continue;
        }
        it->second.RefCount -= 1;
        if (it->second.RefCount <= 0)
        {
            // The record goes before the wait: other code may change the map while this coroutine
            // is suspended, and a scene being unloaded must no longer count as loaded.
            mLoadedScenes.erase(it);
            co_await engine::SceneLoader::UnloadSceneAsync(Scenes(), Sched(), name);
        }
    }
}

engine::Task<void> ResourceService::DiscardLateBundle(engine::AsyncOperation<IBundleDownloader::BundleResult> operation)
{
    IBundleDownloader::BundleResult result = co_await operation;
    // A load that failed in the end has no bundle to close.
    if (result)
    {
        result.Value()->Unload(true);
    }
}

engine::Task<void> ResourceService::DiscardLateScene(engine::SceneManager* manager, engine::Scheduler* scheduler,
                                                     std::string sceneName, engine::SceneLoadOperation operation)
{
    // The load is held back before activation and would never be done without this permission. The
    // scene is therefore finished first and unloaded afterwards. The coroutine uses only its
    // arguments, no member of the service.
    operation.SetAllowSceneActivation(true);
    // A named predicate: a lambda temporary with a non-trivial capture inside co_await is destroyed twice by
    // this compiler's coroutine lowering.
    std::function<bool()> done = [operation] { return operation.IsDone(); };
    co_await engine::WaitUntil(std::move(done));
    if (operation.GetScene() != nullptr)
    {
        co_await engine::SceneLoader::UnloadSceneAsync(*manager, *scheduler, sceneName);
    }
}

// ---- Downloads ----

engine::Task<std::shared_ptr<engine::AssetBundle>> ResourceService::DownloadOne(std::string fullName,
                                                                                std::string displayName,
                                                                                ProgressCallback progressCallback,
                                                                                std::string loadingWord)
{
    const std::string url = GetPlatformDownloadPath() + fullName;
    // Credentials inside the address are masked before it reaches the log; the error text further
    // down gets the same treatment.
    Log::Info("starting download of " + engine::RedactUrlCredentials(url));
    IBundleDownloader::Download download = Downloader()->Start(url, fullName, GetHashPart(fullName));
    float lastProgress = 0.0f;
    float lastChange = FocusedTime();
    bool aborted = false;
    while (!download.operation.IsDone())
    {
        const float progress = download.operation.Progress();
        if (progress > lastProgress)
        {
            lastProgress = progress;
            lastChange = FocusedTime();
        }
        Report(progressCallback, loadingWord, displayName + " (download)", progress,
               loadingWord + " " + displayName + " (download)");
        // The limit runs from the last rise in progress, not from the start, so a slow transfer
        // may take as long as it likes while it keeps advancing.
        if (FocusedTime() - lastChange > TIMEOUT_LOADING_NO_PROGRESS)
        {
            Log::Error(TimeoutText("download"));
            if (download.abort)
            {
                download.abort();
            }
            aborted = true;
            break;
        }
        co_await NextFrame();
    }
    if (aborted || !download.operation.IsDone())
    {
        // An aborted operation can be in two states. If it is still pending, a detached coroutine
        // waits for it and closes what arrives; if it finished meanwhile with a bundle, that is
        // closed right here. Either way no bundle stays open without a record.
        if (!download.operation.IsDone())
        {
            Sched().Start(DiscardLateBundle(download.operation));
        }
        else if (download.operation.GetResult())
        {
            download.operation.GetResult().Value()->Unload(true);
        }
        Log::Error(fullName + " could not be downloaded");
        co_return nullptr;
    }
    const IBundleDownloader::BundleResult& result = download.operation.GetResult();
    if (!result)
    {
        Log::Error(fullName + " could not be downloaded: " + engine::RedactUrlCredentials(result.Error()));
        co_return nullptr;
    }
    Log::Info("download complete for " + fullName);
    co_return result.Value();
}

// ---- Loading a list ----

engine::Task<ResourceService::LoadingResult> ResourceService::LoadBundles(std::string bundleListName, bool loadScenes,
                                                                          LoadSceneMode sceneMode,
                                                                          ProgressCallback progressCallback)
{
    // The engine loads scenes additively only; a single-mode request is loaded the same way.
    (void)sceneMode;
    if (!co_await WaitForLock("LoadBundles"))
    {
        co_return LoadingResult("LoadBundles: Timeout waiting for lock");
    }
    // Created once the lock is held, so that it takes charge of this hold and not of one that
    // belongs to someone else.
    LockGuard lock(*this);
    // Collects what this call takes, bundle by bundle and scene by scene, so that a failure can
    // give back exactly that and leave the counts of other users untouched.
    LoadRun run;
    run.LoadingWord = TranslationDB::Get(std::string("loading"));
    run.Progress = std::move(progressCallback);

    std::optional<BundleInfo> info = FindBundleListByName(bundleListName);
    if (!info)
    {
        const std::string message = "BundleInfo for " + bundleListName + " not found";
        Log::Error(message);
        run.Result.ErrorMessage = message;
    }
    else
    {
        // Zero when scenes are not wanted, which leaves them out of the divisor of the progress
        // fraction.
        run.SceneCount = loadScenes ? static_cast<int>(info->Scenes.size()) : 0;
        const BundlePlan plan = PlanBundles(*info, run);
        run.BundleCount = static_cast<int>(plan.Locals.size() + plan.Downloads.size());

        // Local files are all started before any download so reading them overlaps the transfers.
        Log::Info("starting to load local bundles");
        std::vector<engine::AsyncOperation<IBundleDownloader::BundleResult>> localOps;
        for (const auto& local : plan.Locals)
        {
            localOps.push_back(engine::AssetBundle::LoadFromFileAsync(
                engine::ContentPaths::StreamingAssets() / local.FullName, Sched()));
        }
        co_await DownloadBundles(plan.Downloads, run);
        co_await AwaitLocalBundles(plan.Locals, std::move(localOps), run);

        if (!run.Result.Success())
        {
            // No scene has been loaded yet at this point, so giving back the bundles is enough.
            // Bundles that were already loaded merely lose the use added by this call.
            UnloadBundles(run.TakenBundles);
            lock.Release();
            co_return run.Result;
        }
        if (loadScenes)
        {
            for (std::size_t i = 0; i < info->Scenes.size(); ++i)
            {
                if (!co_await LoadOneScene(info->Scenes[i], static_cast<int>(i), run))
                {
                    // LoadOneScene has stored its error in the run, so the check below sees the
                    // failure and undoes the scenes loaded before this one.
                    break;
                }
            }
        }
    }

    if (!run.Result.Success())
    {
        Log::Error("error during loading: " + run.Result.ErrorString());
        // Scenes go before bundles, because their objects may still use assets from them.
        co_await UnloadScenes(run.TakenScenes);
        UnloadBundles(run.TakenBundles);
    }
    // Awaited with the lock still held, so another load cannot begin while unused assets are being
    // cleared.
    co_await ReleaseResources();
    lock.Release();
    co_return run.Result;
}

ResourceService::BundlePlan ResourceService::PlanBundles(const BundleInfo& info, LoadRun& run)
{
    BundlePlan plan;
    for (const auto& shortName : info.Bundles)
    {
        const std::string fullName = GetFullBundleFilename(shortName);
        auto it = mLoadedBundles.find(fullName);
        if (it != mLoadedBundles.end())
        {
            Log::Info("bundle " + shortName + " already loaded, skipping.");
            // Counted before the first wait. ReleaseBundle does not ask for the lock, so without
            // this use it could close the bundle while the other files are still loading.
            it->second.RefCount += 1;
            run.TakenBundles.push_back(fullName);
        }
        else if (IsInStreamingAssets(fullName))
        {
            Log::Info("bundle " + shortName + " is in streamingAssets.");
            plan.Locals.push_back(PendingBundle{
                fullName, GetBundleNameFromPath((engine::ContentPaths::StreamingAssets() / fullName).string())});
        }
        else
        {
            Log::Info("bundle " + shortName + " needs to be downloaded");
            // A bundle listed twice and not yet loaded is planned twice; AddRecord merges the two
            // arrivals into one record with a count of 2.
            plan.Downloads.push_back(PendingBundle{fullName, GetBundleNameFromPath(fullName)});
        }
    }
    Log::Info(std::to_string(plan.Locals.size()) + " local bundles, " + std::to_string(plan.Downloads.size()) +
              " bundles to download");
    return plan;
}

engine::Task<void> ResourceService::DownloadBundles(std::vector<PendingBundle> downloads, LoadRun& run)
{
    Log::Info("starting download of non-local bundles");
    for (const auto& download : downloads)
    {
        auto bundle = co_await DownloadOne(download.FullName, download.DisplayName, run.Progress, run.LoadingWord);
        if (!bundle)
        {
            // The loop carries on after a failure, so the result names every download that failed,
            // not just the first.
            run.Result.FailedBundles.push_back(download.FullName);
        }
        else
        {
            AddRecord(download.FullName, std::move(bundle));
            run.TakenBundles.push_back(download.FullName);
        }
    }
}

engine::Task<void> ResourceService::AwaitLocalBundles(
    std::vector<PendingBundle> locals, std::vector<engine::AsyncOperation<IBundleDownloader::BundleResult>> localOps,
    LoadRun& run)
{
    float lastProgress = 0.0f;
    float lastChange = FocusedTime();
    std::vector<bool> abandoned(localOps.size(), false);
    while (true)
    {
        bool allDone = true;
        float sum = 0.0f;
        std::string pendingText;
        for (std::size_t i = 0; i < localOps.size(); ++i)
        {
            // The sum is also what the timeout watches, so an advance in one file keeps the wait
            // alive for the others.
            sum += localOps[i].Progress();
            if (!localOps[i].IsDone())
            {
                allDone = false;
                pendingText += " " + locals[i].DisplayName;
            }
        }
        if (allDone)
        {
            break;
        }
        const float divisor = static_cast<float>(run.SceneCount + run.BundleCount);
        // The divisor covers scenes as well, leaving room on the bar for them: three local bundles
        // at one half each with two scenes to come give 1.5 / 5 = 0.3.
        const float progress = divisor > 0.0f ? sum / divisor : 1.0f;
        Report(run.Progress, run.LoadingWord, pendingText, progress, run.LoadingWord + " " + pendingText);
        if (progress > lastProgress)
        {
            lastProgress = progress;
            lastChange = FocusedTime();
        }
        if (FocusedTime() - lastChange > TIMEOUT_LOADING_NO_PROGRESS)
        {
            Log::Error(TimeoutText("loading"));
            for (std::size_t i = 0; i < localOps.size(); ++i)
            {
                if (!localOps[i].IsDone())
                {
                    run.Result.FailedBundles.push_back(locals[i].DisplayName);
                    abandoned[i] = true;
                    // A file that arrives after all is closed again, never left open without a record.
                    Sched().Start(DiscardLateBundle(localOps[i]));
                }
            }
            break;
        }
        co_await NextFrame();
    }

    for (std::size_t i = 0; i < localOps.size(); ++i)
    {
        if (abandoned[i])
        {
            // The detached coroutine has charge of this operation and its result must not be
            // recorded here; otherwise a bundle arriving late would be recorded and closed as
            // well.
            continue;
        }
        const auto& loaded = localOps[i].GetResult();
        if (!loaded)
        {
            Log::Error(loaded.Error());
            run.Result.FailedBundles.push_back(locals[i].FullName);
        }
        else
        {
            AddRecord(locals[i].FullName, loaded.Value());
            run.TakenBundles.push_back(locals[i].FullName);
        }
    }
}

engine::Task<bool> ResourceService::LoadOneScene(std::string name, int index, LoadRun& run)
{
    // This message stops nothing: the load is still tried, and its own outcome decides whether the
    // run fails.
    if (!IsSceneInBuildSettings(name) && engine::AssetBundle::FindSceneBundle(name) == nullptr)
    {
        Log::Error("scene " + name + " is not in build settings");
    }
    auto it = mLoadedScenes.find(name);
    if (it != mLoadedScenes.end())
    {
        Log::Info("scene " + name + " already loaded, skipping. increasing refcount from " +
                  std::to_string(it->second.RefCount) + " to " + std::to_string(it->second.RefCount + 1));
        run.TakenScenes.push_back(name);
        // The name was added to the taken scenes just above, so a later failure in this run lowers
        // the count again instead of unloading a scene that others use.
        it->second.RefCount += 1;
        co_return true;
    }
    Log::Info("loading scene " + name);
    const double start = NowMilliseconds();
    // The last argument holds activation back, which splits the load into two phases that are
    // timed and reported separately.
    engine::SceneLoadOperation op = engine::SceneLoader::LoadSceneAsync(Scenes(), Sched(), name, false);
    const float divisor = static_cast<float>(run.SceneCount + run.BundleCount);
    // Starts below zero so that even a first reading of 0 counts as a change and sets the time.
    float sceneLastProgress = -1.0f;
    float sceneLastChange = FocusedTime();
    bool timedOut = false;
    // Used by both phases with the same stored values, so moving on to activation does not by
    // itself grant a new waiting period; progress has to rise.
    auto watch = [&](float progress)
    {
        if (progress > sceneLastProgress)
        {
            sceneLastProgress = progress;
            sceneLastChange = FocusedTime();
        }
        return FocusedTime() - sceneLastChange > TIMEOUT_LOADING_NO_PROGRESS;
    };
    auto sceneProgress = [&]()
    { return (op.Progress() + static_cast<float>(run.BundleCount) + static_cast<float>(index)) / divisor; };
    // Loading up to the held activation at 0.9, then activating.
    while (op.Progress() < 0.9f && !op.IsDone())
    {
        Report(run.Progress, run.LoadingWord, name, sceneProgress(), run.LoadingWord + " " + name);
        if (watch(op.Progress()))
        {
            timedOut = true;
            break;
        }
        co_await NextFrame();
    }
    const double loaded = NowMilliseconds();
    // A load that already ended with an error is not activated; it goes straight to the error
    // check below.
    if (!timedOut && !(op.IsDone() && !op.Error().empty()))
    {
        op.SetAllowSceneActivation(true);
        const std::string initializingWord = TranslationDB::Get(std::string("initializing"));
        while (!op.IsDone())
        {
            Report(run.Progress, run.LoadingWord, name, sceneProgress(), initializingWord + " " + name);
            if (watch(op.Progress()))
            {
                timedOut = true;
                break;
            }
            co_await NextFrame();
        }
    }
    if (timedOut)
    {
        // A scene load that never finishes fails like a stalled bundle load; a late arrival is unloaded.
        Log::Error(TimeoutText("loading"));
        run.Result.ErrorMessage = TimeoutText("loading");
        Sched().Start(DiscardLateScene(&Scenes(), &Sched(), name, op));
        co_return false;
    }
    // An operation can be done without an error and still have no scene, so both are tested and
    // the second case gets a message of its own.
    if (!op.Error().empty() || op.GetScene() == nullptr)
    {
        run.Result.ErrorMessage = op.Error().empty() ? "scene " + name + " could not be loaded" : op.Error();
        co_return false;
    }
    // Recorded only after activation, so a failed or stalled scene leaves no entry in the map.
    mLoadedScenes.emplace(name, LoadedScene{name, 1});
    run.TakenScenes.push_back(name);
    const double activated = NowMilliseconds();
    Log::Info("finished loading scene " + name + ", loading: " + std::to_string(static_cast<long long>(loaded - start)) +
              "ms, activation: " + std::to_string(static_cast<long long>(activated - loaded)) + "ms");
    co_return true;
}

// ---- Loading one bundle ----

engine::Task<ResourceService::LoadingResult> ResourceService::LoadBundle(std::string bundleName,
                                                                         ProgressCallback progressCallback)
{
    if (!co_await WaitForLock("LoadBundle"))
    {
        co_return LoadingResult("timeout waiting for lock");
    }
    LockGuard lock(*this);
    const std::string loadingWord = TranslationDB::Get(std::string("loading"));
    LoadingResult result;
    const std::string fullName = GetFullBundleFilename(bundleName);
    auto it = mLoadedBundles.find(fullName);
    if (it != mLoadedBundles.end())
    {
        Log::Info("bundle " + bundleName + " already loaded, skipping.");
        // Nothing needs to be noted for undoing, unlike in a list load: there is just this one
        // bundle, and no later step here can fail.
        it->second.RefCount += 1;
    }
    else if (IsInStreamingAssets(fullName))
    {
        Log::Info("bundle " + bundleName + " is in streamingAssets.");
        auto op = engine::AssetBundle::LoadFromFileAsync(engine::ContentPaths::StreamingAssets() / fullName, Sched());
        float lastProgress = 0.0f;
        float lastChange = FocusedTime();
        while (true)
        {
            Report(progressCallback, loadingWord, bundleName, op.Progress(), loadingWord + " " + bundleName);
            if (op.Progress() > lastProgress)
            {
                lastProgress = op.Progress();
                lastChange = FocusedTime();
            }
            // Tested before the timeout, so a file that finishes in the same frame as the limit is
            // still used.
            if (op.IsDone())
            {
                const auto& loaded = op.GetResult();
                if (!loaded)
                {
                    Log::Error(loaded.Error());
                    result.FailedBundles.push_back(fullName);
                }
                else
                {
                    AddRecord(fullName, loaded.Value());
                }
                break;
            }
            if (FocusedTime() - lastChange > TIMEOUT_LOADING_NO_PROGRESS)
            {
                Log::Error(TimeoutText("loading"));
                result.FailedBundles.push_back(fullName);
                // The load cannot be stopped from here, so a separate coroutine closes the bundle
                // if it does arrive.
                Sched().Start(DiscardLateBundle(op));
                break;
            }
            co_await NextFrame();
        }
    }
    else
    {
        Log::Info("bundle " + bundleName + " needs to be downloaded");
        auto bundle = co_await DownloadOne(fullName, bundleName, progressCallback, loadingWord);
        if (!bundle)
        {
            result.FailedBundles.push_back(fullName);
        }
        else
        {
            AddRecord(fullName, std::move(bundle));
        }
    }
    if (!result.Success())
    {
        lock.Release();
        // Nothing was recorded on this path, so there is nothing to give back.
        co_return result;
    }
    co_await ReleaseResources();
    lock.Release();
    co_return result;
}

engine::Task<bool> ResourceService::LoadBundle(std::string bundleName)
{
    LoadingResult result = co_await LoadBundle(std::move(bundleName), ProgressCallback{});
    co_return result.Success();
}

// ---- Releasing a list ----

engine::Task<void> ResourceService::ReleaseBundleList(std::string bundleListName, ProgressCallback progressCallback)
{
    if (!co_await WaitForLock("ReleaseBundleList"))
    {
        Log::Error("ReleaseBundleList: Timeout while waiting for lock");
        co_return;
    }
    LockGuard lock(*this);
    std::optional<BundleInfo> info = FindBundleListByName(bundleListName);
    if (!info)
    {
        lock.Release();
        co_return;
    }
    const std::string unloadingWord = TranslationDB::Get(std::string("unloading"));
    // Backwards through the list, so scenes are taken down in the reverse of their loading order,
    // and before the bundles they may depend on.
    for (auto scene = info->Scenes.rbegin(); scene != info->Scenes.rend(); ++scene)
    {
        const std::string name = *scene;
        auto it = mLoadedScenes.find(name);
        if (it == mLoadedScenes.end())
        {
            Log::Error("error could not find scene " + name + " in loadedScenes");
            continue;
        }
        Log::Info("decrementing refcount of scene " + name + " from " + std::to_string(it->second.RefCount) + " to " +
                  std::to_string(it->second.RefCount - 1));
        it->second.RefCount -= 1;
        if (it->second.RefCount <= 0)
        {
            Log::Info("unloading scene " + name);
            mLoadedScenes.erase(it);
            co_await engine::SceneLoader::UnloadSceneAsync(Scenes(), Sched(), name);
        }
    }
    // A stack turns the order round for the bundles too, so the one listed last is released first.
    std::stack<std::string> pending;
    for (const auto& bundle : info->Bundles)
    {
        pending.push(bundle);
    }
    const std::size_t total = info->Bundles.size();
    std::size_t done = 0;
    while (!pending.empty())
    {
        // Copied, because a reference to the top would dangle after the pop.
        const std::string shortName = pending.top();
        pending.pop();
        const std::string fullName = GetFullBundleFilename(shortName);
        auto it = mLoadedBundles.find(fullName);
        if (it != mLoadedBundles.end())
        {
            it->second.RefCount -= 1;
            if (it->second.RefCount <= 0)
            {
                Log::Info("unloading assetbundle " + shortName);
                if (it->second.Bundle)
                {
                    it->second.Bundle->Unload(true);
                }
                mLoadedBundles.erase(it);
            }
        }
        // Bundles without a record count as well, so the fraction still reaches 1: with four
        // bundles it goes 0.25, 0.5, 0.75, 1.
        ++done;
        const float fraction = static_cast<float>(done) / static_cast<float>(total);
        Report(progressCallback, unloadingWord, shortName, fraction, unloadingWord + " " + shortName);
        // Waiting for the end of the frame after each bundle spreads the unloading over several
        // frames and lets the progress be drawn.
        co_await engine::EndOfFrame();
    }
    Log::Info("unloading assetbundles done");
    co_await ReleaseResources();
    lock.Release();
}

// ---- Built-in resources and bundle assets ----

void* ResourceService::LoadResource(std::string_view typeName, const std::string& resourcePath)
{
    auto it = mLoadedResources.find(resourcePath);
    if (it != mLoadedResources.end())
    {
        // Records are kept by path alone, so one path cannot be held under two types; a request
        // with another type gets null and leaves the count unchanged.
        if (it->second.TypeName != typeName)
        {
            Log::Error("resource at path " + resourcePath + " was loaded as " + it->second.TypeName);
            return nullptr;
        }
        it->second.RefCount += 1;
        return it->second.Object.get();
    }
    std::shared_ptr<void> object;
    if (typeName == AssetTypeName<engine::TextAsset>::value)
    {
        object = engine::Resources::LoadText(resourcePath);
    }
    else if (typeName == AssetTypeName<engine::Texture2D>::value)
    {
        object = engine::Resources::LoadTexture(resourcePath);
    }
    else if (typeName == AssetTypeName<engine::Sprite>::value)
    {
        object = LoadBuiltInSprite(resourcePath);
    }
    // A type name outside the three above also ends here, since it leaves the object empty.
    if (!object)
    {
        Log::Error("could not load resource at path " + resourcePath);
        return nullptr;
    }
    // Taken before the move below empties the shared pointer. The caller gets a borrowed pointer;
    // the record holds the reference, so each successful load needs its own
    // ReleaseResourceInstance.
    void* raw = object.get();
    mLoadedResources.emplace(resourcePath, LoadedResource{resourcePath, 1, std::move(object), std::string(typeName)});
    return raw;
}

std::shared_ptr<void> ResourceService::LoadBuiltInSprite(const std::string& resourcePath)
{
    // Sheet cells and standalone pictures alike; the record's reference keeps the sprite (and its sheet) alive.
    return engine::SpriteLibrary::Find(resourcePath);
}

void ResourceService::ReleaseResourceInstance(const std::string& resourcePath)
{
    auto it = mLoadedResources.find(resourcePath);
    if (it == mLoadedResources.end())
    {
        return;
    }
    if (it->second.RefCount <= 1)
    {
        // Dropping the record gives up the service's reference. An unknown path was ignored above,
        // so a surplus release cannot push a count below zero.
        mLoadedResources.erase(it);
        return;
    }
    it->second.RefCount -= 1;
}

engine::Task<void*> ResourceService::LoadFromBundle(std::string_view typeName, std::string bundleName,
                                                    std::string assetName, std::string assetPath)
{
    (void)assetPath;
    // A string view does not own its text, which may be gone after the first suspension, so it is
    // copied before the wait for the lock.
    const std::string type(typeName);
    if (!co_await WaitForLock("LoadInstanceFromBundle"))
    {
        Log::Error("LoadInstanceFromBundle: Timeout waiting for unlock");
        co_return nullptr;
    }
    LockGuard lock(*this);
    const std::string fullName = GetFullBundleFilename(bundleName);
    auto it = mLoadedBundles.find(fullName);
    if (it == mLoadedBundles.end() || !it->second.Bundle)
    {
        Log::Error("could not load asset " + assetName + " from bundle " + bundleName + ", bundle not loaded.");
        lock.Release();
        co_return nullptr;
    }
    // This copy keeps the bundle object alive across the next wait, during which ReleaseBundle
    // could remove its record without taking the lock.
    std::shared_ptr<engine::AssetBundle> bundle = it->second.Bundle;
    // Assets are decoded on first use inside the bundle; one frame passes as for an engine asset request.
    co_await NextFrame();
    void* asset = nullptr;
    if (type == AssetTypeName<engine::Material>::value)
    {
        asset = bundle->LoadMaterial(assetName).get();
    }
    else if (type == AssetTypeName<engine::Texture2D>::value)
    {
        asset = bundle->LoadTexture(assetName).get();
    }
    else if (type == AssetTypeName<engine::TextAsset>::value)
    {
        asset = bundle->LoadText(assetName).get();
    }
    else if (type == AssetTypeName<engine::Mesh>::value)
    {
        asset = bundle->LoadMesh(assetName).get();
    }
    lock.Release();
    // Stays null for a type that is not handled above. The pointer carries no use count, so the
    // caller must keep the bundle loaded while using the asset.
    co_return asset;
}

engine::Task<void> ResourceService::ReleaseResources()
{
    co_await engine::Resources::UnloadUnusedAssets(Sched());
}

// ---- Low memory ----

void ResourceService::OnLowMemory()
{
    std::string bundles;
    for (const auto& [name, record] : mLoadedBundles)
    {
        bundles += name + "(" + std::to_string(record.RefCount) + "),";
    }
    const bool focused = engine::Time::Current().HasFocus();
    Log::Warning("Low Memory Warning, total Ram: " + std::to_string(engine::Platform::Get().Device().systemMemoryMB) +
                 " used: " + std::to_string(ResidentMegabytes()) + " bundles: " + bundles +
                 " focused: " + (focused ? "True" : "False"));
    // Called before unused assets are cleared, so whatever the callback lets go of can be cleared
    // in the same pass.
    if (mLowMemoryCallback)
    {
        mLowMemoryCallback();
    }
    // The warning can arrive when no scene manager or scheduler exists, and Sched would then
    // dereference null.
    if (engine::SceneManager::Current() != nullptr && engine::SceneManager::Current()->GetScheduler() != nullptr)
    {
        (void)engine::Resources::UnloadUnusedAssets(Sched());
    }
}

} // namespace korveld
