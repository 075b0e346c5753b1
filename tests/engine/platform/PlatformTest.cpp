/*
 * Tests the Platform object, its build flag and platform names, the analytics sinks and the query
 * for machine facts. Most of it runs on instances from CreateForTests, which keep their files
 * under a temporary root and record what would otherwise leave the process. The installed instance
 * is global state, so the test that installs one also resets it before it ends.
 */
#include "engine/platform/Platform.h"

#include "engine/core/Log.h"
#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld::engine
{
namespace
{

TEST(Platform, DevelopmentBuildFlagFromTheEnvironment)
{
#ifndef KORVELD_DEVELOPMENT_BUILD
    // The expected values hold only without the KORVELD_DEVELOPMENT_BUILD macro, hence the guard.
    // Unset, empty and negative words mean false, and letter case does not matter.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"", false},    {"0", false},   {"false", false}, {"no", false},
        {"1", true},           {"true", true}, {"TRUE", true}, {"yes", true},    {"On", true},
    };
    for (const auto& [setting, expected] : cases)
    {
        const std::optional<std::string>& value = setting; // clang 14 cannot capture a structured binding
        // Answers for KORVELD_DEV alone; any other name looks unset, so reading a different
        // variable would fail the true cases.
        auto lookup = [&value](std::string_view name) -> std::optional<std::string>
        { return name == "KORVELD_DEV" ? value : std::nullopt; };
        EXPECT_EQ(Platform::DevelopmentBuildFrom(lookup), expected) << value.value_or("(unset)");
    }
#endif
}

TEST(Platform, LinuxIsADesktopPlatform)
{
    // WSAPlayerARM shows that the processor type does not decide: only the two phone platforms
    // count as mobile.
    const std::pair<RuntimePlatform, bool> cases[] = {
        {RuntimePlatform::LinuxPlayer, false}, {RuntimePlatform::WindowsPlayer, false},
        {RuntimePlatform::OSXPlayer, false},   {RuntimePlatform::WSAPlayerARM, false},
        {RuntimePlatform::Android, true},      {RuntimePlatform::IPhonePlayer, true},
    };
    for (const auto& [platform, mobile] : cases)
    {
        EXPECT_EQ(IsMobilePlatform(platform), mobile) << RuntimePlatformName(platform);
    }
    testing::TempFolder root;
    auto platform = Platform::CreateForTests(root.Path());
    EXPECT_EQ(platform->Identity(), RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(RuntimePlatformName(platform->Identity()), "LinuxPlayer");
    EXPECT_FALSE(platform->IsMobile());
    EXPECT_FALSE(platform->IsEditor());
}

TEST(Platform, TestInstanceIsInstalledAndResetAndStartsNothing)
{
    testing::TempFolder root;
    Platform::Install(Platform::CreateForTests(root.Path()));
    // This reference is used only up to the Reset below; after that the test asks Get() for the
    // new instance.
    Platform& platform = Platform::Get();
    EXPECT_EQ(platform.Folders().data, root.Path() / "data" / "korveld");
    EXPECT_EQ(platform.PreferencesFile(), root.Path() / "data" / "korveld" / "preferences.txt");
    EXPECT_EQ(platform.CredentialsFile(), root.Path() / "data" / "korveld" / "credentials");
    EXPECT_EQ(platform.Language(), SystemLanguage::English);
    EXPECT_FALSE(platform.IsDevelopmentBuild());
    EXPECT_TRUE(platform.OpenUrl("https://example.org")); // recorded, nothing launched
    {
        LogCapture log;
        // The https address above is accepted, while a file address is refused.
        EXPECT_FALSE(platform.OpenUrl("file:///etc/passwd"));
    }
    EXPECT_EQ(platform.Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    // Only sets the flag checked next; the process keeps running.
    platform.Quit();
    EXPECT_TRUE(Platform::Get().IsQuitRequested());

    ASSERT_TRUE(platform.Analytics().Send("editor", {{"action", "save"}}));
    // The sink is reached through its general type, so the cast is needed to read the recorded
    // events. It yields null if another kind of sink is in place, which the next line catches.
    auto* recorded = dynamic_cast<RecordingAnalyticsSink*>(&platform.Analytics());
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->Events().size(), 1u);
    EXPECT_EQ(recorded->Events()[0].name, "editor");

    Platform::Reset();
    testing::TempFolder other;
    Platform::Install(Platform::CreateForTests(other.Path()));
    // The quit request belonged to the first instance and must not carry over to the next one.
    EXPECT_FALSE(Platform::Get().IsQuitRequested());
    // Leaves no test instance installed for tests that run later in the same process.
    Platform::Reset();
}

TEST(Platform, DefaultAnalyticsSinkLogsEventAndParameterNamesButNoValues)
{
    LogCapture log;
    LogAnalyticsSink sink;
    ASSERT_TRUE(sink.Send("level_start", {{"level_name", "My secret course"}, {"competition", "1"}}));
    // The parameter names appear in the order they were given, without "My secret course" or any
    // other value.
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "Analytics event level_start (level_name, competition)"));
    EXPECT_FALSE(log.Contains("My secret course"));
}

TEST(Platform, SystemQueryFillsTheMachineFacts)
{
    const DeviceInfo info = DeviceInfo::QuerySystem();
    EXPECT_GE(info.processorCount, 1);
    EXPECT_GT(info.systemMemoryMB, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the text open.
    EXPECT_EQ(info.operatingSystem.rfind("Linux", 0), 0u);
    EXPECT_FALSE(info.supportsGyroscope);
    EXPECT_FALSE(info.touchSupported);
}

} // namespace
} // namespace korveld::engine
