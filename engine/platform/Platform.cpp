/*
 * Builds the set of platform services and keeps the one instance that the process shares. Get
 * creates that instance on first use, while Install and Reset replace or drop it, so references
 * taken from an earlier Get end with the old instance. Both factories start from the same private
 * constructor and then overwrite the parts in which they differ.
 */
#include "engine/platform/Platform.h"

#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"

namespace korveld::engine
{

namespace
{

std::unique_ptr<Platform>& Installed()
{
    static std::unique_ptr<Platform> instance;
    return instance;
}

// Only A to Z are folded, so "YES" matches "yes", while " yes" with a space does not.
bool IsTruthy(std::string value)
{
    for (char& c : value)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

} // namespace

// Analytics() and Store() dereference their pointers unchecked, so both must be filled from the
// start.
Platform::Platform()
    : mUrlOpener(), mAnalytics(std::make_unique<LogAnalyticsSink>()), mStore(std::make_unique<StandInStoreClient>())
{
}

std::unique_ptr<Platform> Platform::CreateDefault()
{
    const EnvironmentLookup environment = SystemEnvironment();
    std::unique_ptr<Platform> platform(new Platform());
    platform->mFolders = AppFolders::FromEnvironment(environment);
    platform->mDevice = DeviceInfo::QuerySystem();
    platform->mLanguage = SystemLanguageFromEnvironment(environment);
    platform->mDevelopmentBuild = DevelopmentBuildFrom(environment);
    return platform;
}

std::unique_ptr<Platform> Platform::CreateForTests(const std::filesystem::path& root)
{
    std::unique_ptr<Platform> platform(new Platform());
    platform->mFolders = AppFolders::UnderRoot(root);
    platform->mAnalytics = std::make_unique<RecordingAnalyticsSink>();
    // Answers Ok without starting a program; OpenUrl still validates the address first.
    platform->mUrlOpener = UrlOpener([](const std::vector<std::string>&) { return Result<void>::Ok(); });
    return platform;
}

Platform& Platform::Get()
{
    auto& instance = Installed();
    if (!instance)
    {
        instance = CreateDefault();
    }
    return *instance;
}

void Platform::Install(std::unique_ptr<Platform> platform)
{
    // An empty pointer has the effect of Reset: the next Get builds a default instance.
    Installed() = std::move(platform);
}

void Platform::Reset()
{
    Installed().reset();
}

bool Platform::DevelopmentBuildFrom(const EnvironmentLookup& environment)
{
#ifdef KORVELD_DEVELOPMENT_BUILD
    (void)environment;
    return true;
#else
    // Calling an empty lookup function would throw, so it counts as "not set".
    if (!environment)
    {
        return false;
    }
    const auto value = environment("KORVELD_DEV");
    return value && IsTruthy(*value);
#endif
}

std::filesystem::path Platform::PreferencesFile() const
{
    return mFolders.data / Prefs::FILE_NAME;
}

std::filesystem::path Platform::CredentialsFile() const
{
    return mFolders.data / CredentialStore::FILE_NAME;
}

void Platform::SetAnalytics(std::unique_ptr<IAnalyticsSink> sink)
{
    // A null sink selects the log sink, which keeps Analytics() valid.
    mAnalytics = sink ? std::move(sink) : std::make_unique<LogAnalyticsSink>();
}

void Platform::SetStore(std::unique_ptr<IStoreClient> store)
{
    mStore = store ? std::move(store) : std::make_unique<StandInStoreClient>();
}

} // namespace korveld::engine
