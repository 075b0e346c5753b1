// The game server API over real HTTP: a korveld-server process per fixture on an ephemeral port.

#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

/// One server for the whole suite: the cases use distinct accounts and switches they reset.
class ApiRoutesTest : public ::testing::Test
{
protected:
    // Starting a process for each test would be slow, so the suite shares one. Accounts, clock
    // shifts and settings thus carry over from test to test, and a test that changes a clock or
    // setting must put it back.
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override
    {
        // A failed assertion here skips the test body, so a server that did not start is reported
        // with its log. The delete then clears faults that an earlier test may have armed and not
        // used up.
        ASSERT_TRUE(sServer->IsRunning()) << sServer->Log();
        sServer->Delete("/test/faults");
    }

    static ServerProcess& Server() { return *sServer; }
    /// A registered account's token.
    static std::string Register(const std::string& email, const std::string& name)
    {
        // The third argument asks for the account to be created. A failure is recorded and ""
        // returned, since ASSERT can't be used in a function with a return value; the test then
        // goes on with an empty token.
        auto token = Server().Login(email, "s3cretpass", true, name);
        EXPECT_TRUE(token.has_value()) << email;
        return token.value_or("");
    }

    static inline ServerProcess* sServer = nullptr;
};

// Checks the HTTP status and the separate code in the body together, such as 404 with 5. The body
// must be an object before value() is called, as that throws on other JSON types. A missing code
// reads as -1, which no caller expects. The assertion leaves this helper alone; the calling test
// continues.
void ExpectGatewayError(const HttpResult& result, int status, int code, const std::string& message)
{
    EXPECT_EQ(result.Status, status) << result.Body;
    ASSERT_TRUE(result.Json.is_object()) << result.Body;
    EXPECT_EQ(result.Json.value("code", -1), code) << result.Body;
    EXPECT_EQ(result.Json.value("message", ""), message) << result.Body;
}

TEST_F(ApiRoutesTest, HealthCheckAndUnknownPaths)
{
    HttpResult health = Server().Get("/healthcheck");
    EXPECT_EQ(health.Status, 200);
    EXPECT_EQ(health.Json, Json::object());
    // A path without a route is answered with the same JSON error body as a failed call, not with
    // a plain text page.
    ExpectGatewayError(Server().Get("/v2/no/such/path"), 404, 5, "Not Found");
}

TEST_F(ApiRoutesTest, RegistrationAndLoginOutcomes)
{
    // Registered with capitals in the address; the logins that follow use the lower-case form and
    // must reach the same account.
    HttpResult created = Server().Authenticate("Anna.Berg@Example.com", "s3cretpass", true, "skier42");
    ASSERT_EQ(created.Status, 200) << created.Body;
    EXPECT_EQ(created.Json.value("created", false), true);
    EXPECT_FALSE(created.Json.value("token", "").empty());
    EXPECT_FALSE(created.Json.value("refresh_token", "").empty());

    // The address is lower-cased; a known address with the right password logs in, whatever user name is sent,
    // and "created" is left out.
    HttpResult again = Server().Authenticate("anna.berg@example.com", "s3cretpass", true, "someoneelse");
    ASSERT_EQ(again.Status, 200) << again.Body;
    // The field is absent and not false, so a client has to treat a missing "created" as an
    // existing account.
    EXPECT_FALSE(again.Json.contains("created"));
    HttpResult login = Server().Authenticate("anna.berg@example.com", "s3cretpass", false);
    EXPECT_EQ(login.Status, 200) << login.Body;

    // The three refusals have distinct answers: a known address with a wrong password, an unknown
    // address without "create", and a new address with a taken user name. The last one uses
    // SKIER42 against the stored skier42, so names are compared without regard to case.
    ExpectGatewayError(Server().Authenticate("anna.berg@example.com", "wrongpass1", false), 401, 16,
                       "Invalid credentials.");
    ExpectGatewayError(Server().Authenticate("nobody.here@example.com", "s3cretpass", false), 404, 5,
                       "User account not found.");
    ExpectGatewayError(Server().Authenticate("other.skier@example.com", "s3cretpass", true, "SKIER42"), 409, 6,
                       "Username is already in use.");
    // "create" is true when the query leaves it out.
    HttpResult implicit = Server().Post("/v2/account/authenticate/email",
                                        R"({"email":"implicit.create@example.com","password":"s3cretpass"})",
                                        Server().BasicAuth());
    EXPECT_EQ(implicit.Status, 200) << implicit.Body;
    // The request went out without a "create" parameter and the address was new, so a created
    // account shows the default.
    EXPECT_EQ(implicit.Json.value("created", false), true);
}

TEST_F(ApiRoutesTest, AuthenticationValidationTexts)
{
    struct Case
    {
        std::string Email;
        std::string Password;
        std::string Message;
    };
    const Case cases[] = {
        {"", "s3cretpass", "Email address is required."},
        {"has space@example.com", "s3cretpass", "Invalid email address, no spaces or control characters allowed."},
        {"no-at-sign.example.com", "s3cretpass", "Invalid email address format."},
        {"a@b.c", "s3cretpass", "Invalid email address, must be 10-255 bytes."},
        {"short.pass@example.com", "seven77", "Password must be at least 8 characters long."},
    };
    for (const Case& c : cases)
    {
        // Sent with "create" on, so validation has to come before the account is stored. The login
        // after the loop confirms this for the short password.
        ExpectGatewayError(Server().Authenticate(c.Email, c.Password, true), 400, 3, c.Message);
    }
    // Address and password are acceptable here, so the refusal comes from the tab in the user
    // name.
    ExpectGatewayError(Server().Authenticate("tab.name@example.com", "s3cretpass", true, "tab\tname"), 400, 3,
                       "Username invalid, no control characters allowed.");
    // Nothing was created by the refused attempts.
    ExpectGatewayError(Server().Authenticate("short.pass@example.com", "s3cretpass", false), 404, 5,
                       "User account not found.");
}

TEST_F(ApiRoutesTest, ServerKeyIsRequired)
{
    const std::string body = R"({"email":"key.check@example.com","password":"s3cretpass"})";
    // Without an Authorization header the key counts as missing; with a header holding another key
    // it counts as wrong. The status and code are the same, so the text alone tells the two apart.
    ExpectGatewayError(Server().Post("/v2/account/authenticate/email", body), 401, 16, "Server key required");
    ExpectGatewayError(Server().Post("/v2/account/authenticate/email", body, "Basic d3JvbmdrZXk6"), 401, 16,
                       "Server key invalid");
}

TEST_F(ApiRoutesTest, AccountAndSessionChecks)
{
    const std::string token = Register("account.view@example.com", "viewer1");
    HttpResult account = Server().Get("/v2/account", ServerProcess::Bearer(token));
    ASSERT_EQ(account.Status, 200) << account.Body;
    EXPECT_EQ(account.Json["user"].value("username", ""), "viewer1");
    EXPECT_EQ(account.Json.value("email", ""), "account.view@example.com");
    // Metadata and wallet are answered as strings, not as nested objects, so a client has to parse
    // them a second time.
    EXPECT_TRUE(account.Json["user"]["metadata"].is_string());
    EXPECT_TRUE(account.Json["wallet"].is_string());
    // Unverified: verify_time is left out; verifying sets it.
    EXPECT_FALSE(account.Json.contains("verify_time"));
    // Marks the address as confirmed through the test controls, without a mail or link. The token
    // issued earlier stays valid and the next request already shows the new field.
    Server().TestControl("account", {{"email", "account.view@example.com"}, {"verified", true}});
    EXPECT_TRUE(Server().Get("/v2/account", ServerProcess::Bearer(token)).Json.contains("verify_time"));

    ExpectGatewayError(Server().Get("/v2/account"), 401, 16, "Auth token required");
    // The text has three parts divided by dots, like a real session token, so splitting it is not
    // enough to refuse it.
    ExpectGatewayError(Server().Get("/v2/account", "Bearer not.a.token"), 401, 16, "Auth token invalid");
    // A changed signature character (not the last one, whose low bits carry no data).
    std::string forged = token;
    // An HS256 signature takes 43 characters in base64url, so the tenth character from the end
    // lies inside it and the claims stay untouched.
    char& changed = forged[forged.size() - 10];
    // An 'A' becomes 'B' and anything else becomes 'A', so the character is certain to change.
    changed = changed == 'A' ? 'B' : 'A';
    ExpectGatewayError(Server().Get("/v2/account", ServerProcess::Bearer(forged)), 401, 16, "Auth token invalid");
}

TEST_F(ApiRoutesTest, TokensExpireAndCanBeInvalidated)
{
    const std::string token = Register("expiry.check@example.com", "expiring1");
    ASSERT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(token)).Status, 200);
    // The default lifetime is two hours: a jump past it expires the token (now >= exp).
    Server().TestControl("clock", {{"advance_ms", 7200 * 1000}});
    ExpectGatewayError(Server().Get("/v2/account", ServerProcess::Bearer(token)), 401, 16, "Auth token invalid");
    // Moves the shared server's clock back by the same amount. The token then works again, because
    // expiry is compared with the clock at each check and the earlier refusal left no mark on it.
    Server().TestControl("clock", {{"advance_ms", -7200 * 1000}});
    ASSERT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(token)).Status, 200);

    // A short lifetime set in test mode applies to tokens issued afterwards.
    Server().TestControl("settings", {{"token_expiry_sec", 2}});
    // Logged in between the two settings changes, so this token alone gets the two-second
    // lifetime. It keeps that lifetime after the setting is put back.
    auto shortLived = Server().Login("expiry.check@example.com", "s3cretpass", false);
    Server().TestControl("settings", {{"token_expiry_sec", 7200}});
    // Asserted after the normal lifetime is restored, so a failed login can't leave the short one
    // behind for later tests.
    ASSERT_TRUE(shortLived);
    // 2000 ms is the full lifetime of the short token, which is refused from that moment on. The
    // older token still has nearly two hours and passes.
    Server().TestControl("clock", {{"advance_ms", 2000}});
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(*shortLived)).Status, 401);
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(token)).Status, 200);
    Server().TestControl("clock", {{"advance_ms", -2000}});

    // Invalidating every session rejects old tokens everywhere; a new login works.
    ASSERT_EQ(Server().TestControl("sessions/invalidate", Json::object()).Status, 200);
    // Tried on the RPC route this time, which has its own way of reading credentials and must
    // refuse the old token as well.
    ExpectGatewayError(Server().Rpc(token, "ping", "{}"), 401, 16, "Auth token invalid");
    // An earlier token of this account is no longer of use, but the account itself is untouched
    // and the same password gives a token that works.
    auto fresh = Server().Login("expiry.check@example.com", "s3cretpass", false);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(*fresh)).Status, 200);
}

TEST_F(ApiRoutesTest, BannedAccounts)
{
    const std::string token = Register("banned.skier@example.com", "banned1");
    // The test control stands in for a moderator's ban. The token was issued before it and has not
    // expired.
    Server().TestControl("account", {{"email", "banned.skier@example.com"}, {"banned", true}});
    // A ban ends the account's sessions at once.
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(token)).Status, 401);
    ExpectGatewayError(Server().Authenticate("banned.skier@example.com", "s3cretpass", false), 401, 16,
                       "Error finding or creating user account.");
    // With this switch on, a banned account gets a general 401 with code 16; with it off, the
    // answer names the ban with 403 and code 7. It is on by default as far as the first check
    // shows, and is turned on again for the tests that follow.
    Server().TestControl("settings", {{"legacy_banned_reply", false}});
    ExpectGatewayError(Server().Authenticate("banned.skier@example.com", "s3cretpass", false), 403, 7,
                       "User account banned.");
    Server().TestControl("settings", {{"legacy_banned_reply", true}});
    // The wrong password is still just wrong.
    ExpectGatewayError(Server().Authenticate("banned.skier@example.com", "wrongpass1", false), 401, 16,
                       "Invalid credentials.");
    // Lifting the ban makes the password usable again. The check logs in anew and does not rely on
    // the token from before the ban.
    Server().TestControl("account", {{"email", "banned.skier@example.com"}, {"banned", false}});
    EXPECT_TRUE(Server().Login("banned.skier@example.com", "s3cretpass", false));
}

TEST_F(ApiRoutesTest, RefreshGivesNewTokens)
{
    HttpResult created = Server().Authenticate("refresh.check@example.com", "s3cretpass", true, "refresher");
    ASSERT_EQ(created.Status, 200);
    // The refresh token travels in the body's "token" field. The header carries the server key, as
    // for a login, and not a session token.
    HttpResult refreshed = Server().Post("/v2/account/session/refresh",
                                         Json({{"token", created.Json["refresh_token"]}}).dump(), Server().BasicAuth());
    ASSERT_EQ(refreshed.Status, 200) << refreshed.Body;
    // The new token is tried on a real route, since a 200 from the refresh alone would not show
    // that it is accepted.
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(refreshed.Json["token"])).Status, 200);
    // A session token is no refresh token.
    ExpectGatewayError(Server().Post("/v2/account/session/refresh", Json({{"token", created.Json["token"]}}).dump(),
                                     Server().BasicAuth()),
                       401, 16, "Refresh token invalid or expired.");
    // A body without the token is a malformed request and gets 400 with code 3, while a token that
    // does not verify gets 401 with code 16.
    ExpectGatewayError(Server().Post("/v2/account/session/refresh", "{}", Server().BasicAuth()), 400, 3,
                       "Refresh token is required.");
}

TEST_F(ApiRoutesTest, RpcBodyForms)
{
    const std::string token = Register("rpc.forms@example.com", "rpcforms");
    // The body is a JSON string; the reply is {"payload": text}.
    HttpResult echoed = Server().Rpc(token, "ping", R"({"trackid": "t1","appversion": "118"})");
    ASSERT_EQ(echoed.Status, 200) << echoed.Body;
    // The uneven spacing in the payload comes back unchanged, so the text is passed through as it
    // is and not parsed and written again.
    EXPECT_EQ(echoed.Json, Json({{"payload", R"({"trackid": "t1","appversion": "118"})"}}));
    // The id is case-insensitive; an empty body is an empty payload.
    HttpResult empty = Server().Post("/v2/rpc/PING", "", ServerProcess::Bearer(token));
    // The body is not valid JSON when empty, yet it is accepted and the reply still has its
    // "payload" field.
    EXPECT_EQ(empty.Json, Json({{"payload", ""}}));
    // A bare object is refused with the RPC error body.
    HttpResult object = Server().Post("/v2/rpc/ping", R"({"a":1})", ServerProcess::Bearer(token));
    EXPECT_EQ(object.Status, 400);
    // The whole body is compared: RPC errors carry the text twice, as "error" and as "message",
    // while the checks for other routes look just at "message".
    EXPECT_EQ(object.Json, Json({{"error", "json: cannot unmarshal object into Go value of type string"},
                                 {"message", "json: cannot unmarshal object into Go value of type string"},
                                 {"code", 3}}));
    // ?unwrap passes the raw body both ways.
    HttpResult raw = Server().Post("/v2/rpc/ping?unwrap", R"({"raw":true})", ServerProcess::Bearer(token));
    // Compared with Body, not with Json, because the reply must be the bare text without the
    // {"payload": ...} wrapper.
    EXPECT_EQ(raw.Body, R"({"raw":true})");
    // Go's escaping of <, > and & in the reply decodes back to the same text.
    HttpResult escaped = Server().Rpc(token, "ping", "<a & b>");
    // Body holds the bytes as sent, where '<' is written as an escape. The next check reads the
    // parsed value, where it is a plain '<' again.
    EXPECT_NE(escaped.Body.find("\\u003c"), std::string::npos) << escaped.Body;
    EXPECT_EQ(escaped.Json.value("payload", ""), "<a & b>");

    HttpResult unknown = Server().Rpc(token, "no_such_rpc", "{}");
    EXPECT_EQ(unknown.Status, 404);
    EXPECT_EQ(unknown.Json.value("message", ""), "RPC function not found");
    EXPECT_EQ(unknown.Json.value("code", 0), 5);
}

TEST_F(ApiRoutesTest, RpcAuthentication)
{
    struct Case
    {
        std::string Path;
        std::string Authorization;
        int Status;
        std::string Message;
    };
    const std::string key = Server().HttpKey();
    // The route takes a session token or the HTTP key. A right key in the query is enough without
    // a header. With a wrong key in the query and a bad token in the header, the text names the
    // key, which shows which one was looked at. A Basic header is judged as an HTTP key too.
    const Case cases[] = {
        {"/v2/rpc/ping", "", 401, "Auth token or HTTP key required"},
        {"/v2/rpc/ping", "Bearer garbage", 401, "Auth token invalid"},
        {"/v2/rpc/ping?http_key=wrong", "", 401, "HTTP key invalid"},
        {"/v2/rpc/ping?http_key=" + key, "", 200, ""},
        // The query parameter wins over the header.
        {"/v2/rpc/ping?http_key=wrong", "Bearer garbage", 401, "HTTP key invalid"},
        {"/v2/rpc/ping", "Basic d3Jvbmc6", 401, "HTTP key invalid"},
    };
    for (const Case& c : cases)
    {
        // The body is a JSON string holding {}, the normal form for an RPC, so the outcome depends
        // on the credentials alone.
        HttpResult result = Server().Post(c.Path, R"("{}")", c.Authorization);
        EXPECT_EQ(result.Status, c.Status) << c.Path << " " << result.Body;
        // The accepted row has an empty message and stops at the status check. The refused ones
        // must carry the text in both fields, with code 16.
        if (!c.Message.empty())
        {
            EXPECT_EQ(result.Json.value("error", ""), c.Message) << c.Path;
            EXPECT_EQ(result.Json.value("message", ""), c.Message) << c.Path;
            EXPECT_EQ(result.Json.value("code", 0), 16) << c.Path;
        }
    }
}

TEST_F(ApiRoutesTest, StorageObjects)
{
    const std::string owner = Register("storage.owner@example.com", "storeowner");
    const std::string other = Register("storage.other@example.com", "storeother");
    const std::string ownerId = Server().Get("/v2/account", ServerProcess::Bearer(owner)).Json["user"]["id"];
    // Sends a whole list in one request, which lets a test put a good and a bad object together.
    // The objects name no user; the session decides the owner.
    auto write = [&](const std::string& token, const Json& objects)
    { return Server().Put("/v2/storage", Json({{"objects", objects}}).dump(), ServerProcess::Bearer(token)); };
    // The reader's token and the owner's id are separate arguments, so one account can ask for
    // another's object.
    auto read = [&](const std::string& token, const std::string& key, const std::string& userId)
    {
        return Server().Post(
            "/v2/storage",
            Json({{"object_ids", {{{"collection", "playerdata"}, {"key", key}, {"user_id", userId}}}}}).dump(),
            ServerProcess::Bearer(token));
    };

    // The inner pairs make one JSON object and the outer braces an array around it, so a single
    // object is still sent as a list.
    HttpResult acks = write(owner, {{{"collection", "playerdata"}, {"key", "outfit"},
                                     {"value", R"({"jacket":"blue","hat":"red"})"}}});
    ASSERT_EQ(acks.Status, 200) << acks.Body;
    ASSERT_EQ(acks.Json["acks"].size(), 1u);
    // Kept for later: it must match what a read returns, must survive the refused writes, and must
    // then be accepted as the condition of a new write.
    const std::string version = acks.Json["acks"][0]["version"];
    EXPECT_EQ(acks.Json["acks"][0]["user_id"], ownerId);

    HttpResult mine = read(owner, "outfit", ownerId);
    ASSERT_EQ(mine.Json["objects"].size(), 1u) << mine.Body;
    const Json& object = mine.Json["objects"][0];
    // The value comes back re-serialised, equal as JSON but not as text.
    EXPECT_EQ(object["value"], R"({"hat": "red", "jacket": "blue"})");
    EXPECT_EQ(object["version"], version);
    // The write named no permissions, so these are the defaults: 1 for reading and 1 for writing.
    EXPECT_EQ(object["permission_read"], 1);
    EXPECT_EQ(object["permission_write"], 1);

    // Owner-only objects are invisible to others, public ones are not; nothing found answers {}.
    EXPECT_EQ(read(other, "outfit", ownerId).Json, Json::object());
    // A key that was never written and an object hidden from the reader get the same empty answer,
    // so a reader can't tell them apart.
    EXPECT_EQ(read(owner, "never_written", ownerId).Json, Json::object());
    write(owner, {{{"collection", "playerdata"}, {"key", "public"}, {"value", "{}"}, {"permission_read", 2}}});
    // The object was written with read permission 2, which opens it to other accounts. "outfit"
    // kept the default 1 and stayed hidden from the same reader.
    EXPECT_EQ(read(other, "public", ownerId).Json["objects"].size(), 1u);
    // An empty user id means the server's own objects, not the caller's.
    EXPECT_EQ(read(owner, "outfit", "").Json, Json::object());

    struct Refusal
    {
        Json Objects;
        std::string Message;
    };
    // "*" asks for a key that does not exist yet, and "outfit" does, so that row fails. "0123" is
    // not the stored version. Most rows aim at "outfit" on purpose: its version is checked after
    // the loop, so a refused write that still changed it would show.
    const Refusal refusals[] = {
        {{{{"collection", "playerdata"}, {"key", "outfit"}, {"value", "[1,2]"}}}, "Value must be a JSON object."},
        {{{{"collection", "playerdata"}, {"key", "outfit"}, {"value", "not json"}}}, "Value must be a JSON object."},
        {{{{"collection", ""}, {"key", "outfit"}, {"value", "{}"}}},
         "Invalid collection or key value supplied. They must be set."},
        {{{{"collection", "playerdata"}, {"key", "outfit"}, {"value", "{}"}, {"version", "*"}}},
         "Storage write rejected - version check failed."},
        {{{{"collection", "playerdata"}, {"key", "outfit"}, {"value", "{}"}, {"version", "0123"}}},
         "Storage write rejected - version check failed."},
        // All or nothing: the first object is not kept when the second is refused.
        {{{{"collection", "playerdata"}, {"key", "first"}, {"value", "{}"}},
          {{"collection", "playerdata"}, {"key", "second"}, {"value", "[]"}}},
         "Value must be a JSON object."},
    };
    for (const Refusal& refusal : refusals)
    {
        ExpectGatewayError(write(owner, refusal.Objects), 400, 3, refusal.Message);
    }
    EXPECT_EQ(read(owner, "first", ownerId).Json, Json::object());
    // The version from the very first write is still in place, so none of the refused writes
    // reached the stored object.
    EXPECT_EQ(read(owner, "outfit", ownerId).Json["objects"][0]["version"], version);
    // The right version, or "*" for a new key, is accepted.
    EXPECT_EQ(write(owner, {{{"collection", "playerdata"}, {"key", "outfit"}, {"value", "{}"}, {"version", version}}})
                  .Status,
              200);
    EXPECT_EQ(write(owner, {{{"collection", "playerdata"}, {"key", "new"}, {"value", "{}"}, {"version", "*"}}}).Status,
              200);
    // Objects that may not be written are refused to their owner too.
    write(owner, {{{"collection", "playerdata"}, {"key", "locked"}, {"value", "{}"}, {"permission_write", 0}}});
    // The write that created the object with permission 0 was accepted; the block starts with the
    // next write to the same key.
    ExpectGatewayError(write(owner, {{{"collection", "playerdata"}, {"key", "locked"}, {"value", "{}"}}}), 400, 3,
                       "Storage write rejected - permission denied.");
    ExpectGatewayError(Server().Put("/v2/storage", "{}"), 401, 16, "Auth token required");
}

TEST_F(ApiRoutesTest, NotificationsListAndDelete)
{
    const std::string token = Register("notified.skier@example.com", "notified");
    const std::string otherToken = Register("notified.other@example.com", "notified2");
    ASSERT_EQ(Server()
                  .TestControl("notify", {{"email", "notified.skier@example.com"},
                                          {"subject", "Item received"},
                                          {"content", R"({"itemid":"5"})"},
                                          {"code", 205},
                                          {"count", 3}})
                  .Status,
              200);
    // A second account with one notification of its own, needed later to show that a delete does
    // not reach across accounts.
    Server().TestControl("notify", {{"email", "notified.other@example.com"}, {"subject", "Other"}});
    const std::string auth = ServerProcess::Bearer(token);

    // The limit defaults to 1; outside 1..100 it is refused.
    HttpResult one = Server().Get("/v2/notification", auth);
    ASSERT_EQ(one.Status, 200) << one.Body;
    // Three notifications are stored, so getting one back shows the default limit and not a lack
    // of entries.
    EXPECT_EQ(one.Json["notifications"].size(), 1u);
    EXPECT_TRUE(one.Json.contains("cacheable_cursor"));
    // 0 and 101 lie just outside the range and "x" is no number; the three share one refusal text.
    // The upper bound 100 is used right after and accepted.
    for (const char* limit : {"0", "101", "x"})
    {
        ExpectGatewayError(Server().Get(std::string("/v2/notification?limit=") + limit, auth), 400, 3,
                           "Invalid limit - limit must be between 1 and 100.");
    }
    HttpResult all = Server().Get("/v2/notification?limit=100", auth);
    ASSERT_EQ(all.Json["notifications"].size(), 3u);
    const Json& first = all.Json["notifications"][0];
    EXPECT_EQ(first["subject"], "Item received");
    EXPECT_EQ(first["code"], 205);
    // The content was sent without a space after the colon and comes back with one, so it should
    // be compared as JSON and not as the text that was sent.
    EXPECT_EQ(first["content"], R"({"itemid": "5"})");
    EXPECT_EQ(first["persistent"], true);
    // System notifications carry no sender.
    EXPECT_FALSE(first.contains("sender_id"));

    // The cursor continues after the page it came with.
    HttpResult page = Server().Get("/v2/notification?limit=2", auth);
    // A page of two out of three leaves one. It must be the entry at index 2 of the full list, so
    // the cursor neither repeats nor skips an entry and the order is the same in both requests.
    HttpResult rest =
        Server().Get("/v2/notification?limit=100&cacheable_cursor=" + page.Json["cacheable_cursor"].get<std::string>(),
                     auth);
    ASSERT_EQ(rest.Json["notifications"].size(), 1u);
    EXPECT_EQ(rest.Json["notifications"][0]["id"], all.Json["notifications"][2]["id"]);

    // Deleting touches only the caller's notifications; unknown ids still answer 200.
    const std::string firstId = first["id"];
    HttpResult otherList = Server().Get("/v2/notification?limit=100", ServerProcess::Bearer(otherToken));
    const std::string otherId = otherList.Json["notifications"][0]["id"];
    // The ids parameter is repeated, mixing an own id, another account's id and a text that is no
    // id. The answer is 200 either way, so the result can be seen only by listing again.
    HttpResult removed = Server().Delete("/v2/notification?ids=" + firstId + "&ids=" + otherId + "&ids=nonsense", auth);
    EXPECT_EQ(removed.Status, 200);
    // Three minus the one own entry leaves two, and the other account still has its single
    // notification.
    EXPECT_EQ(Server().Get("/v2/notification?limit=100", auth).Json["notifications"].size(), 2u);
    EXPECT_EQ(Server().Get("/v2/notification?limit=100", ServerProcess::Bearer(otherToken)).Json["notifications"].size(),
              1u);
}

TEST_F(ApiRoutesTest, TestModeFaults)
{
    const std::string token = Register("fault.target@example.com", "faulted");
    // Makes sure the fault was accepted before the call that should meet it. A failed assertion
    // leaves this lambda but not the test.
    auto arm = [&](const Json& fault) { ASSERT_EQ(Server().TestControl("fault", fault).Status, 200); };

    arm({{"target", "ping"}, {"kind", "error"}, {"code", 14}, {"message", "try later"}, {"times", 1}});
    HttpResult error = Server().Rpc(token, "ping", "x");
    // The fault gave code 14 and no status, and the server answered with 503. The fault armed next
    // sets the status itself.
    EXPECT_EQ(error.Status, 503);
    EXPECT_EQ(error.Json.value("message", ""), "try later");
    // "times" 1: the next call is served normally.
    EXPECT_EQ(Server().Rpc(token, "ping", "x").Status, 200);

    arm({{"target", "ping"}, {"kind", "error"}, {"status", 502}, {"html", true}, {"times", 1}});
    HttpResult html = Server().Rpc(token, "ping", "x");
    EXPECT_EQ(html.Status, 502);
    // The page is HTML, so parsing fails and Json holds nlohmann's discarded value in place of an
    // exception.
    EXPECT_TRUE(html.Json.is_discarded());

    arm({{"target", "ping"}, {"kind", "drop"}, {"times", 1}});
    HttpResult dropped = Server().Rpc(token, "ping", "x");
    // No HTTP answer arrived at all, so the status stays 0 and the reason is in Error.
    EXPECT_EQ(dropped.Status, 0);
    EXPECT_FALSE(dropped.Error.empty());

    arm({{"target", "ping"}, {"kind", "malformed"}, {"times", 1}});
    HttpResult malformed = Server().Rpc(token, "ping", "x");
    // The status is still 200 here, and for the truncated reply too. A client that looked at the
    // status alone would take the broken body for a good one.
    EXPECT_EQ(malformed.Status, 200);
    EXPECT_TRUE(malformed.Json.is_discarded());

    arm({{"target", "ping"}, {"kind", "truncated"}, {"times", 1}});
    // The payload is longer than in the other calls so that there is something to cut off.
    HttpResult truncated = Server().Rpc(token, "ping", "a longer payload to cut");
    EXPECT_EQ(truncated.Status, 200);
    EXPECT_TRUE(truncated.Json.is_discarded()) << truncated.Body;

    arm({{"target", "ping"}, {"kind", "count"}, {"delta", 1}, {"times", 1}});
    HttpResult more = Server().Rpc(token, "ping", R"([{"id":"a"},{"id":"b"}])");
    // ping echoes its payload, so the list in the reply comes from the request: two entries with a
    // delta of 1 make three, and with -1 one is left. The payload is JSON within a string and is
    // therefore parsed on its own.
    EXPECT_EQ(Json::parse(more.Json.value("payload", "[]")).size(), 3u);
    arm({{"target", "ping"}, {"kind", "count"}, {"delta", -1}, {"times", 1}});
    HttpResult fewer = Server().Rpc(token, "ping", R"([{"id":"a"},{"id":"b"}])");
    EXPECT_EQ(Json::parse(fewer.Json.value("payload", "[]")).size(), 1u);

    // A stall holds the request, then serves it.
    arm({{"target", "account"}, {"kind", "stall"}, {"stall_ms", 50}, {"times", 1}});
    // The target here is the account route, not an RPC. The test checks that the request is still
    // answered well and does not measure the 50 ms.
    EXPECT_EQ(Server().Get("/v2/account", ServerProcess::Bearer(token)).Status, 200);

    // Calls the control directly, because `arm` would demand a 200. An unknown kind is refused
    // when the fault is set, not when a request meets it.
    EXPECT_EQ(Server().TestControl("fault", {{"target", "ping"}, {"kind", "sideways"}}).Status, 400);
}

TEST_F(ApiRoutesTest, RequestLogKeepsNoCredentials)
{
    // Clears what earlier tests of the shared server logged, so the searches below cover the
    // requests made here.
    Server().Delete("/test/requests");
    const std::string token = Register("logged.skier@example.com", "logged1");
    Server().Rpc(token, "ping", R"({"trackid": "t1"})");
    // The reply does not matter and is not checked. The call is made so that a payload with
    // password hashes passes through the log.
    Server().Rpc(token, "change_password", R"({"oldHash": "h1","newHash": "h2"})");
    HttpResult log = Server().Get("/test/requests");
    ASSERT_EQ(log.Status, 200);
    const std::string text = log.Body;
    // Searches the whole log as text, so a credential would be found in whichever field it landed.
    // The short marker "h1" means that the other requests in this test must not contain those two
    // characters by chance.
    EXPECT_EQ(text.find(token), std::string::npos);
    EXPECT_EQ(text.find("s3cretpass"), std::string::npos);
    EXPECT_EQ(text.find("Bearer"), std::string::npos);
    EXPECT_EQ(text.find("h1"), std::string::npos);
    // Without this flag a log that had no ping entry would pass, since the loop would have nothing
    // to compare.
    bool sawPing = false;
    for (const Json& entry : log.Json["requests"])
    {
        if (entry.value("rpc", "") == "ping")
        {
            sawPing = true;
            // An ordinary payload is kept in full, so leaving out credentials does not mean
            // dropping payloads altogether.
            EXPECT_EQ(entry["payload"], R"({"trackid": "t1"})");
        }
    }
    EXPECT_TRUE(sawPing);
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F in one suite. It
// also needs its own process, as the shared server runs in test mode.
TEST(ApiRoutesTestMode, TestControlsNeedTestMode)
{
    ServerProcess::Options options;
    options.TestMode = false;
    ServerProcess server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    // The answer is 404 and not a refusal of rights, so outside test mode these paths look like
    // any unknown path.
    EXPECT_EQ(server.TestControl("sessions/invalidate", Json::object()).Status, 404);
    EXPECT_EQ(server.Get("/test/requests").Status, 404);
}

} // namespace
} // namespace korveld::test
