#pragma once

#include "engine/platform/AppFolders.h"
#include "engine/platform/ApplicationEvents.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/IAnalyticsSink.h"
#include "engine/platform/IStoreClient.h"
#include "engine/platform/LogAnalyticsSink.h"
#include "engine/platform/RecordingAnalyticsSink.h"
#include "engine/platform/RemoteConfig.h"
#include "engine/platform/StandInStoreClient.h"
#include "engine/platform/SystemLanguage.h"
#include "engine/platform/UrlOpener.h"

#include <filesystem>
#include <memory>

namespace korveld::engine
{

/// Whether the device has a network connection, as the platform reports it.
enum class NetworkReachability
{
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

/// The platform services the game reads: folders, device facts, language, build kind, platform identity, URL
/// opening, life signals, analytics, remote configuration, in-app store and network reachability.
///
/// One instance is installed for the process (Get); tests install their own with fixed values (CreateForTests)
/// and call Reset afterwards. Main thread only.
class Platform
{
public:
    /// Values read from this machine and the process environment.
    static std::unique_ptr<Platform> CreateDefault();
    /// Fixed values: folders under `root`, English, not a development build, LinuxPlayer, default DeviceInfo,
    /// recording analytics sink, failing stand-in store, reachable network, and a URL opener that starts nothing.
    static std::unique_ptr<Platform> CreateForTests(const std::filesystem::path& root);

    /// The installed instance (CreateDefault on first use).
    static Platform& Get();
    /// Installs `platform` as the process instance.
    static void Install(std::unique_ptr<Platform> platform);
    /// Drops the installed instance; the next Get creates a default one.
    static void Reset();

    /// True for a development build: compiled with KORVELD_DEVELOPMENT_BUILD, or the environment variable
    /// KORVELD_DEV is "1", "true", "yes" or "on" (any case).
    static bool DevelopmentBuildFrom(const EnvironmentLookup& environment);

    const AppFolders& Folders() const { return mFolders; }
    void SetFolders(AppFolders folders) { mFolders = std::move(folders); }
    /// The preferences file in the data folder.
    std::filesystem::path PreferencesFile() const;
    /// The credential file in the data folder.
    std::filesystem::path CredentialsFile() const;

    /// Screen and machine facts; the window backend keeps the screen part current.
    DeviceInfo& Device() { return mDevice; }
    const DeviceInfo& Device() const { return mDevice; }

    SystemLanguage Language() const { return mLanguage; }
    void SetLanguage(SystemLanguage language) { mLanguage = language; }

    bool IsDevelopmentBuild() const { return mDevelopmentBuild; }
    void SetDevelopmentBuild(bool development) { mDevelopmentBuild = development; }

    RuntimePlatform Identity() const { return mIdentity; }
    void SetIdentity(RuntimePlatform identity) { mIdentity = identity; }
    /// True on phones and tablets; Linux is desktop.
    bool IsMobile() const { return IsMobilePlatform(mIdentity); }
    /// True when running inside an editor build of the engine (never, for this engine's players).
    bool IsEditor() const { return mIsEditor; }
    void SetEditor(bool editor) { mIsEditor = editor; }

    /// Opens an http, https or mailto address (see UrlOpener).
    Result<void> OpenUrl(std::string_view url) const { return mUrlOpener.OpenUrl(url); }
    void SetUrlOpener(UrlOpener opener) { mUrlOpener = std::move(opener); }

    ApplicationEvents& Events() { return mEvents; }
    /// Shorthands for the quit flag of Events().
    void Quit() { mEvents.RequestQuit(); }
    bool IsQuitRequested() const { return mEvents.IsQuitRequested(); }

    IAnalyticsSink& Analytics() { return *mAnalytics; }
    void SetAnalytics(std::unique_ptr<IAnalyticsSink> sink);

    RemoteConfig& Remote() { return mRemote; }

    IStoreClient& Store() { return *mStore; }
    void SetStore(std::unique_ptr<IStoreClient> store);

    NetworkReachability Reachability() const { return mReachability; }
    void SetReachability(NetworkReachability reachability) { mReachability = reachability; }

private:
    Platform();

    AppFolders mFolders;
    DeviceInfo mDevice;
    SystemLanguage mLanguage = SystemLanguage::English;
    bool mDevelopmentBuild = false;
    RuntimePlatform mIdentity = RuntimePlatform::LinuxPlayer;
    bool mIsEditor = false;
    UrlOpener mUrlOpener;
    ApplicationEvents mEvents;
    std::unique_ptr<IAnalyticsSink> mAnalytics;
    RemoteConfig mRemote;
    std::unique_ptr<IStoreClient> mStore;
    NetworkReachability mReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

} // namespace korveld::engine
