// Course RPCs over HTTP against a seeded server.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// The tests share one server process, so courses published by one test stay visible to the later
// ones. Lists over all players' courses are therefore mostly checked for a contained or a first
// entry, while whole lists are compared for a player's own courses, bookmarks and searches. The
// static helpers build payloads in which a test overrides just the fields it is about.
class TracksTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    // Fails the test with the server's log before its body runs if the process is not up.
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    static GameClient Client() { return GameClient(*sServer); }

    // Keeps the order of the answer, which the checks on a list's first entry rely on. A record
    // without an id becomes an empty string and so still counts in comparisons.
    static Json ListIds(const RpcAnswer& answer)
    {
        Json ids = Json::array();
        for (const Json& entry : answer.Json)
        {
            ids.push_back(entry.value("id", ""));
        }
        return ids;
    }

    // Asks for the first page of 100 entries in area 0. A check that a course is listed relies on
    // it being on that page. Fields in extra are merged last, so they can add a userid,
    // challengeid or searchstring or replace a default.
    static Json ListPayload(const std::string& filter, int raceType, const Json& extra = Json::object())
    {
        Json payload = {{"areaid", "0"}, {"filter", filter}, {"count", "100"}, {"offset", "0"},
                        {"racetype", std::to_string(raceType)}};
        payload.update(extra);
        return payload;
    }

    // Without changes this saves a new course: an empty trackid creates one, a filled one replaces
    // that course. Race type 0 goes with the test course, whose 15 m width is refused for super-G.
    static Json SavePayload(const Player& owner, const std::string& name, const Json& changes = Json::object())
    {
        Json payload = {{"trackid", ""},         {"areaid", "0"}, {"userid", owner.Id},
                        {"racetype", "0"},       {"name", name},  {"description", ""},
                        {"version", "1"},        {"flags", "0"},  {"data", GameClient::TestCourse()}};
        payload.update(changes);
        return payload;
    }

    /// Saves a course and answers its id.
    static std::string Save(const Player& owner, const std::string& name)
    {
        RpcAnswer saved = Client().Call(owner, "track_update", SavePayload(owner, name));
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(saved.Ok()) << saved.Message;
        return saved.Json.value("id", "");
    }

    // The id is wrapped in a JSON value so that it is compared with the array's elements as a JSON
    // string.
    static bool Contains(const Json& ids, const std::string& id)
    {
        return std::find(ids.begin(), ids.end(), Json(id)) != ids.end();
    }

    static inline ServerProcess* sServer = nullptr;
};

// Answers the digest as lower-case hex text, two characters per byte, so the 16 bytes of an MD5
// become 32 characters. That is the form in which the server's hash field is compared.
std::string Md5(const std::string& text)
{
    // EVP_MAX_MD_SIZE leaves room for the largest digest OpenSSL produces; size then tells how
    // many bytes were really written.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i)
    {
        // The high four bits come first: byte 0xA7 gives a and then 7.
        out += {HEX[digest[i] >> 4], HEX[digest[i] & 15]};
    }
    return out;
}

// Runs three race types against three filters. Each combination has to list the sample course of
// its race type and neither of the other two.
TEST_F(TracksTest, SeededCoursesAreListedPerRaceType)
{
    const Player player = Client().Register("lister");
    const struct
    {
        int RaceType;
        const char* Expected;
    } cases[] = {{0, GameClient::SAMPLE_DOWNHILL}, {1, GameClient::SAMPLE_SUPERG}, {2, GameClient::SAMPLE_SLALOM}};
    for (const auto& c : cases)
    {
        for (const char* filter : {"Popularity", "Rating", "Date"})
        {
            RpcAnswer answer = Client().Call(player, "track_getlist", ListPayload(filter, c.RaceType));
            ASSERT_TRUE(answer.Ok()) << answer.Message;
            const Json ids = ListIds(answer);
            EXPECT_TRUE(Contains(ids, c.Expected)) << filter << " " << c.RaceType << " " << ids;
            for (const char* other : {GameClient::SAMPLE_DOWNHILL, GameClient::SAMPLE_SUPERG, GameClient::SAMPLE_SLALOM})
            {
                // Skips the expected course itself and requires the others to be absent. The
                // std::string makes this a comparison of text and not of pointers.
                EXPECT_TRUE(other == std::string(c.Expected) || !Contains(ids, other)) << filter << " " << other;
            }
        }
    }
    // A competition's list holds its races' courses in race order (the statement leaves some numbers out).
    RpcAnswer races = Client().Call(player, "track_getlist",
                                    ListPayload("Challenge", 0, {{"challengeid", GameClient::SAMPLE_CLASSICS}}));
    ASSERT_TRUE(races.Ok()) << races.Message;
    ASSERT_FALSE(ListIds(races).empty());
    EXPECT_EQ(ListIds(races)[0], GameClient::SAMPLE_DOWNHILL);
    // Free ride courses are never stored, and an unknown filter is refused.
    EXPECT_EQ(Client().Call(player, "track_getlist", ListPayload("Date", 3)).Payload, "[]");
    RpcAnswer unknown = Client().Call(player, "track_getlist", ListPayload("Sideways", 0));
    EXPECT_EQ(unknown.Status, 400);
    EXPECT_EQ(unknown.Message, "unknown filter Sideways");
}

TEST_F(TracksTest, ListingRecordsAndCourseData)
{
    const Player player = Client().Register("reader");
    RpcAnswer records = Client().Call(
        player, "track_getlistdata",
        {{"ids", {GameClient::SAMPLE_SUPERG, "not-an-id", "5a3f0c1e-0d0a-4c0e-8a01-0000000000ff", GameClient::SAMPLE_DOWNHILL}}});
    ASSERT_TRUE(records.Ok()) << records.Message;
    // Four ids were asked for; the malformed one and the unknown one are left out without an
    // error. The remaining two come in the order of the request, super-G before downhill.
    ASSERT_EQ(records.Json.size(), 2u);
    const Json& superG = records.Json[0];
    EXPECT_EQ(superG["id"], GameClient::SAMPLE_SUPERG);
    EXPECT_EQ(superG["name"], "Sample Super-G");
    EXPECT_EQ(superG["racetype"], "1");
    EXPECT_EQ(superG["published"], "1");
    EXPECT_EQ(superG["username"], "Trainer");
    EXPECT_EQ(superG["creatoruserid"], Client().TrainerId());
    // Every scalar is a JSON string; listing records carry no course data.
    for (const auto& member : superG.items())
    {
        EXPECT_TRUE(member.value().is_string()) << member.key();
    }
    EXPECT_FALSE(superG.contains("data"));

    RpcAnswer course = Client().Call(player, "track_get", {{"id", GameClient::SAMPLE_DOWNHILL}});
    ASSERT_TRUE(course.Ok()) << course.Message;
    // track_get answers an array even though it reads a single course.
    ASSERT_EQ(course.Json.size(), 1u);
    const std::string data = course.Json[0]["data"];
    EXPECT_FALSE(data.empty());
    // The hash is the MD5 of the course text, which the client's course cache compares.
    EXPECT_EQ(course.Json[0]["hash"], Md5(data));
    // A well-formed id that no course has gives 404; text that is no id at all gives 400.
    EXPECT_EQ(Client().Call(player, "track_get", {{"id", "5a3f0c1e-0d0a-4c0e-8a01-0000000000ff"}}).Status, 404);
    EXPECT_EQ(Client().Call(player, "track_get", {{"id", "x"}}).Status, 400);
}

// Follows one unpublished course through saving, reading, replacing and a row of refused saves,
// then checks that the owner still has exactly this one course.
TEST_F(TracksTest, SavingOwnCourses)
{
    const Player owner = Client().Register("builder");
    const Player other = Client().Register("snooper");
    const std::string id = Save(owner, "My First Course");
    ASSERT_FALSE(id.empty());

    // The creator lists and reads it; nobody else sees an unpublished course.
    EXPECT_EQ(ListIds(Client().Call(owner, "track_getlist", ListPayload("Own", 0, {{"userid", owner.Id}}))),
              Json::array({id}));
    // A hidden course is left out of lists without an error, and track_get answers 404, the same
    // as for an id that does not exist.
    EXPECT_EQ(Client().Call(other, "track_getlistdata", {{"ids", {id}}}).Payload, "[]");
    EXPECT_EQ(Client().Call(other, "track_get", {{"id", id}}).Status, 404);
    // Naming the owner's userid does not open the owner's list to another player.
    EXPECT_EQ(Client().Call(other, "track_getlist", ListPayload("Own", 0, {{"userid", owner.Id}})).Payload, "[]");

    // A second save replaces the course (name, flags cleared by the editor).
    RpcAnswer resaved = Client().Call(owner, "track_update",
                                      SavePayload(owner, "Renamed Course", {{"trackid", id}, {"flags", "0"}}));
    ASSERT_TRUE(resaved.Ok()) << resaved.Message;
    // The id stays the same, so the save replaced the course and did not add a second one.
    EXPECT_EQ(resaved.Json["id"], id);
    EXPECT_EQ(Client().Call(owner, "track_getlistdata", {{"ids", {id}}}).Json[0]["name"], "Renamed Course");

    struct Refusal
    {
        const char* What;
        Json Changes;
        int Status;
        std::string Message;
    };
    // Each row changes an otherwise acceptable payload. The long name has 31 characters, one above
    // the limit of 30. The truncated data is cut to 40 characters, which is still whole Base64
    // (ten groups of four, 30 bytes), so it passes the decoding and fails when the course itself
    // is read.
    const Refusal refusals[] = {
        // The test course is 15 m wide: too wide for super-G (6 to 10 m).
        {"width outside the race type", {{"racetype", "1"}}, 400,
         "control point 1 is 15.00 m wide, the race type allows 6 to 10 m"},
        {"free ride", {{"racetype", "3"}}, 400, "free ride courses are not stored"},
        {"unknown area", {{"areaid", "77"}}, 400, "unknown ski area 77"},
        {"long name", {{"name", std::string(31, 'n')}}, 400, "field name is longer than 30 characters"},
        {"empty name", {{"name", ""}}, 400, "field name is shorter than 1 characters"},
        {"garbage data", {{"data", "not base64!"}}, 400, "course data is not valid Base64"},
        {"truncated data", {{"data", GameClient::TestCourse().substr(0, 40)}}, 400, "course data is truncated"},
        {"another creator", {{"userid", other.Id}}, 403, "track not owned by player"},
        {"another's course", {{"trackid", id}, {"userid", other.Id}}, 403, "track not owned by player"},
    };
    for (const Refusal& refusal : refusals)
    {
        // The label decides who calls, so renaming that row would change its meaning. There the
        // other player names himself as creator but gives the owner's course id, so the refusal
        // comes from the stored course and not from the userid.
        const Player& caller = std::string(refusal.What) == "another's course" ? other : owner;
        RpcAnswer answer = Client().Call(caller, "track_update", SavePayload(owner, "Refused", refusal.Changes));
        EXPECT_EQ(answer.Status, refusal.Status) << refusal.What << ": " << answer.Message;
        EXPECT_EQ(answer.Message, refusal.Message) << refusal.What;
    }
    // Nothing refused was stored.
    EXPECT_EQ(ListIds(Client().Call(owner, "track_getlist", ListPayload("Own", 0))), Json::array({id}));

    // The guest does have a session token, so the 403 below is about being a guest. The empty
    // Player further down has no session and gets 401 instead.
    const Player guest = Client().Guest();
    ASSERT_FALSE(guest.Token.empty());
    RpcAnswer guestSave = Client().Call(guest, "track_update", SavePayload(guest, "Guest Course"));
    EXPECT_EQ(guestSave.Status, 403);
    EXPECT_EQ(guestSave.Message, "guest players cannot save tracks.");
    EXPECT_EQ(Client().Call(Player{}, "track_update", SavePayload(owner, "No Session")).Status, 401);
}

// Uses two courses because publishing cannot be undone here: one is published and must then resist
// changes, the other stays unpublished so that it can be deleted.
TEST_F(TracksTest, PublishDeleteAndFlags)
{
    const Player owner = Client().Register("publisher");
    const Player other = Client().Register("bystander");
    const std::string kept = Save(owner, "Kept Course");
    const std::string dropped = Save(owner, "Dropped Course");

    // A refusal for a player who does not own the course; the same payload sent by the owner is
    // accepted right after it.
    EXPECT_EQ(Client().Call(other, "track_flagsupdate", {{"trackid", kept}, {"flags", "1"}}).Status, 403);
    RpcAnswer flagged = Client().Call(owner, "track_flagsupdate", {{"trackid", kept}, {"flags", "1"}});
    EXPECT_TRUE(flagged.Ok()) << flagged.Message;
    EXPECT_EQ(Client().Call(owner, "track_getlistdata", {{"ids", {kept}}}).Json[0]["flags"], "1");
    // Flags 1 was accepted above, 2 is refused as a value even for the owner.
    EXPECT_EQ(Client().Call(owner, "track_flagsupdate", {{"trackid", kept}, {"flags", "2"}}).Status, 400);

    RpcAnswer foreign = Client().Call(other, "track_publish", {{"trackid", kept}});
    EXPECT_EQ(foreign.Status, 403);
    EXPECT_EQ(foreign.Message, "track not owned by player");
    ASSERT_TRUE(Client().Call(owner, "track_publish", {{"trackid", kept}}).Ok());
    // Publishing is not repeatable: the second call is an error and not a quiet success.
    RpcAnswer again = Client().Call(owner, "track_publish", {{"trackid", kept}});
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(again.Message, "track already published");
    // Published: everyone sees it, nobody changes or deletes it.
    Json newest = ListIds(Client().Call(other, "track_getlist", ListPayload("Date", 0)));
    // The Date list starts with the course published last. No other course is published between
    // that call and this check, so the position is certain even on the shared server.
    EXPECT_EQ(newest[0], kept);
    // Sent by the owner with the course's own id, so ownership is fine and being published is the
    // reason for the refusal.
    EXPECT_EQ(Client().Call(owner, "track_update", SavePayload(owner, "Changed", {{"trackid", kept}})).Message,
              "cannot overwrite published track");
    RpcAnswer deletePublished = Client().Call(owner, "track_delete", {{"trackid", kept}});
    EXPECT_EQ(deletePublished.Message, "Track is already published, can not delete");

    // The other player's attempt has to come before the owner's deletion, while there is still a
    // course to refuse.
    EXPECT_EQ(Client().Call(other, "track_delete", {{"trackid", dropped}}).Message, "Track not owned by player");
    ASSERT_TRUE(Client().Call(owner, "track_delete", {{"trackid", dropped}}).Ok());
    EXPECT_EQ(Client().Call(owner, "track_get", {{"id", dropped}}).Status, 404);
}

// The first two rows show that part of a name is enough and that upper and lower case do not
// matter. As wildcards, % would match all names and _ would match the space in Sample_Downhill, so
// the empty results show that both are taken as plain characters.
TEST_F(TracksTest, SearchTreatsWildcardsAsText)
{
    const Player player = Client().Register("searcher");
    const struct
    {
        const char* Text;
        Json Expected;
    } cases[] = {
        {"downhill", Json::array({GameClient::SAMPLE_DOWNHILL})},
        {"SAMPLE D", Json::array({GameClient::SAMPLE_DOWNHILL})},
        {"%", Json::array()},
        {"_", Json::array()},
        {"Sample_Downhill", Json::array()},
        {"'; DROP TABLE korveld_track; --", Json::array()},
    };
    // Whole lists are compared, so a published course of race type 0 from another test must not
    // have a name that contains one of these texts.
    for (const auto& c : cases)
    {
        RpcAnswer answer = Client().Call(player, "track_getlist", ListPayload("Search", 0, {{"searchstring", c.Text}}));
        ASSERT_TRUE(answer.Ok()) << answer.Message;
        EXPECT_EQ(ListIds(answer), c.Expected) << c.Text;
    }
    // The table is still there.
    EXPECT_TRUE(Contains(ListIds(Client().Call(player, "track_getlist", ListPayload("Popularity", 0))),
                         GameClient::SAMPLE_DOWNHILL));
}

// Three ids are sent: a seeded course, another player's unpublished course and text that is no id.
// The last two are dropped without failing the call, so the count is 1.
TEST_F(TracksTest, Bookmarks)
{
    const Player player = Client().Register("bookmarker");
    const Player owner = Client().Register("hider");
    const std::string hidden = Save(owner, "Hidden Course");
    RpcAnswer synced = Client().Call(player, "track_syncbookmarks",
                                     {{"added", {GameClient::SAMPLE_DOWNHILL, hidden, "nonsense"}}, {"removed", Json::array()}});
    ASSERT_TRUE(synced.Ok()) << synced.Message;
    // Courses the player cannot see are not bookmarked.
    EXPECT_EQ(synced.Json["added"], "1");
    EXPECT_EQ(ListIds(Client().Call(player, "track_getlist", ListPayload("Favourites", 0))),
              Json::array({GameClient::SAMPLE_DOWNHILL}));
    // The listing record depends on who asks: it carries the caller's own bookmark.
    EXPECT_EQ(Client().Call(player, "track_getlistdata", {{"ids", {GameClient::SAMPLE_DOWNHILL}}}).Json[0]["bookmarked"],
              "1");
    // Removing the one bookmark leaves an empty list, which is answered as [] and not as an error.
    Client().Call(player, "track_syncbookmarks", {{"added", Json::array()}, {"removed", {GameClient::SAMPLE_DOWNHILL}}});
    EXPECT_EQ(Client().Call(player, "track_getlist", ListPayload("Favourites", 0)).Payload, "[]");
    // A guest has a session but may not keep bookmarks, even for a course that is open to all.
    EXPECT_EQ(Client().Call(Client().Guest(), "track_syncbookmarks", {{"added", {GameClient::SAMPLE_DOWNHILL}}}).Status,
              403);
}

// The refused ratings come first, so the counts and averages below also show that none of them was
// stored.
TEST_F(TracksTest, Ratings)
{
    const Player unconfirmed = Client().Register("newcomer", false);
    const Player first = Client().Register("rater1");
    const Player second = Client().Register("rater2");
    const Player owner = Client().Register("ratedowner");
    const std::string own = Save(owner, "Own Rated");
    // Other players cannot see an unpublished course, so it is published before they rate it.
    ASSERT_TRUE(Client().Call(owner, "track_publish", {{"trackid", own}}).Ok());

    // 4 is a score that is accepted further down, so the refusal is due to the unconfirmed
    // account.
    EXPECT_EQ(Client().Call(unconfirmed, "track_rate", {{"trackid", own}, {"score", "4"}}).Status, 403);
    EXPECT_EQ(Client().Call(owner, "track_rate", {{"trackid", own}, {"score", "5"}}).Message,
              "you can not rate your own track");
    // 5 is accepted on the next line, so 6 is the first whole score above the range.
    EXPECT_EQ(Client().Call(first, "track_rate", {{"trackid", own}, {"score", "6"}}).Status, 400);
    ASSERT_TRUE(Client().Call(first, "track_rate", {{"trackid", own}, {"score", "5"}}).Ok());
    // A new rating replaces the player's old one.
    RpcAnswer replaced = Client().Call(first, "track_rate", {{"trackid", own}, {"score", "3"}});
    // The 3 takes the place of the player's earlier 5. Had both been kept, the average would be
    // 4.00 over two ratings.
    EXPECT_EQ(replaced.Json["score"], "3.00");
    EXPECT_EQ(replaced.Json["count"], "1");
    RpcAnswer two = Client().Call(second, "track_rate", {{"trackid", own}, {"score", "4"}});
    // The average of 3 and 4, written as text with two decimals.
    EXPECT_EQ(two.Json["score"], "3.50");
    EXPECT_EQ(Client().Call(first, "track_getlistdata", {{"ids", {own}}}).Json[0]["score"], "3.50");
    // The best rated course heads the rating list.
    EXPECT_EQ(ListIds(Client().Call(first, "track_getlist", ListPayload("Rating", 0)))[0], own);
}

} // namespace
} // namespace korveld::test
