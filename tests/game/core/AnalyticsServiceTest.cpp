/*
 * Checks that actions counted during a run reach the analytics sink as one start event and one
 * quit event holding the totals, and that an ad request is refused at once. The analytics test
 * installs a test platform, gives it a recording sink, then enters, counts and leaves before
 * reading the events back. The ad test installs no platform.
 */
#include "game/core/AnalyticsService.h"
#include "game/core/AdService.h"

#include "engine/platform/Platform.h"
#include "engine/platform/RecordingAnalyticsSink.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korveld
{
namespace
{

TEST(AnalyticsServiceTest, LevelQuitCarriesTheCounters)
{
    engine::Platform::Install(engine::Platform::CreateForTests(std::filesystem::temp_directory_path() / "kv-an"));
    auto sink = std::make_unique<engine::RecordingAnalyticsSink>();
    // The platform takes ownership of the sink in the move below, so this plain pointer is kept
    // for reading and is valid only until Platform::Reset.
    engine::RecordingAnalyticsSink* events = sink.get();
    engine::Platform::Get().SetAnalytics(std::move(sink));
    AnalyticsService analytics;
    analytics.Track_Enter("Downhill 1", true, false);
    analytics.Track_CountStart();
    analytics.Track_CountFinish(true, false);
    analytics.Track_CountFlagMiss();
    analytics.Track_CountFinish(false, false);
    analytics.Track_ResetToStart(1.0f, 2.0f);
    analytics.Track_Leave();
    // The counting calls send nothing themselves; their totals travel with the quit event.
    ASSERT_EQ(events->Events().size(), 2u);
    EXPECT_EQ(events->Events()[0].name, AnalyticsService::LEVEL_START);
    const auto& quit = events->Events()[1];
    EXPECT_EQ(quit.name, AnalyticsService::LEVEL_QUIT);
    auto value = [&quit](const std::string& name)
    {
        for (const auto& p : quit.parameters)
            if (p.name == name)
                return p.value;
        // Makes an absent parameter differ from any expected value.
        return std::string("<missing>");
    };
    EXPECT_EQ(value("finish_valid"), "1");
    EXPECT_EQ(value("finish_invalid"), "1");
    EXPECT_EQ(value("flag_misses"), "1");
    EXPECT_EQ(value("reset_count"), "1");
    EXPECT_EQ(value("competition"), "True");
    // A failing sink never fails the level-quit event outward.
    events->FailWith("offline");
    analytics.Track_Leave();
    engine::Platform::Reset();
}

TEST(AdServiceTest, ShowAdAnswersNotReadyAtOnce)
{
    AdService ads;
    bool called = false;
    ads.ShowAd(
        [&called](AdService::EResult result, const std::string& message)
        {
            called = true;
            EXPECT_EQ(result, AdService::EResult::NotReady);
            EXPECT_EQ(message, "Ad system not enabled");
        });
    // Nothing is pumped in between, so the callback must have run inside ShowAd.
    EXPECT_TRUE(called);
    EXPECT_FALSE(ads.AdIsReady());
}

} // namespace
} // namespace korveld
