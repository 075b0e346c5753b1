// The plain pages over HTTP: password reset, address confirmation, user-name check, news feed, images and the
// content host.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

#include <crypt.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// Runs HTTP tests against one server process that is created before the first test and deleted
// after the last. Accounts, mails, passwords and clock changes therefore outlive the test that
// made them, so tests register under names of their own, and a shifted clock has to be put back. A
// typical test registers a player through a fresh client, calls pages with the shared process
// object, and then checks the effect from another side, such as the stored mails, a log-in or a
// request with the old session token. Bcrypt and Encode build the hashes and query values that
// these requests carry.
class PageRoutesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    // Repeated for each test because the process is shared: if an earlier test brought the server
    // down, the next one stops here with the log instead of failing in its body with misleading
    // answers.
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    // A new client for each call is enough, since the id, e-mail, password and session token
    // travel in the Player value that the tests pass back in.
    static GameClient Client() { return GameClient(*sServer); }

    static inline ServerProcess* sServer = nullptr;
};

/// A bcrypt hash as the game makes it (version 2a, fresh salt).
std::string Bcrypt(const std::string& text, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With a null pointer and length 0 for the random bytes, the library draws the salt from the
    // system itself, so two calls with the same text give different hashes. Tests can't compare
    // such hashes as strings.
    crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof(setting));
    crypt_data data{};
    // crypt_r returns a pointer into data, which is a local. The conversion to std::string copies
    // the hash before data goes out of scope.
    return crypt_r(text.c_str(), setting, &data);
}

// Percent-encodes a query value. Bcrypt hashes contain "$" and may contain "/", and mail addresses
// contain "@", so neither can be put into a URL as they are.
std::string Encode(const std::string& text)
{
    std::string out;
    static constexpr char HEX[] = "0123456789ABCDEF";
    // The bytes are taken as unsigned: a negative char would be invalid for isalnum and would give
    // a negative index into HEX.
    for (unsigned char c : text)
    {
        if (std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_')
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            // The high half of the byte comes first: "@" is 0x40, so c >> 4 is 4 and c & 15 is 0,
            // which gives "%40".
            out += {'%', HEX[c >> 4], HEX[c & 15]};
        }
    }
    return out;
}

TEST_F(PageRoutesTest, UsernameCheckAnswersTheFramedReply)
{
    // Registered in lower case and asked for below as "TakenName", so the check has to ignore case
    // to answer 1.
    Client().Register("takenname");
    // The reply's exact text: the game compares the frame without blanks.
    EXPECT_EQ(sServer->Get("/account/usernamecheck?name=TakenName&server=live").Body,
              R"({"payload":"{\"result\":\"1\"}"})");
    EXPECT_EQ(sServer->Get("/account/usernamecheck?name=freename&server=dev").Body, R"({"payload":"{\"result\":\"0\"}"})");
    // "Guest" counts as taken although this test never registers it, because the server has its
    // guest account from the start. A request without a name, tested next, is answered with 0 and
    // not with an error.
    EXPECT_EQ(sServer->Get("/account/usernamecheck?name=Guest&server=live").Body, R"({"payload":"{\"result\":\"1\"}"})");
    EXPECT_EQ(sServer->Get("/account/usernamecheck").Body, R"({"payload":"{\"result\":\"0\"}"})");
}

TEST_F(PageRoutesTest, PasswordReset)
{
    Player player = Client().Register("forgetful");
    // The request proves itself with a bcrypt hash of the address, here at cost 10. The same text
    // hashed at cost 13 is refused further down, so the cost matters as well as the text.
    const std::string hash = Bcrypt(player.Email, 10);
    const std::string request = "/account/reset?mail=" + Encode(player.Email) + "&hash=" + Encode(hash) + "&server=dev";
    HttpResult sent = sServer->Get(request);
    ASSERT_EQ(sent.Status, 200);
    EXPECT_EQ(sent.Body, "If an account exists for this address, a link to reset its password has been sent to it.");
    // An unknown address gets the same answer and no mail; a hash of something else is refused.
    const std::string stranger = "nobody.known@example.com";
    EXPECT_EQ(sServer->Get("/account/reset?mail=" + Encode(stranger) + "&hash=" + Encode(Bcrypt(stranger, 10)) +
                           "&server=live")
                  .Body,
              sent.Body);
    EXPECT_EQ(sServer->Get("/account/reset?mail=" + Encode(player.Email) + "&hash=" + Encode(Bcrypt("other", 10)))
                  .Status,
              400);
    EXPECT_EQ(sServer->Get("/account/reset?mail=" + Encode(player.Email) + "&hash=" + Encode(Bcrypt(player.Email, 13)))
                  .Status,
              400);
    // Exactly one mail is expected after one accepted and two refused requests for this address,
    // which shows that the refused ones sent nothing.
    HttpResult mails = sServer->Get("/test/mail?email=" + Encode(player.Email));
    ASSERT_EQ(mails.Json["mails"].size(), 1u);
    EXPECT_EQ(sServer->Get("/test/mail?email=" + Encode(stranger)).Json["mails"].size(), 0u);
    const std::string link = mails.Json["mails"][0]["link"];
    // The 6 is the length of "token=". The token is taken up to the end of the link, so it must
    // stay the last parameter there, and it goes into the later URLs just as the link spells it.
    const std::string token = link.substr(link.find("token=") + 6);
    // Opening the page must not use up the token, because the posts below still need it.
    EXPECT_EQ(sServer->Get("/account/reset/confirm?token=" + token).Status, 200);

    // A password the rules refuse keeps the link usable; a good one changes the password and ends the sessions.
    EXPECT_EQ(sServer->Post("/account/reset/confirm?token=" + token + "&password=short", "").Status, 400);
    HttpResult changed = sServer->Post("/account/reset/confirm?token=" + token + "&password=newsecret9", "");
    EXPECT_EQ(changed.Status, 200) << changed.Body;
    // The same request that has just succeeded is refused now: a successful change uses up the
    // token.
    EXPECT_EQ(sServer->Post("/account/reset/confirm?token=" + token + "&password=newsecret9", "").Status, 400);
    EXPECT_EQ(sServer->Get("/v2/account", ServerProcess::Bearer(player.Token)).Status, 401);
    EXPECT_FALSE(sServer->Login(player.Email, player.Password, false));
    EXPECT_TRUE(sServer->Login(player.Email, "newsecret9", false));
}

TEST_F(PageRoutesTest, VerificationMailAndLink)
{
    const Player player = Client().Register("verifier", false);
    RpcAnswer requested = Client().CallText(player, "player_verify_create", "{}");
    ASSERT_TRUE(requested.Ok()) << requested.Message;
    HttpResult mails = sServer->Get("/test/mail?email=" + Encode(player.Email));
    ASSERT_EQ(mails.Json["mails"].size(), 1u);
    const std::string link = mails.Json["mails"][0]["link"];
    EXPECT_NE(mails.Json["mails"][0]["body"].get<std::string>().find(link), std::string::npos);
    // Cuts off scheme, host and port, because Get is given a path. The query with the token stays
    // attached.
    const std::string path = link.substr(link.find("/account/verify"));
    EXPECT_EQ(sServer->Get(path).Status, 200);
    EXPECT_TRUE(sServer->Get("/v2/account", ServerProcess::Bearer(player.Token)).Json.contains("verify_time"));
    // Links work once.
    EXPECT_EQ(sServer->Get(path).Status, 400);
    EXPECT_EQ(Client().CallText(player, "player_verify_create", "{}").Json["result"], "already confirmed");
}

TEST_F(PageRoutesTest, PasswordChange)
{
    Player player = Client().Register("changer");
    // Built once and sent three times: with an outdated session, with a valid one, and as the
    // guest. Only the second attempt may succeed.
    const Json change = {{"oldHash", Bcrypt(player.Password, 10)}, {"newHash", Bcrypt("brandnew77", 10)}};
    // The game logs in again first: a session older than ten minutes is refused.
    sServer->TestControl("clock", {{"advance_ms", 11 * 60 * 1000}});
    RpcAnswer stale = Client().Call(player, "change_password", change);
    sServer->TestControl("clock", {{"advance_ms", -11 * 60 * 1000}});
    EXPECT_EQ(stale.Status, 403);
    EXPECT_EQ(stale.Message, "please log in again before changing the password");
    struct Case
    {
        Json Payload;
        std::string Message;
    };
    // Each case spoils one thing and keeps the other hash well formed: an old value that is no
    // hash, a new value that is no hash, and a new hash at cost 4 instead of 10.
    const Case refusals[] = {
        {{{"oldHash", "x"}, {"newHash", Bcrypt("brandnew77", 10)}}, "password hash not accepted"},
        {{{"oldHash", Bcrypt(player.Password, 10)}, {"newHash", "plaintext"}}, "password hash not accepted"},
        {{{"oldHash", Bcrypt(player.Password, 10)}, {"newHash", Bcrypt("brandnew77", 4)}}, "password hash not accepted"},
    };
    for (const Case& c : refusals)
    {
        EXPECT_EQ(Client().Call(player, "change_password", c.Payload).Message, c.Message);
    }
    ASSERT_TRUE(Client().Call(player, "change_password", change).Ok());
    // The session goes on; the next log-in takes the new password.
    EXPECT_EQ(sServer->Get("/v2/account", ServerProcess::Bearer(player.Token)).Status, 200);
    EXPECT_FALSE(sServer->Login(player.Email, player.Password, false));
    EXPECT_TRUE(sServer->Login(player.Email, "brandnew77", false));
    // The guest account is shared, so it may not change its password even with a fresh session.
    EXPECT_EQ(Client().Call(Client().Guest(), "change_password", change).Status, 403);
}

TEST_F(PageRoutesTest, NewsFeedIsRssWithReadableContent)
{
    HttpResult feed = sServer->Get("/news/rss");
    ASSERT_EQ(feed.Status, 200);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(feed.Body.c_str())) << feed.Body;
    pugi::xml_node channel = document.child("rss").child("channel");
    // One check covers both steps: in pugixml, child() on an empty node gives another empty node,
    // so a missing "rss" also ends up here.
    ASSERT_TRUE(channel);
    EXPECT_STREQ(document.child("rss").attribute("version").value(), "2.0");
    int items = 0;
    for (pugi::xml_node item : channel.children("item"))
    {
        ++items;
        EXPECT_FALSE(std::string(item.child_value("title")).empty());
        // The game wraps the encoded content in <html> and reads it as XML: a paragraph, then the image link.
        const std::string wrapped = std::string("<html> ") + item.child_value("content:encoded") + " </html>";
        pugi::xml_document content;
        ASSERT_TRUE(content.load_string(wrapped.c_str())) << wrapped;
        pugi::xml_node html = content.child("html");
        EXPECT_FALSE(std::string(html.child("p").text().get()).empty());
        pugi::xml_node image = html.child("a").child("img");
        // The image may stand inside a link or directly under the root; both forms are accepted.
        if (!image)
        {
            image = html.child("img");
        }
        ASSERT_TRUE(image) << wrapped;
        const std::string src = image.attribute("src").value();
        // Reduces the image address to its path for Get. If "/news/images/" is missing, find gives
        // npos and substr throws, which fails the test.
        HttpResult png = sServer->Get(src.substr(src.find("/news/images/")));
        EXPECT_EQ(png.Status, 200) << src;
        // A PNG file starts with the byte 0x89, so the letters sit at positions 1 to 3.
        EXPECT_EQ(png.Body.substr(1, 3), "PNG");
    }
    EXPECT_EQ(items, 7);
    // Text with "&" arrives intact.
    EXPECT_NE(feed.Body.find("grip under your skis &amp; the best line"), std::string::npos);
    EXPECT_EQ(sServer->Get("/news/images/not_listed.png").Status, 404);
    // "%2F" is an encoded slash, so the name reads "../secret.png" once decoded. It must be
    // answered like an unknown file.
    EXPECT_EQ(sServer->Get("/ads/..%2Fsecret.png").Status, 404);
}

TEST_F(PageRoutesTest, ContentHostServesBundlesByHashedName)
{
    const std::filesystem::path folder = std::filesystem::path(KORVELD_CONTENT_DIR) / "bundles";
    int served = 0;
    // Walks the real content folder, so a newly added bundle is tested without a change here, and
    // a file whose name doesn't match its bytes fails.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        HttpResult bundle = sServer->Get("/bundles/Android/" + name);
        ASSERT_EQ(bundle.Status, 200) << name;
        // The name ends in the first 128 bits of the SHA-256 of the bytes.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(bundle.Body.data(), bundle.Body.size(), digest, &size, EVP_sha256(), nullptr);
        std::ostringstream hex;
        // SHA-256 gives 32 bytes, of which the first 16 are written as 32 lower-case digits: the
        // byte 0xAF becomes "af". That is why the comparison below takes the last 32 characters of
        // the name.
        for (int i = 0; i < 16; ++i)
        {
            static constexpr char DIGITS[] = "0123456789abcdef";
            hex << DIGITS[digest[i] >> 4] << DIGITS[digest[i] & 15];
        }
        EXPECT_EQ(name.substr(name.size() - 32), hex.str()) << name;
        // The path without the platform folder must deliver the same bytes.
        EXPECT_EQ(sServer->Get("/bundles/" + name).Body, bundle.Body);
        ++served;
    }
    // With an empty folder the loop would check nothing and the test would pass, so at least one
    // bundle is required.
    EXPECT_GT(served, 0);
    // Names that must not be served: one without a hash, one that climbs out of the folder with
    // encoded slashes, one in upper case, and one whose ending has the right form but belongs to
    // no bundle.
    for (const char* bad : {"/bundles/Android/bundlelist", "/bundles/Android/..%2F..%2Fserver.json",
                            "/bundles/Android/TEST_CORE_f0e52ad19e975f7baf20c138cace3ee5",
                            "/bundles/Android/test_core_00000000000000000000000000000000"})
    {
        EXPECT_EQ(sServer->Get(bad).Status, 404) << bad;
    }
}

} // namespace
} // namespace korveld::test
