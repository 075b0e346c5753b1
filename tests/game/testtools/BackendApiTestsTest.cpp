// The online end-to-end harness against the local game server (test mode, ephemeral port), with a short phase
// time-out on the rig's manual clock: every phase's expected result, the log lines it promises, and the run going
// on through failures and a dead server.
#include "game/testtools/BackendApiTests.h"

#include "engine/core/Log.h"
#include "game/core/InstallationSettings.h"
#include "game/core/StateService.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::BackendRig;
using P = BackendApiTests::ETestPhase;
using O = BackendApiTests::EOutcome;

constexpr float PHASE_TIMEOUT = 1.0f;
constexpr std::int64_t STAMP = 1893456000123;

class BackendApiTestsTest : public ::testing::Test
{
protected:
    BackendApiTestsTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    ServerDB::ServerConfig Entry(std::uint32_t port) const
    {
        ServerDB::ServerConfig entry = BackendRig::Entry({"127.0.0.1"}, port);
        if (mServer.IsRunning())
        {
            entry.ServerKey = mServer.ServerKey();
            entry.HttpKey = mServer.HttpKey();
        }
        return entry;
    }

    /// The controllers' surroundings on the rig's loop.
    OnlineEnvironment Online()
    {
        OnlineEnvironment online;
        online.Http = mRig.Http;
        online.Realtime = [this] { return mRig.Host.GetClock().NowSeconds(); };
        online.ImageFolder = mRig.Root / "images";
        online.Scheduler = &mRig.Host.GetScheduler();
        return online;
    }

    /// Runs the harness to its end; the frames it took. With `patient`, the clock stands still while requests are
    /// on their way (up to 20 s of waiting per frame), so the phase time-outs never depend on how fast the loaded
    /// machine answers.
    int Run(BackendApiTests& harness, bool patient)
    {
        harness.RunTests(STAMP);
        int frames = 0;
        while (!harness.IsDone() && frames < 20000)
        {
            for (int spin = 0; patient && mRig.Http->ActiveCount() > 0 && spin < 400; ++spin)
            {
                mRig.Http->Poll(50);
                mRig.Host.Step(0.0);
            }
            mRig.Frame();
            harness.Update(static_cast<float>(mRig.FrameSeconds));
            ++frames;
        }
        EXPECT_TRUE(harness.IsDone());
        return frames;
    }

    ~BackendApiTestsTest() override { InstallationSettings::Reset(); }

    test::ServerProcess mServer;
    BackendRig mRig;
};

TEST_F(BackendApiTestsTest, EveryPhaseOfARunGivesItsExpectedResult)
{
    ASSERT_TRUE(mServer.IsRunning()) << mServer.Log();
    // The server signs on its own clock: the client's Unix time must be level with it.
    mRig.UnixNow =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    InstallationSettings::Install(InstallationSettings::LoadFromFile(mServer.InstallationFile()));
    const ServerDB::ServerConfig entry = Entry(static_cast<std::uint32_t>(mServer.Port()));
    auto core = std::make_unique<NakamaV2Core>(mRig.Environment());
    std::unique_ptr<BackendApiTests> harness;
    core->Init(mRig.State.get(), &entry, [&](const std::string& error) { harness->OnCriticalError(error); },
               [&](const Notification& n) { harness->OnNotification(n); }, {});
    harness = std::make_unique<BackendApiTests>(*core, *mRig.State, Online(), PHASE_TIMEOUT);

    LogCapture log;
    Run(*harness, true);

    const std::map<P, O> expected = {
        {P::Register, O::Succeeded},
        {P::ChangePassword, O::Succeeded},
        {P::Logout, O::Succeeded},
        {P::LoginPwd2, O::Succeeded},
        {P::CreditItem, O::TimedOut},
        {P::WatchedAdvertisement, O::Succeeded},
        {P::GetPlayerData, O::Succeeded},
        {P::UseStartpoint, O::TimedOut},
        {P::UseCreationpoint, O::Succeeded},
        {P::NewTrack, O::Succeeded},
        {P::SaveTrack, O::Succeeded},
        {P::GetTrackListSearchCreated, O::Succeeded},
        {P::GetTrackInfos, O::Succeeded},
        {P::GetTrackData, O::Succeeded},
        {P::PublishTrack, O::Succeeded},
        {P::SaveReplay, O::TimedOut},
        // The new account has no run on its new course.
        {P::LoadReplay, O::Failed},
        {P::GetRankings, O::Failed},
        {P::UpdateChallengeList, O::TimedOut},
        {P::GetChallengeInfos, O::TimedOut},
        {P::GetChallengeData, O::TimedOut},
        {P::GetChallengeDetails, O::TimedOut},
        {P::GetChallengeRewards, O::TimedOut},
        // The competitions controller asks for a confirmed account first.
        {P::CheckIfCreationAllowed, O::Failed},
        {P::Finished, O::Failed},
    };
    const auto& results = harness->Results();
    ASSERT_EQ(results.size(), BackendApiTests::RunOrder().size());
    ASSERT_EQ(results.size(), 25u);
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        const char* name = BackendApiTests::PhaseName(results[i].Phase);
        EXPECT_EQ(results[i].Phase, BackendApiTests::RunOrder()[i]);
        EXPECT_EQ(results[i].Outcome, expected.at(results[i].Phase)) << name << ": " << results[i].Message;
        EXPECT_TRUE(log.Contains(LogLevel::Info, std::string("starting test ") + name)) << name;
    }

    EXPECT_EQ(harness->Nick(), "testuser1893456000123");
    EXPECT_EQ(harness->Email(), "testuser1893456000123@example.com");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "using nick testuser1893456000123, email: testuser1893456000123@example.com, "
                                             "trackname: testTrack1893456000123"));
    EXPECT_EQ(harness->TrackId().size(), 36u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "test GetTrackData succeeded, got trackid: " + harness->TrackId()));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "test GetRankings failed, ranking list empty"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "test Finished failed, error = not allowed"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "test CheckIfCreationAllowed failed, error = Please confirm your account"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "test CreditItem timeout"));
    // Each phase without a call reports its time-out twice: the countdown and the phase routine.
    std::string errors;
    int errorLines = 0;
    for (const auto& line : log.Lines())
    {
        if (line.level == LogLevel::Error && line.text.rfind("test ", 0) == 0)
        {
            errors += line.text + "\n";
            ++errorLines;
        }
    }
    EXPECT_EQ(errorLines, 8 * 2 + 4) << "eight phases time out, four fail:\n" << errors;

    // The course was saved and published under the run's name by the test account.
    const auto records = mServer.Get("/test/requests").Json.value("requests", nlohmann::json::array());
    int publishes = 0;
    for (const auto& request : records)
    {
        publishes += request.value("rpc", "") == "track_publish";
    }
    EXPECT_EQ(publishes, 1);
    EXPECT_FALSE(log.Contains(BackendApiTests::TESTUSER_PASSWORD1));
    EXPECT_FALSE(log.Contains(BackendApiTests::TESTUSER_PASSWORD2));
}

TEST_F(BackendApiTestsTest, ASilentServerFailsOrTimesOutPhasesAndLateAnswersEndNoLaterPhase)
{
    mServer.Stop();
    testing::SilentListener silent;
    const ServerDB::ServerConfig entry = Entry(silent.Port());
    auto env = mRig.Environment();
    // Longer than a phase: the registration's failure arrives while the next phase runs.
    env.RequestTimeoutSeconds = 1.5;
    NakamaV2Core core(env);
    core.Init(mRig.State.get(), &entry, {}, {}, {});
    BackendApiTests harness(core, *mRig.State, Online(), PHASE_TIMEOUT);
    LogCapture log;
    Run(harness, false);

    // Phases whose call needs a session fail at once ("no session"); the two log-ins wait for the silent server.
    std::map<P, O> expected;
    for (P phase : BackendApiTests::RunOrder())
    {
        expected[phase] = O::Failed;
    }
    for (P phase : {P::Register, P::LoginPwd2, P::CreditItem, P::UseStartpoint, P::SaveReplay, P::UpdateChallengeList,
                    P::GetChallengeInfos, P::GetChallengeData, P::GetChallengeDetails, P::GetChallengeRewards})
    {
        expected[phase] = O::TimedOut;
    }
    for (P phase : {P::Logout, P::NewTrack, P::GetTrackInfos})
    {
        expected[phase] = O::Succeeded;
    }
    ASSERT_EQ(harness.Results().size(), 25u);
    for (const auto& result : harness.Results())
    {
        EXPECT_EQ(result.Outcome, expected.at(result.Phase))
            << BackendApiTests::PhaseName(result.Phase) << ": " << result.Message;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Info, "late answer ignored"));
    EXPECT_TRUE(harness.TrackId().empty());
}

} // namespace
} // namespace korveld
