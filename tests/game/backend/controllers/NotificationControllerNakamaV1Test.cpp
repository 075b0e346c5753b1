// The notifications controller against a scripted backend: listing, refreshing and carrying out the player's
// choice, each caller answered with its own outcome.
#include "game/backend/controllers/NotificationControllerNakamaV1.h"

#include "game/core/StateService.h"
#include "tests/support/backend/ControllerRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korveld
{
namespace
{
using testing::ControllerRig;
using Json = nlohmann::json;

// Runs the notifications controller against the rig's scripted server and checks three things: the
// answers callers get, the list held in the player's state, and the operations the server
// recorded. Note builds the notifications that serve as server data, as held entries or as the
// argument of a choice. The usual path is to fill the held list with UpdateNotifications, copy an
// entry out of it, pass it to ProcessNotification and compare the outcome. Some answers arrive
// inside the call and others need frames to run first, which is what Settle is for.
Notification Note(std::string id, ENotificationType type, std::string content = "{}", std::string sender = "")
{
    Notification n;
    n.Id = std::move(id);
    n.NotificationType = type;
    n.Code = static_cast<std::int64_t>(type);
    n.Content = std::move(content);
    n.SenderId = std::move(sender);
    return n;
}

using Answers = testing::ResultRecorder;

// GoogleTest builds a new fixture for each test, so every test starts with the same two server
// notifications: n1, a system note, and n2, a request from p-ben to join c1.
class NotificationControllerTest : public ::testing::Test
{
protected:
    NotificationControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Ownership moves into the rig; mNotes is only a plain pointer to the controller and must
        // not be deleted here.
        mNotes = mRig.Add(std::make_unique<NotificationControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        // The list is optional: a value is what the server returns, and resetting it makes the
        // listing fail.
        mRig.Server.ServerNotifications = std::vector<Notification>{
            Note("n1", ENotificationType::System),
            Note("n2", ENotificationType::RequestParticipation, R"({"challengeId":"c1","senderHandle":"ben"})", "p-ben"),
        };
    }

    // Returns the live list, so tests can seed it as well as read it.
    std::vector<Notification>& Held() { return mRig.State().PlayerState.Notifications; }

    // Waits for the first answer, then runs one more frame so that a repeated answer arriving in
    // it shows up in the size checks that follow. The result of the wait is dropped; a missing
    // answer fails in the caller's check instead.
    void Settle(const Answers& answers)
    {
        mRig.PumpUntil([&] { return !answers.calls.empty(); }, 10);
        mRig.Frame();
    }

    ControllerRig mRig;
    NotificationControllerNakamaV1* mNotes = nullptr;
};

TEST_F(NotificationControllerTest, UpdateFillsTheListAndAFailureLeavesItEmpty)
{
    // The stale entry proves that an update replaces the list: two entries remain afterwards, not
    // three.
    Held().push_back(Note("old", ENotificationType::System));
    Answers answers;
    mNotes->UpdateNotifications(answers.Callback());
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].first);
    ASSERT_EQ(Held().size(), 2u);
    EXPECT_EQ(Held()[1].Id, "n2");

    // From here the listing fails. The two entries from the first update must go as well, so that
    // the list ends up empty and not outdated.
    mRig.Server.ServerNotifications.reset();
    Answers failed;
    mNotes->UpdateNotifications(failed.Callback());
    ASSERT_EQ(failed.calls.size(), 1u);
    EXPECT_EQ(failed.calls[0], std::make_pair(false, std::string("no session")));
    EXPECT_TRUE(Held().empty());
}

TEST_F(NotificationControllerTest, RefreshAppendsOnlyWhatIsNewAndAlwaysAnswers)
{
    // The server lists n1 and n2. As an entry with the id n1 is already held, only n2 counts as
    // new and the list grows from one to two.
    Held().push_back(Note("n1", ENotificationType::System));
    // Stores one vector per answer, so an answer with nothing added still counts as a call.
    std::vector<std::vector<Notification>> calls;
    const auto record = [&](const std::vector<Notification>& added) { calls.push_back(added); };
    mNotes->RefreshNotifications(record);
    ASSERT_TRUE(mRig.PumpUntil([&] { return calls.size() == 1; }, 10));
    ASSERT_EQ(calls[0].size(), 1u);
    EXPECT_EQ(calls[0][0].Id, "n2");
    EXPECT_EQ(Held().size(), 2u);

    // Both ids are held by now, so the same server list adds nothing.
    mNotes->RefreshNotifications(record);
    ASSERT_TRUE(mRig.PumpUntil([&] { return calls.size() == 2; }, 10));
    EXPECT_TRUE(calls[1].empty());

    // No list from the server: nothing added, and the caller still hears back.
    mRig.Server.ServerNotifications.reset();
    // Unlike UpdateNotifications, a refresh that fails keeps the entries already held.
    mNotes->RefreshNotifications(record);
    ASSERT_TRUE(mRig.PumpUntil([&] { return calls.size() == 3; }, 10));
    EXPECT_TRUE(calls[2].empty());
    EXPECT_EQ(Held().size(), 2u);
}

TEST_F(NotificationControllerTest, ChoicesAreCarriedOut)
{
    mNotes->UpdateNotifications({});
    // These are copies on purpose. Processing removes entries from the held list, and a pointer
    // into that list would not survive it.
    const Notification system = Held()[0];
    const Notification request = Held()[1];

    Answers none;
    // Without a notification there is nothing to do, and that is answered at once as a success.
    mNotes->ProcessNotification(nullptr, ENotificationAction::Remove, none.Callback());
    ASSERT_EQ(none.calls.size(), 1u);
    EXPECT_EQ(none.calls[0], std::make_pair(true, std::string("ok")));

    Answers nothing;
    // The None action gives no answer at all, not even after a frame, and leaves both entries in
    // place.
    mNotes->ProcessNotification(&system, ENotificationAction::None, nothing.Callback());
    mRig.Frame();
    EXPECT_TRUE(nothing.calls.empty());
    EXPECT_EQ(Held().size(), 2u);

    // Denying a request only deletes it.
    Answers denied;
    mNotes->ProcessNotification(&request, ENotificationAction::Deny, denied.Callback());
    ASSERT_EQ(denied.calls.size(), 1u);
    EXPECT_TRUE(denied.calls[0].first);
    EXPECT_EQ(mRig.Server.RpcCount("challenge_confirm"), 0);
    ASSERT_EQ(Held().size(), 1u);
    EXPECT_EQ(Held()[0].Id, "n1");
}

TEST_F(NotificationControllerTest, AcceptingConfirmsTheRequestingPlayerThenDeletesTheRequest)
{
    mNotes->UpdateNotifications({});
    const Notification request = Held()[1];

    // A refused confirmation keeps the request and reports the server's text.
    mRig.Server.Reply("challenge_confirm", false, "not your competition");
    Answers refused;
    mNotes->ProcessNotification(&request, ENotificationAction::Accept, refused.Callback());
    Settle(refused);
    ASSERT_EQ(refused.calls.size(), 1u);
    EXPECT_EQ(refused.calls[0], std::make_pair(false, std::string("not your competition")));
    // The request is still held after the refusal, so the same choice can be made again, as the
    // next step does.
    EXPECT_EQ(Held().size(), 2u);

    mRig.Server.Reply("challenge_confirm", true, R"({"result":"1"})");
    Answers accepted;
    mNotes->ProcessNotification(&request, ENotificationAction::Accept, accepted.Callback());
    Settle(accepted);
    ASSERT_EQ(accepted.calls.size(), 1u);
    EXPECT_TRUE(accepted.calls[0].first);
    // The challenge id comes from the notification's content and the player id from its SenderId,
    // not from the "senderHandle" in the content. The confirm value is sent as the text "1".
    const Json sent = Json::parse(mRig.Server.LastPayload("challenge_confirm"));
    EXPECT_EQ(sent["challengeid"], "c1");
    EXPECT_EQ(sent["playerid"], "p-ben");
    EXPECT_EQ(sent["confirm"], "1");
    ASSERT_EQ(Held().size(), 1u);
    EXPECT_EQ(mRig.Server.OperationCalls("DeleteNotification").back().Name, "n2");

    // A request that names no competition is deleted and reported.
    const Notification empty = Note("n3", ENotificationType::RequestParticipation, "{}", "p-cleo");
    Answers missing;
    mNotes->ProcessNotification(&empty, ENotificationAction::Accept, missing.Callback());
    Settle(missing);
    ASSERT_EQ(missing.calls.size(), 1u);
    EXPECT_EQ(missing.calls[0], std::make_pair(false, std::string("Join request is missing challenge id")));
    EXPECT_EQ(mRig.Server.OperationCalls("DeleteNotification").back().Name, "n3");
}

TEST_F(NotificationControllerTest, TwoChoicesInFlightAnswerTheirOwnCallers)
{
    mNotes->UpdateNotifications({});
    const Notification request = Held()[1];
    const Notification system = Held()[0];
    // Delayed replies keep the accept waiting for its confirmation while the second choice starts,
    // so both are in flight together.
    mRig.Server.ReplyFrames = 2;
    mRig.Server.Reply("challenge_confirm", true, R"({"result":"1"})");
    mRig.Server.DeleteFailure = std::nullopt;
    Answers first;
    Answers second;
    mNotes->ProcessNotification(&request, ENotificationAction::Accept, first.Callback());
    mNotes->ProcessNotification(&system, ENotificationAction::Remove, second.Callback());
    // Waiting for the accept is enough: it needs a confirmation before its deletion, whereas the
    // removal goes straight to deleting and is done earlier.
    Settle(first);
    ASSERT_EQ(first.calls.size(), 1u);
    ASSERT_EQ(second.calls.size(), 1u);
    // Each deletion took its own notification.
    const auto deletions = mRig.Server.OperationCalls("DeleteNotification");
    ASSERT_EQ(deletions.size(), 2u);
    // n1 goes first although its choice was made second, for the same reason.
    EXPECT_EQ(deletions[0].Name, "n1");
    EXPECT_EQ(deletions[1].Name, "n2");
    EXPECT_TRUE(Held().empty());
}

} // namespace
} // namespace korveld
