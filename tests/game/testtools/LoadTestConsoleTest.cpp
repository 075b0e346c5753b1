// The load-test console: the player-count ramp, the batch commands, the statistics display, and a small seeded
// run of simulated players against the local game server that must end without an error.
#include "game/testtools/LoadTestConsole.h"

#include "engine/core/Log.h"
#include "game/core/InstallationSettings.h"
#include "game/testtools/LoadTestReport.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <set>

namespace korveld
{
namespace
{
using testing::BackendRig;

// Only the seeded run starts a server. The ramp and batch tests point their players at an unused
// port, so what they check is the console's own counting and queueing, whatever becomes of the
// requests.
class LoadTestConsoleTest : public ::testing::Test
{
protected:
    LoadTestConsoleTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // Without a server the entry keeps the keys that the rig gives it; with one it takes that
    // server's own keys. The result borrows the rig's scheduler, so a console built from it must
    // not outlive the fixture. Consoles are locals of the test bodies, which end first.
    LoadTestUser::Setup PlayerSetup(std::uint32_t port, const test::ServerProcess* server = nullptr)
    {
        LoadTestUser::Setup setup;
        setup.Client = mRig.Environment();
        // Durations for the printed figures only; nothing asserted depends on them.
        setup.Client.WallMilliseconds = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        setup.Server = BackendRig::Entry({"127.0.0.1"}, port);
        if (server)
        {
            setup.Server.ServerKey = server->ServerKey();
            setup.Server.HttpKey = server->HttpKey();
        }
        setup.WorkFolder = mRig.Root;
        setup.Scheduler = &mRig.Host.GetScheduler();
        return setup;
    }

    /// One frame of `seconds`; with `patient` the clock stands still while requests are on their way.
    void Frame(NakamaLoadTests& console, float seconds, bool patient = false)
    {
        // At most 400 polls of 50 ms, so 20 s of real waiting per frame. The zero-length step
        // gives the loop a turn without moving the clock, so a slow machine cannot push a player
        // into a time-out.
        for (int spin = 0; patient && mRig.Http->ActiveCount() > 0 && spin < 400; ++spin)
        {
            mRig.Http->Poll(50);
            mRig.Host.Step(0.0);
        }
        // The rig's clock and the console must advance by the same amount, or the ramp and the
        // players' time-outs would drift apart.
        mRig.FrameSeconds = seconds;
        mRig.Frame();
        console.Update(seconds, mRig.Host.GetClock().NowSeconds());
    }

    BackendRig mRig;
};

// Goes through the ramp in the order a user would: a count before there is a list, a list with no
// players, counts that are no numbers, the climb to 10, and the drop to 4.
TEST_F(LoadTestConsoleTest, TheRampAddsPlayersOverItsDurationAndRemovesTheNewestFirst)
{
    NakamaLoadTests console(PlayerSetup(BackendRig::UnusedPort()), 1, nullptr);
    console.InputUsername = "ramp";
    console.InputUserCount = "10";
    console.InputDuration = "2";
    console.OnSetUserCount();
    Frame(console, 0.5f);
    EXPECT_FALSE(console.TestUsers.has_value()) << "no list: the command does nothing";

    console.OnStartTest();
    Frame(console, 0.5f);
    EXPECT_EQ(console.CurrentUserCount, "0");
    EXPECT_EQ(console.SliderWorkload, 0.0f) << "0 busy of 0 players";
    // Text, an empty field and a number with a letter behind it must each leave the count where it
    // was; "3x" is not read as 3.
    for (const std::string bad : {"ten", "", "3x"})
    {
        console.InputUserCount = bad;
        console.OnSetUserCount();
        Frame(console, 0.5f);
        EXPECT_EQ(console.CurrentUserCount, "0") << bad;
    }

    console.InputUserCount = "10";
    console.OnSetUserCount();
    std::vector<std::string> counts;
    for (int i = 0; i < 5; ++i)
    {
        Frame(console, 0.5f);
        counts.push_back(console.CurrentUserCount);
    }
    // Ten players over 2 s in frames of 0.5 s make 2.5 a frame, and the shown count is rounded
    // down: 2.5 gives 2, 5 stays, 7.5 gives 7, then 10. The fifth frame shows that the ramp holds
    // at its target.
    EXPECT_EQ(counts, (std::vector<std::string>{"2", "5", "7", "10", "10"}));
    EXPECT_TRUE((*console.TestUsers)[9]->SimActive);
    EXPECT_EQ((*console.TestUsers)[9]->Username, "ramp-9");

    // Down to 4 over no time: at once, the six newest go.
    console.InputUserCount = "4";
    console.InputDuration = "0";
    console.OnSetUserCount();
    Frame(console, 0.5f);
    // Names count from 0, so with ramp-9 down to ramp-4 gone, ramp-3 is the last one left.
    ASSERT_EQ(console.TestUsers->size(), 4u);
    EXPECT_EQ(console.TestUsers->back()->Username, "ramp-3");
    console.OnStopTest();
    // Stopping switches the simulation off in the call itself, with no frame in between, and keeps
    // the players in the list.
    for (const auto& user : *console.TestUsers)
    {
        EXPECT_FALSE(user->SimActive);
    }
}

// Unlike the ramp's players, those of a batch are not simulated: they only work off the commands
// queued for them, hence SimActive stays false.
TEST_F(LoadTestConsoleTest, BatchesSpreadPlayersOverTheirDurationWithQueuedCommands)
{
    NakamaLoadTests console(PlayerSetup(BackendRig::UnusedPort()), 1, nullptr);
    console.InputUsername = "batch";
    console.InputUserCount = "4";
    console.InputDuration = "2";
    console.OnGenerateClick();
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 6; ++i)
    {
        Frame(console, 0.5f);
        // The list does not exist until the batch creates it, so a missing list counts as 0.
        sizes.push_back(console.TestUsers ? console.TestUsers->size() : 0u);
    }
    // Four players over 2 s are one per frame of 0.5 s. The first frame adds none, so the fourth
    // player arrives in the fifth frame.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1, 2, 3, 4, 4}));
    for (const auto& user : *console.TestUsers)
    {
        EXPECT_FALSE(user->SimActive);
        // The newest player may not have had a frame yet, so its registration is either running or
        // still at the front of its queue.
        EXPECT_TRUE(user->CurrentAction == LoadTestUser::EAction::Register ||
                    (!user->ActionQueue.empty() && user->ActionQueue.front().Action == LoadTestUser::EAction::Register));
    }

    // A long frame makes a step larger than the players still missing.
    console.InputUserCount = "3";
    console.InputDuration = "1";
    console.OnLoginClick();
    Frame(console, 0.1f);
    Frame(console, 5.0f);
    // Three players over 1 s are 3 a second, so the 5 s frame alone makes a step of 15; the short
    // frame before it adds none.
    EXPECT_EQ(console.TestUsers->size(), 15u);
    EXPECT_EQ(console.TestUsers->front()->Username, "batch-0") << "a new list";
}

TEST_F(LoadTestConsoleTest, TheDisplayShowsTheLastTwentyDurationsPerRequestAtItsRefresh)
{
    StatsVisualizer display;
    display.Aggregator = std::make_shared<StatsAggregator>();
    display.Aggregator->AddValue("login", 0.2f);
    display.Aggregator->AddValue("login", 0.4f);
    for (int i = 1; i <= 25; ++i)
    {
        display.Aggregator->AddValue("track_get", static_cast<float>(i));
    }
    // The very first update fills the display, although far less than a refresh interval has
    // passed.
    display.Update(0.1f);
    ASSERT_EQ(display.Data.size(), 2u);
    EXPECT_EQ(display.Data[0].Name, "login");
    EXPECT_FLOAT_EQ(display.Data[0].Avg, 0.3f) << "fewer than 20: the mean of what there is";
    // Of the values 1 to 25 the last twenty are 6 to 25, with a mean of 15.5.
    EXPECT_FLOAT_EQ(display.Data[1].Min, 6.0f);
    EXPECT_FLOAT_EQ(display.Data[1].Max, 25.0f);
    EXPECT_FLOAT_EQ(display.Data[1].Avg, 15.5f);

    display.Aggregator->AddValue("login", 1.0f);
    display.Update(4.0f);
    EXPECT_FLOAT_EQ(display.Data[0].Max, 0.4f) << "not refreshed before 5 s";
    display.Update(1.0f);
    // 4 s and 1 s together reach the 5 s interval, and the third login value shows up.
    EXPECT_FLOAT_EQ(display.Data[0].Max, 1.0f);

    const LoadTestReport report = LoadTestReport::From(*display.Aggregator, 10.0);
    // The report counts all the values, not just the last twenty: 3 log-ins and 25 track_get. It
    // turns seconds into milliseconds, so the middle value 13 becomes 13000.
    EXPECT_EQ(report.Requests, 28u);
    EXPECT_EQ(report.PerRequest[1].Name, "track_get");
    EXPECT_DOUBLE_EQ(report.PerRequest[1].P50, 13000.0);
    EXPECT_DOUBLE_EQ(report.PerRequest[1].P99, 25000.0);
}

TEST_F(LoadTestConsoleTest, ASmallSeededRunAgainstTheServerEndsWithoutErrors)
{
    // Declared before the console, so it is destroyed after it and outlives the players that talk
    // to it.
    test::ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    InstallationSettings::Install(InstallationSettings::LoadFromFile(server.InstallationFile()));
    // The server signs on its own clock, so the client's Unix time has to be level with the real
    // one.
    mRig.UnixNow =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    StatsVisualizer display;
    NakamaLoadTests console(PlayerSetup(static_cast<std::uint32_t>(server.Port()), &server), 42, &display);
    console.InputUsername = "small";
    console.InputUserCount = "6";
    console.InputDuration = "3";
    // The order matters: before OnStartTest there is no list, and setting a count would do
    // nothing.
    console.OnStartTest();
    console.OnSetUserCount();
    // Two simulated minutes in frames of a quarter second.
    for (int i = 0; i < 480; ++i)
    {
        Frame(console, 0.25f, true);
    }
    console.OnStopTest();
    // After the stop, players may still be busy. Up to 400 more frames, 100 simulated seconds, let
    // the workload fall to 0 before the counters are read.
    for (int i = 0; i < 400 && console.SliderWorkload > 0.0f; ++i)
    {
        Frame(console, 0.25f, true);
    }

    EXPECT_EQ(console.Errors(), 0);
    EXPECT_EQ(console.Timeouts(), 0);
    ASSERT_EQ(console.TestUsers->size(), 6u);
    for (const auto& user : *console.TestUsers)
    {
        EXPECT_NE(user->SimState, LoadTestUser::ESimState::LoginFailed) << user->Username;
    }
    std::set<std::string> names;
    for (const auto& visual : display.Data)
    {
        names.insert(visual.Name);
    }
    // These four must turn up in any case; further request names are allowed.
    for (const char* name : {"register", "track_getlist", "track_getlistdata", "track_get"})
    {
        EXPECT_TRUE(names.count(name)) << name;
    }
    const LoadTestReport report = LoadTestReport::From(*display.Aggregator, 120.0);
    EXPECT_GT(report.Requests, 30u);
    std::printf("%s", report.Table().c_str());
    // The installed settings are shared by the whole process and would otherwise carry over into
    // later tests.
    InstallationSettings::Reset();
}

} // namespace
} // namespace korveld
