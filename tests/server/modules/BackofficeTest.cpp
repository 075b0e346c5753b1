// Back-office RPCs over HTTP: the admin role comes only from the server's configuration.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// Runs back-office RPCs as the configured admin and then checks their effect from the player's
// side. The whole suite shares one server process, so accounts, codes and runs made by one test
// are still there for the next. Tests stay apart by registering their own player names.
class BackofficeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ServerProcess::Options options;
        // The address is written in mixed case on purpose: registering "boss" gives a lower-case
        // address, so the admin calls below succeed only if the server ignores case when it
        // compares the two.
        options.ExtraConfig = {{"admins", {"Boss@Example.com"}}};
        sServer = new ServerProcess(options);
    }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start
    // shows up as its log and not as a series of failed calls.
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    static GameClient Client() { return GameClient(*sServer); }
    static Player Admin()
    {
        // The account is registered on the first call and copied out afterwards, so the tests in
        // one run share a single admin session.
        static const Player admin = Client().Register("boss");
        return admin;
    }

    static inline ServerProcess* sServer = nullptr;
};

TEST_F(BackofficeTest, EveryActionNeedsTheAdminRole)
{
    const Player player = Client().Register("plainplayer");
    // The ids get the same payload, which holds nothing but a player id. An action such as
    // bo_code_create still has to answer with the role message, which pins the role check ahead of
    // complaints about missing members.
    for (const char* id : {"bo_player_list", "bo_player_action", "bo_inventory_get", "bo_inventory_credit",
                           "bo_inventory_delete", "bo_code_list", "bo_code_create", "bo_code_delete",
                           "bo_challenge_update", "bo_challenge_delete", "bo_rewards_distribute", "bo_ranking_status",
                           "bo_track_delete", "bo_message", "bo_seed"})
    {
        RpcAnswer answer = Client().Call(player, id, {{"playerid", player.Id}});
        EXPECT_EQ(answer.Status, 403) << id;
        EXPECT_EQ(answer.Message, "admin role required") << id;
    }
    // The game's installation settings carry the HTTP key: it grants no back-office right.
    HttpResult keyed = sServer->Post("/v2/rpc/bo_code_list?http_key=" + sServer->HttpKey(), R"("{}")");
    // The keyed request names no player, and its body is a JSON string that itself contains an
    // empty object.
    EXPECT_EQ(keyed.Status, 403) << keyed.Body;
    EXPECT_EQ(keyed.Json.value("message", ""), "admin role required") << keyed.Body;
}

TEST_F(BackofficeTest, PlayerListAndActions)
{
    // Passing false leaves the address unconfirmed, which is why the list shows "0" for verified
    // until the verify action below.
    Player target = Client().Register("troublemaker", false);
    Client().Inventory(target);
    RpcAnswer list = Client().Call(Admin(), "bo_player_list", {{"offset", "0"}, {"count", "100"},
                                                               {"search", "trouble"}});
    ASSERT_TRUE(list.Ok()) << list.Message;
    // The search text matches part of the name. Exactly one hit is expected, so no other account
    // in this suite may contain "trouble".
    ASSERT_EQ(list.Json.size(), 1u);
    EXPECT_EQ(list.Json[0]["id"], target.Id);
    EXPECT_EQ(list.Json[0]["email"], "troublemaker@example.com");
    EXPECT_EQ(list.Json[0]["verified"], "0");
    EXPECT_EQ(list.Json[0]["banned"], "0");

    // Sends one action on the target as the admin and returns the whole answer, so that callers
    // can check either success or the refusal text.
    auto act = [&](const char* action, const char* reason)
    { return Client().Call(Admin(), "bo_player_action", {{"playerid", target.Id}, {"action", action}, {"reason", reason}}); };
    ASSERT_TRUE(act("verify", "Your account was validated").Ok());
    // Must come before the ban, because the same token is expected to be refused with 401 after
    // it.
    EXPECT_TRUE(sServer->Get("/v2/account", ServerProcess::Bearer(target.Token)).Json.contains("verify_time"));
    ASSERT_TRUE(act("ban", "cheating").Ok());
    // A ban ends the sessions and refuses log-ins with the text the game shows as a suspension.
    EXPECT_EQ(sServer->Get("/v2/account", ServerProcess::Bearer(target.Token)).Status, 401);
    HttpResult login = sServer->Authenticate(target.Email, target.Password, false);
    EXPECT_EQ(login.Json.value("message", ""), "Error finding or creating user account.");
    ASSERT_TRUE(act("unban", "Your were unbanned").Ok());
    // The ban ended the old session and the unban does not bring it back, so a new log-in has to
    // replace the token held in target before notifications can be read.
    Client().Relogin(target);
    ASSERT_FALSE(target.Token.empty());
    const Json notes = Client().Notifications(target);
    // A lower bound is enough here. The verify message is expected first, so the list runs from
    // oldest to newest.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0]["code"], 206);
    EXPECT_EQ(notes[0]["subject"], "Your account was validated");
    EXPECT_EQ(act("explode", "").Message, "unknown action explode");
    // The admin is caller and target at once. If this ban went through, the shared session that
    // Admin() hands out would end and later tests would fail with it.
    EXPECT_EQ(Client().Call(Admin(), "bo_player_action", {{"playerid", Admin().Id}, {"action", "ban"}}).Status, 403);

    // Deletion comes last because the steps above still need the account.
    ASSERT_TRUE(act("delete", "Deleted by admin").Ok());
    EXPECT_EQ(sServer->Authenticate(target.Email, target.Password, false).Status, 404);
    EXPECT_EQ(Client().Call(Admin(), "bo_player_list", {{"search", "trouble"}}).Payload, "[]");
}

TEST_F(BackofficeTest, InventoriesAndCodes)
{
    const Player player = Client().Register("credited");
    ASSERT_TRUE(Client().Call(Admin(), "bo_inventory_credit", {{"playerid", player.Id}, {"itemid", "81"}, {"count", "1"}})
                    .Ok());
    EXPECT_EQ(Client().Inventory(player)[81], 1);
    RpcAnswer items = Client().Call(Admin(), "bo_inventory_get", {{"playerid", player.Id}});
    EXPECT_FALSE(items.Json.empty());
    ASSERT_TRUE(Client().Call(Admin(), "bo_inventory_delete", {{"playerid", player.Id}, {"itemid", "81"}}).Ok());
    // Tests for the absence of the entry, since reading it with [81] would give 0 for a missing
    // item as well as for one kept with a count of zero.
    EXPECT_EQ(Client().Inventory(player).count(81), 0u);
    EXPECT_EQ(Client().Call(Admin(), "bo_inventory_credit", {{"playerid", player.Id}, {"itemid", "500"}, {"count", "1"}})
                  .Message,
              "unknown item 500");

    RpcAnswer made = Client().Call(Admin(), "bo_code_create", {{"codetype", "0"}, {"itemid", "3"}, {"itemcount", "2"}});
    ASSERT_TRUE(made.Ok()) << made.Message;
    const std::string code = made.Json["code"];
    EXPECT_EQ(code.size(), 12u);
    bool listed = false;
    // The list may hold other codes too, so the new one is searched for by its value. This happens
    // before the redemption below, while its count is still "0".
    for (const Json& entry : Client().Call(Admin(), "bo_code_list", Json::object()).Json)
    {
        if (entry["code"] == code)
        {
            listed = true;
            EXPECT_EQ(entry["codetype"], "0");
            EXPECT_EQ(entry["count"], "0");
        }
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(Client().Call(player, "code_redeem", {{"code", code}}).Ok());
    ASSERT_TRUE(Client().Call(Admin(), "bo_code_delete", {{"code", code}}).Ok());
    // A newly registered player makes this attempt. The first player has already redeemed the
    // code, so a refusal there could have had another cause than the deletion.
    EXPECT_EQ(Client().Call(Client().Register("late"), "code_redeem", {{"code", code}}).Message, "invalid code");
}

TEST_F(BackofficeTest, CompetitionOptionsAndRunStatus)
{
    ASSERT_TRUE(Client()
                    .Call(Admin(), "bo_challenge_update",
                          {{"challengeid", GameClient::OPENING_CUP}, {"highlighted", "1"}, {"description", "Now featured"}})
                    .Ok());
    RpcAnswer summary = Client().Call(Admin(), "challenge_getlistdata", {{"ids", {GameClient::OPENING_CUP}}});
    EXPECT_EQ(summary.Json[0]["status"], "4");
    // The text went in with a blank and comes back form-encoded, with a plus sign in its place.
    EXPECT_EQ(summary.Json[0]["description"], "Now+featured");

    const Player racer = Client().Register("statusracer");
    ASSERT_TRUE(Client()
                    .Call(racer, "ranking_update",
                          {{"trackid", GameClient::SAMPLE_SLALOM}, {"challengeid", GameClient::NIL_ID}, {"time", "40000"},
                           {"weather", "0"}, {"replay", "c2w="}, {"country", ""}})
                    .Ok());
    // These members select the course, competition, weather and season. The three requests below
    // start as copies of it, so they address the same ranking.
    const Json key = {{"trackid", GameClient::SAMPLE_SLALOM}, {"challengeid", GameClient::NIL_ID}, {"weather", "0"},
                      {"season", "1"}};
    Json invalid = key;
    invalid.update({{"playerid", racer.Id}, {"status", "3"}});
    ASSERT_TRUE(Client().Call(Admin(), "bo_ranking_status", invalid).Ok());
    // Invalid runs leave the ranking and are no longer handed out as ghosts.
    Json page = key;
    page.update({{"offset", "0"}, {"count", "50"}});
    // The page is completely empty because this test records the only run of the suite. A list
    // without runs answers "[]", while a single missing entry answers with an empty payload.
    EXPECT_EQ(Client().Call(racer, "ranking_getlist", page).Payload, "[]");
    Json entry = key;
    entry["playerid"] = racer.Id;
    EXPECT_EQ(Client().Call(racer, "ranking_getentry", entry).Payload, "");
}

} // namespace
} // namespace korveld::test
