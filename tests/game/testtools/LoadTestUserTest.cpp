// One simulated player's action queue and timing, on the rig's manual clock against a port nobody listens on.
#include "game/testtools/LoadTestUser.h"

#include "engine/core/Log.h"
#include "tests/support/backend/BackendRig.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using A = LoadTestUser::EAction;
using testing::BackendRig;

// Drives a single player directly, without a console: each test queues actions and steps frames by
// hand, so it can tell in which frame an action starts and ends.
class LoadTestUserTest : public ::testing::Test
{
protected:
    LoadTestUserTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mSetup.Client = mRig.Environment();
        mSetup.Server = BackendRig::Entry({"127.0.0.1"}, BackendRig::UnusedPort());
        mSetup.WorkFolder = mRig.Root;
        mSetup.Scheduler = &mRig.Host.GetScheduler();
        // Built only after the setup is filled, and declared last, so the player is destroyed
        // before the setup and the rig whose scheduler it uses.
        mUser = std::make_unique<LoadTestUser>("lt-0", "8305917264", mSetup, 7, nullptr);
    }
    /// Frames of `seconds` each: the rig's frame and the player's step.
    void Frames(int count, float seconds)
    {
        for (int i = 0; i < count; ++i)
        {
            mRig.FrameSeconds = seconds;
            mRig.Frame();
            mUser->Update(seconds);
        }
    }

    BackendRig mRig;
    LoadTestUser::Setup mSetup;
    std::unique_ptr<LoadTestUser> mUser;
};

TEST_F(LoadTestUserTest, AWaitCountsAsIdleAndAZeroWaitEndsTheFrameAfterItStarts)
{
    EXPECT_EQ(mUser->Email, "lt-0@example.com");
    EXPECT_EQ(mUser->TrackName, "Track-lt-0");
    EXPECT_TRUE(mUser->IsIdle());
    mUser->QWait(3);
    mUser->QLogin();
    Frames(1, 0.1f);
    EXPECT_EQ(mUser->CurrentAction, A::Wait);
    EXPECT_TRUE(mUser->IsIdle()) << "a running wait is idle although a login is queued";
    // The running action stays at the front of the queue until it ends, so the wait and the login
    // still make two.
    EXPECT_EQ(mUser->ActionQueue.size(), 2u);

    auto zero = std::make_unique<LoadTestUser>("lt-1", "8305917264", mSetup, 8, nullptr);
    LogCapture log;
    zero->QWait(0);
    zero->Update(0.1f);
    EXPECT_TRUE(zero->WaitingForActionResult);
    // The first update only starts the wait; the second one ends it. Nothing is logged, since a
    // wait that runs out is no time-out.
    zero->Update(0.1f);
    EXPECT_FALSE(zero->WaitingForActionResult);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LoadTestUserTest, AnActionWithoutACallTakesItsTimeOutAndLogsIt)
{
    LogCapture log;
    mUser->QueueActions({{A::SaveReplay, "t", 61000}});
    Frames(1, 0.5f);
    EXPECT_FALSE(mUser->IsIdle());
    // The first frame starts the action and uses up none of its time. 29 frames of 0.5 s make 14.5
    // s, and the next one reaches the limit of 15 s.
    Frames(29, 0.5f);
    EXPECT_TRUE(mUser->WaitingForActionResult) << "14.5 s of 15";
    Frames(1, 0.5f);
    EXPECT_FALSE(mUser->WaitingForActionResult);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "player lt-0, timeout of action SaveReplay"));
    // The counter is for requests that got no answer. This action sent none, so its time-out
    // appears in the log only.
    EXPECT_EQ(mUser->Timeouts(), 0) << "no call was on its way";
    EXPECT_EQ(mUser->Errors(), 0);
}

TEST_F(LoadTestUserTest, CourseDataOfAnEmptyListEndsAtOnceAsLoggedIn)
{
    // Set to another state than the expected one, so that the change to LoggedIn can be seen.
    mUser->SimState = LoadTestUser::ESimState::CheckOwnTracks;
    mUser->QueueActions({{A::GetTrackData, "", 12}, {A::Wait, "", 5}});
    Frames(1, 0.1f);
    EXPECT_FALSE(mUser->WaitingForActionResult);
    EXPECT_EQ(mUser->SimState, LoadTestUser::ESimState::LoggedIn);
    Frames(1, 0.1f);
    EXPECT_EQ(mUser->CurrentAction, A::Wait) << "the next action starts in the following frame";
}

TEST_F(LoadTestUserTest, CredentialFilesStayInsideTheWorkFolder)
{
    // A player's name may hold separators, parent steps or an absolute path. Joining an absolute
    // path to a folder would replace the folder, which the parent_path check would show.
    for (const std::string name : {"lt-3", "../../etc/passwd", "/abs/path", "a b\\c"})
    {
        const std::string file = LoadTestUser::CredentialFileName(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << name;
        EXPECT_EQ(file.find(".."), std::string::npos) << name;
        EXPECT_EQ((mRig.Root / file).parent_path(), mRig.Root) << name;
    }
    // A plain name is kept as it is.
    EXPECT_EQ(LoadTestUser::CredentialFileName("lt-3"), "lt-3.credentials");
}

} // namespace
} // namespace korveld
