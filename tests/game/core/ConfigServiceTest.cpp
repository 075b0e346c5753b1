/*
 * Runs the configuration service against real files in a temporary folder. The fixture builds a
 * preferences file, a credential store and a data folder below the CoreFixture root, then hands
 * the service the state object that it reads and fills. The tests put their inputs into that state
 * or into process-wide objects such as the platform, the screen and the installation settings,
 * call the service, and check the state, the files or the log.
 */
#include "game/core/ConfigService.h"

#include "CoreFixture.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "game/core/SceneService.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korveld::testing
{
namespace
{
using Q = ConfigData::EQualityLevel;

// Members are destroyed in reverse order, so the service goes before the state, credentials and
// preferences it was given by pointer or reference.
class ConfigServiceTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: it creates mRoot, from which the paths below are built.
        CoreFixture::SetUp();
        mPrefs = std::make_unique<engine::Prefs>(mRoot / "prefs.txt");
        mCredentials = std::make_unique<engine::CredentialStore>(mRoot / "credentials");
        fs::create_directories(mRoot / "data");
        mState = std::make_unique<StateService>();
        mConfig = std::make_unique<ConfigService>(*mPrefs, mRoot / "data", mCredentials.get());
        mConfig->Init(mState.get());
    }
    // A reference into the live state, so tests write inputs and read results without a copy in
    // between.
    ConfigData& C() { return mState->ConfigState; }

    std::unique_ptr<engine::Prefs> mPrefs;
    std::unique_ptr<engine::CredentialStore> mCredentials;
    std::unique_ptr<StateService> mState;
    std::unique_ptr<ConfigService> mConfig;
};

TEST_F(ConfigServiceTest, NothingStoredGivesTheMissingDefaults)
{
    mConfig->LoadConfig();
    EXPECT_EQ(C().QualityLevel, Q::High);
    EXPECT_EQ(C().ReplaySelection, EReplaySelection::Leader);
    EXPECT_FLOAT_EQ(C().KeyboardDeflectDuration, 0.5f);
    EXPECT_FLOAT_EQ(C().MotionInputSmoothing, 0.1f);
    EXPECT_EQ(C().InputType, ConfigData::EInputType::Keyboard); // no tilt sensors
    EXPECT_TRUE(C().FirstStart);
    EXPECT_EQ(C().KeyboardKeys, (std::array<std::int32_t, 6>{273, 274, 276, 275, 32, 114}));
    EXPECT_TRUE(C().EnablePostprocessing); // Linux desktop
    // Loading also applies the level to the process-wide quality settings, where High is 3.
    EXPECT_EQ(engine::QualitySettings::Get().GetQualityLevel(), 3);
}

TEST_F(ConfigServiceTest, SaveNeverRunsTheFirstStartAgainAndKeepsThePasswordOutOfPrefs)
{
    // The flag is still true when the save runs, yet the later load gives false, so a saved
    // configuration does not go through the first start twice.
    C().FirstStart = true;
    C().QualityLevel = Q::Low;
    C().Password = "encrypted-text";
    mConfig->SaveConfig();
    EXPECT_FALSE(mPrefs->HasKey(ConfigData::KEY_BASE_PASSWORD));
    EXPECT_EQ(mCredentials->Get(engine::CredentialStore::PASSWORD).value_or(""), "encrypted-text");
    // A second Prefs object on the same file shows that the values reached the disk and are not
    // just held in memory by mPrefs.
    engine::Prefs reread(mRoot / "prefs.txt");
    ASSERT_TRUE(reread.Load());
    StateService fresh;
    ConfigService again(reread, mRoot / "data", mCredentials.get());
    again.Init(&fresh);
    again.LoadConfig();
    EXPECT_FALSE(fresh.ConfigState.FirstStart);
    EXPECT_EQ(fresh.ConfigState.QualityLevel, Q::Low);
    EXPECT_EQ(fresh.ConfigState.Password, "encrypted-text");
}

TEST_F(ConfigServiceTest, FirstTimeSetupThresholds)
{
    engine::Platform::Get().Device().systemMemoryMB = 4096;
    // A limit belongs to the next lower level: 1.4 ms is Epic and 1.5 ms already High, 3.49 ms is
    // Low and 3.5 ms Lowest. The last row shows memory overruling speed: 1.0 ms would give Epic
    // with 4096 MB, but with 1024 MB it gives Medium.
    const struct
    {
        float ms;
        int memory;
        Q level;
    } cases[] = {{1.4f, 4096, Q::Epic}, {1.5f, 4096, Q::High},   {2.4f, 4096, Q::Medium},
                 {3.49f, 4096, Q::Low}, {3.5f, 4096, Q::Lowest}, {1.0f, 1024, Q::Medium}};
    for (const auto& c : cases)
    {
        engine::Platform::Get().Device().systemMemoryMB = c.memory;
        // The setup clears this flag, so it must be set again before each case or the call would
        // leave the level alone.
        C().FirstStart = true;
        mConfig->FirstTimeSetup(c.ms);
        EXPECT_EQ(C().QualityLevel, c.level) << c.ms << " ms, " << c.memory << " MB";
        EXPECT_FALSE(C().FirstStart);
    }
    // FirstStart is false after the loop. A time of 0.5 ms would otherwise choose a higher level,
    // so the unchanged Low shows that the setup did nothing.
    C().QualityLevel = Q::Low;
    mConfig->FirstTimeSetup(0.5f);
    EXPECT_EQ(C().QualityLevel, Q::Low);
}

TEST_F(ConfigServiceTest, TouchScalingFollowsTheScreenSize)
{
    engine::Platform::Get().SetIdentity(engine::RuntimePlatform::Android);
    // Both screens have sides in the ratio 3:4, so the diagonal is a whole number: 1170 by 1560
    // gives 1950 pixels, and 1950 / 300 = 6.5 inches; twice the sides give 3900 pixels and 13
    // inches.
    const struct
    {
        int width, height;
        float dpi, scaling;
    } cases[] = {{1170, 1560, 600.0f, 0.95f}, {2340, 3120, 600.0f, 0.3f}}; // 6.5 and 13 inches at density 300
    for (const auto& c : cases)
    {
        engine::Screen::Get().SetSize(c.width, c.height);
        engine::Screen::Get().SetDpi(c.dpi);
        C().FirstStart = true;
        mConfig->FirstTimeSetup(2.0f);
        EXPECT_NEAR(C().TouchInputScaling, c.scaling, 1e-4f) << mConfig->GetScreenSizeInch();
    }
}

TEST_F(ConfigServiceTest, LowMemorySequences)
{
    ServiceManager::Register(std::make_unique<SceneService>(mState.get()));
    // Needs the resource service for the refresh's clock.
    StartService({List("menu3d_scene", {}, {})});
    // Low-memory handling is a coroutine; RunVoid steps frames until it ends, so the state can be
    // checked straight after each call.
    auto notice = [this] { RunVoid(mConfig->OnLowMemory()); };
    C().QualityLevel = Q::High;
    notice();
    EXPECT_TRUE(C().LowMemMode);
    EXPECT_EQ(C().TextureReduction, 0);
    // The first notice only switched the mode on. Each further one drops one texture step until 3,
    // where the repeated 3 shows the cap.
    for (int expected : {1, 2, 3, 3})
    {
        notice();
        EXPECT_EQ(C().TextureReduction, expected);
    }
    EXPECT_TRUE(mConfig->MemoryReductionLimitReached());
    EXPECT_EQ(engine::QualitySettings::Get().GetMasterTextureLimit(), 0 + 3);

    // Back to defaults, which clears LowMemMode and TextureReduction so that the second sequence
    // starts afresh.
    C() = ConfigData();
    C().QualityLevel = Q::Custom;
    notice();
    EXPECT_TRUE(C().LowMemMode);
    notice();
    // With custom quality the texture setting itself is lowered first, to Medium and then Low;
    // TextureReduction starts to rise only once Low is reached.
    EXPECT_EQ(C().CustomTextureQuality, ConfigData::ETextureQuality::Medium);
    notice();
    EXPECT_EQ(C().CustomTextureQuality, ConfigData::ETextureQuality::Low);
    notice();
    EXPECT_EQ(C().TextureReduction, 1);
}

TEST_F(ConfigServiceTest, VersionChecks)
{
    InstallationSettings settings;
    settings.ApplicationVersion = "1.4.217";
    InstallationSettings::Install(settings);
    EXPECT_FALSE(mConfig->NewReleaseVersionAvailabe());
    mState->AppConfig.Set("CurrentVersion", "1.4.220");
    EXPECT_TRUE(mConfig->NewReleaseVersionAvailabe());
    // The last part is not a number, so there is no build to compare with 217 and no update is
    // announced.
    mState->AppConfig.Set("CurrentVersion", "1.4.x");
    EXPECT_FALSE(mConfig->NewReleaseVersionAvailabe());
    EXPECT_EQ(ConfigService::GetBuildFromVersion("217"), 217);
    // Without digits after the last dot, or without text at all, the answer is -1; a text with no
    // dot counts as the build number itself.
    EXPECT_EQ(ConfigService::GetBuildFromVersion(""), -1);
    EXPECT_EQ(ConfigService::GetBuildFromVersion("1.2."), -1);
}

TEST_F(ConfigServiceTest, CacheFilesPerPlayerWithFallback)
{
    const std::string id = "0b6a7c1e-8d5f-4b44-a2a4-6f0c1d2e3f40";
    EXPECT_EQ(mConfig->TrackCachePath(), mRoot / "data" / "trackcache.bin");
    mConfig->SaveCache(); // without a player id: the names without id
    EXPECT_TRUE(fs::exists(mRoot / "data" / "trackcache.bin"));
    EXPECT_TRUE(fs::exists(mRoot / "data" / "skisettingscache.bin"));
    mState->PlayerState.PlayerId = id;
    EXPECT_EQ(mConfig->TrackCachePath(), mRoot / "data" / ("trackcache_" + id + ".bin"));
    EXPECT_EQ(mConfig->SkiSettingsCachePath(), mRoot / "data" / ("skisettingscache_" + id + ".bin"));
    mConfig->LoadCache(); // falls back to the files without id

    // Temporary files of saves cut short (their writer, of an id no process has, is gone) are removed at load.
    const fs::path interrupted = mRoot / "data" / ("trackcache_" + id + ".bin.tmp-999999999-4");
    // The stream is a temporary object, closed at the end of the statement, so the file is
    // complete on disk before LoadCache looks for it.
    std::ofstream(interrupted) << "half a cache";
    mConfig->LoadCache();
    EXPECT_FALSE(fs::exists(interrupted));

    // A player id that is not a UUID never becomes part of a file name.
    mState->PlayerState.PlayerId = "../../etc/passwd";
    engine::LogCapture log;
    // An empty path is the sign for a refused id; SaveCache then logs an error.
    EXPECT_TRUE(mConfig->TrackCachePath().empty());
    mConfig->SaveCache();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not a UUID"));
}

TEST_F(ConfigServiceTest, ServerChoiceAndSystemInfo)
{
    // Each channel becomes two hex digits in the order red, green, blue, alpha: 235 is eb, 4 is 04
    // and 1.0 is ff.
    EXPECT_EQ(ConfigService::ColorToHex(engine::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f)), "ffeb04ff");
    EXPECT_NE(mConfig->GetSystemInfo().find("Platform = "), std::string::npos);
    mHost->GetScenes().CreateScene("S");
    auto* servers = mHost->GetScenes().GetScene(1)->CreateGameObject("Servers")->AddComponent<ServerDB>();
    // Sized before any address is taken, since the checks below compare pointers into this vector
    // and a later resize could move its elements.
    servers->ServerConfigs.resize(3);
    servers->ServerConfigs[2].Live = true;
    C().Server = 7;
    ASSERT_EQ(mConfig->GetServerConfig(), &servers->ServerConfigs[2]);
    // Index 7 is outside the three entries, so the live server is chosen and its index is written
    // back to the state.
    EXPECT_EQ(C().Server, 2);
    engine::Platform::Get().SetDevelopmentBuild(true);
    C().Server = 7;
    EXPECT_EQ(mConfig->GetServerConfig(), &servers->ServerConfigs[2]);
    // In a development build a valid index is kept even though this server is not marked live.
    C().Server = 1;
    EXPECT_EQ(mConfig->GetServerConfig(), &servers->ServerConfigs[1]);
}

} // namespace
} // namespace korveld::testing
