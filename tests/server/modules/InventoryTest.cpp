// Inventory, counter, item code and application configuration RPCs over HTTP against a seeded server.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// Follows what a player owns through spending, adverts and codes, and then reads the settings the
// game fetches. One server process serves the whole suite, so used-up codes stay used and a moved
// clock has to be moved back.
class InventoryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    static GameClient Client() { return GameClient(*sServer); }

    static inline ServerProcess* sServer = nullptr;
};

TEST_F(InventoryTest, StarterItemsAndCounters)
{
    const Player player = Client().Register("starter");
    // CallText sends the payload as the literal text given, which lets the test reproduce the
    // exact spelling used by the game.
    RpcAnswer inventory = Client().CallText(player, "inventory_get", "{}");
    ASSERT_TRUE(inventory.Ok()) << inventory.Message;
    // One item of every outfit part, ten start points and three creation points, by item id.
    const Json expected = Json::parse(R"([{"itemid":"0","count":"1"},{"itemid":"6","count":"1"},
        {"itemid":"10","count":"1"},{"itemid":"13","count":"1"},{"itemid":"17","count":"1"},
        {"itemid":"20","count":"1"},{"itemid":"22","count":"10"},{"itemid":"23","count":"3"},
        {"itemid":"24","count":"1"}])");
    // Arrays compare element by element, so the order by item id matters, as do the counts being
    // strings and not numbers.
    EXPECT_EQ(inventory.Json, expected);
    // Asking again gives nothing new.
    EXPECT_EQ(Client().CallText(player, "inventory_get", "{}").Json, expected);

    // Spends the three starting points one by one and checks the remainder after each call; the
    // fourth attempt below must be refused and not go below zero.
    for (int left : {2, 1, 0})
    {
        RpcAnswer spent = Client().CallText(player, "creationpoint_consume", "{}");
        ASSERT_TRUE(spent.Ok()) << spent.Message;
        EXPECT_EQ(spent.Json, Json::parse("[{\"count\":\"" + std::to_string(left) + "\"}]"));
    }
    RpcAnswer none = Client().CallText(player, "creationpoint_consume", "{}");
    EXPECT_EQ(none.Status, 400);
    EXPECT_EQ(none.Message, "no creation points left");

    // The game sends its consumption payload as text: a brace and a blank, then the two members.
    RpcAnswer consumed = Client().CallText(player, "inventory_consume", R"({ "itemid": "22","itemcount": "4"})");
    ASSERT_TRUE(consumed.Ok()) << consumed.Message;
    // Ten start points less four leave six, so the request for seven that follows is just one too
    // many.
    EXPECT_EQ(consumed.Json[0]["count"], "6");
    EXPECT_EQ(Client().CallText(player, "inventory_consume", R"({ "itemid": "22","itemcount": "7"})").Message,
              "not enough items");
    // The player owns one of item 0, so the refusal is about the kind of item and not about a lack
    // of stock.
    EXPECT_EQ(Client().CallText(player, "inventory_consume", R"({ "itemid": "0","itemcount": "1"})").Message,
              "item 0 cannot be consumed");
    EXPECT_EQ(Client().CallText(player, "inventory_consume", R"({ "itemid": "999","itemcount": "1"})").Message,
              "unknown item 999");
    // A negative count would add items if it were simply subtracted, so it has to be refused as
    // bad input.
    EXPECT_EQ(Client().CallText(player, "inventory_consume", R"({ "itemid": "22","itemcount": "-1"})").Status, 400);
    // Still six: none of the refused requests may have changed the stock.
    EXPECT_EQ(Client().Inventory(player)[22], 6);

    // A watched advert gives three start points, not again within half a minute.
    EXPECT_EQ(Client().CallText(player, "watched_ad", "{}").Json["result"], "3");
    EXPECT_EQ(Client().CallText(player, "watched_ad", "{}").Json["result"], "0");
    // Moves the clock 31 seconds, one more than the waiting time, so the test need not sleep.
    sServer->TestControl("clock", {{"advance_ms", 31000}});
    EXPECT_EQ(Client().CallText(player, "watched_ad", "{}").Json["result"], "3");
    sServer->TestControl("clock", {{"advance_ms", -31000}});
    // Six left from before plus three for each of the two paid adverts makes twelve; the one
    // watched too early adds nothing.
    EXPECT_EQ(Client().Inventory(player)[22], 12);
}

TEST_F(InventoryTest, ItemCodes)
{
    const Player first = Client().Register("redeemer1");
    const Player second = Client().Register("redeemer2");
    // Codes are compared ignoring case and surrounding blanks.
    RpcAnswer redeemed = Client().CallText(first, "code_redeem", R"({ "code": " welcomepoint "})");
    ASSERT_TRUE(redeemed.Ok()) << redeemed.Message;
    EXPECT_EQ(redeemed.Json["itemid"], "23");
    EXPECT_EQ(redeemed.Json["itemcount"], "2");
    // Three creation points from the start plus the two from the code.
    EXPECT_EQ(Client().Inventory(first)[23], 5);
    const Json notes = Client().Notifications(first);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["code"], 205);
    // The content is JSON inside a string. Parsing it first makes the comparison independent of
    // blanks and member order.
    EXPECT_EQ(Json::parse(notes[0]["content"].get<std::string>()), Json({{"itemid", "23"}, {"itemcount", "2"}}));

    struct Case
    {
        const Player* Who;
        const char* Code;
        std::string Message;
    };
    // The first entry repeats the code redeemed above in lower case with blanks around it. It must
    // count as the same code, so the redemption has to be remembered for the code itself and not
    // for the text that was typed.
    const Case refusals[] = {
        {&first, "WELCOMEPOINT", "code already redeemed"},
        {&first, "NOSUCHCODE", "invalid code"},
        {&first, "", "invalid code"},
    };
    for (const Case& c : refusals)
    {
        RpcAnswer answer = Client().Call(*c.Who, "code_redeem", {{"code", c.Code}});
        EXPECT_EQ(answer.Status, 400) << c.Code;
        EXPECT_EQ(answer.Message, c.Message) << c.Code;
    }
    // A multi-use code works once for every player; a single-use code once at all.
    EXPECT_TRUE(Client().Call(second, "code_redeem", {{"code", "WELCOMEPOINT"}}).Ok());
    EXPECT_TRUE(Client().Call(first, "code_redeem", {{"code", "GOLDRUSHSUIT"}}).Ok());
    // The two refusals differ: "already redeemed" means this player has had the code, "already
    // used" means someone else has spent a single-use one.
    EXPECT_EQ(Client().Call(second, "code_redeem", {{"code", "GOLDRUSHSUIT"}}).Message, "code already used");
    EXPECT_EQ(Client().Inventory(first)[4], 1);
    // A guest is turned away with 403 because of the account, while a bad code gives 400.
    EXPECT_EQ(Client().Call(Client().Guest(), "code_redeem", {{"code", "POWDERDAY005"}}).Status, 403);
}

TEST_F(InventoryTest, AppConfig)
{
    const Player player = Client().Register("configured");
    const Json payload = {{"stats", {{{"id", "0"}, {"val", "3"}}, {{"id", "4"}, {"val", "120"}}}},
                          {"device", "PC - test rig"},
                          {"appversion", "118"}};
    // This first call already adds the payload to the statistics. The second one answers with the
    // sums, 3 + 3 = 6 and 120 + 120 = 240.
    ASSERT_TRUE(Client().Call(player, "appconfig", payload).Ok());
    RpcAnswer config = Client().Call(player, "appconfig", payload);
    ASSERT_TRUE(config.Ok()) << config.Message;
    // Statistics add up over calls.
    EXPECT_EQ(config.Json["stats"], Json::parse(R"([{"statid":"0","value":"6"},{"statid":"4","value":"240"}])"));
    // The settings arrive as a list of key and value pairs. In a map they can be checked by key
    // whatever their order, and a missing key reads as an empty string and fails the comparison.
    std::map<std::string, std::string> values;
    for (const Json& entry : config.Json["config"])
    {
        values[entry["key"]] = entry["value"];
    }
    EXPECT_EQ(values["CurrentSeason"], "1");
    EXPECT_EQ(values["TrainerId"], Client().TrainerId());
    std::map<std::string, std::string> kinds;
    for (const Json& entry : config.Json["challenges"])
    {
        kinds[entry["id"]] = entry["flags"];
        EXPECT_EQ(entry["running"], "1");
    }
    EXPECT_EQ(kinds[GameClient::OPENING_CUP], "3");
    EXPECT_EQ(kinds[GameClient::SAMPLE_CLASSICS], "5");
    EXPECT_EQ(kinds[GameClient::FIRST_TURNS], "6");
    // Stops here when the list is empty, because the first placement is read next.
    ASSERT_FALSE(config.Json["adplacements"].empty());
    const Json& placement = config.Json["adplacements"][0];
    EXPECT_EQ(placement["slotid"], "-1");
    EXPECT_EQ(placement["trackid"], GameClient::NIL_ID);
    // The address travels URL-encoded and names an image the server serves.
    const std::string url = placement["url"];
    EXPECT_EQ(url.find("http%3A%2F%2F127.0.0.1%3A"), 0u) << url;
    // Skips the three characters of the last encoded slash and keeps the file name: an address
    // ending in "%2Fads%2Fx.png" becomes "/ads/x.png".
    const std::string path = "/ads/" + url.substr(url.rfind("%2F") + 3);
    HttpResult image = sServer->Get(path);
    EXPECT_EQ(image.Status, 200) << path;
    // Compares the eight signature bytes that open a PNG file, so an error page sent with status
    // 200 would not pass as an image.
    EXPECT_EQ(image.Body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    struct Refusal
    {
        Json Payload;
        std::string Message;
    };
    // The message has to name the field at fault: an unknown statistic id, a negative value, and
    // text where a list belongs.
    const Refusal refusals[] = {
        {{{"stats", {{{"id", "9"}, {"val", "1"}}}}}, "field id is out of range"},
        {{{"stats", {{{"id", "0"}, {"val", "-4"}}}}}, "field val is out of range"},
        {{{"stats", "lots"}}, "field stats must be a list"},
    };
    for (const Refusal& refusal : refusals)
    {
        EXPECT_EQ(Client().Call(player, "appconfig", refusal.Payload).Message, refusal.Message);
    }
    // The shared guest account keeps no statistics.
    const Player guest = Client().Guest();
    Client().Call(guest, "appconfig", payload);
    // The payload goes out twice, so anything kept from the first call would show up in this
    // second answer.
    EXPECT_EQ(Client().Call(guest, "appconfig", payload).Json["stats"], Json::array());
}

} // namespace
} // namespace korveld::test
