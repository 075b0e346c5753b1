/*
 * Checks how answers of a Nakama server are turned into payloads, errors and sessions, and which
 * connection settings a client accepts. The decoders are called directly on literal bodies, so no
 * request is sent. Each gives either a value or an error whose kind tells a server's refusal, a
 * server that can't be reached and an unreadable reply apart.
 */
#include "game/backend/NakamaClient.h"

#include "engine/net/HttpClient.h"
#include "tests/support/backend/TestTokens.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(NakamaClientTest, ReadsThePayloadOfRpcReplies)
{
    struct Case
    {
        const char* body;
        const char* payload;
    };
    // The payload is itself a text inside the reply, so one level of escaping is removed and JSON
    // within it comes back as plain JSON text. A missing, null or empty payload is a success with
    // an empty text, and other members are ignored.
    const Case good[] = {
        {R"({"payload":"{\"tracks\":[\"a\",\"b\"]}"})", R"({"tracks":["a","b"]})"},
        // Go escapes <, > and & as \u sequences; the text comes back as sent.
        {R"( { "payload" : "\u003cb\u003e \u0026 \\ \"" } )", R"(<b> & \ ")"},
        {R"({"payload":""})", ""},
        {R"({})", ""},
        {R"({"id":"x","payload":"p","extra":{"a":[1,2]}})", "p"},
        {R"({"payload":null})", ""},
    };
    for (const Case& c : good)
    {
        auto payload = NakamaClient::DecodeRpcReply(c.body);
        ASSERT_TRUE(payload) << c.body << ": " << payload.Error().Message;
        EXPECT_EQ(payload.Value(), c.payload) << c.body;
    }
    // The whole body must be one JSON object. Text after it, a trailing comma, an array at the top
    // or a payload that is not a text makes the reply unreadable, even if a payload could be
    // picked out of it.
    const char* bad[] = {
        "",
        "<html><body>Bad Gateway</body></html>",
        R"({"payload":"{\"tracks\":[)",
        R"({"payload":{"a":1}})",
        R"({"payload":"a"} trailing)",
        R"(["payload","a"])",
        R"({"payload":"a",})",
    };
    for (const char* body : bad)
    {
        auto payload = NakamaClient::DecodeRpcReply(body);
        ASSERT_FALSE(payload) << body;
        EXPECT_EQ(payload.Error().Kind, ENakamaErrorKind::Other) << body;
        // rfind with position 0 can match at the very start alone, so this tests for a prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(payload.Error().Message.rfind("could not read the server's reply", 0), 0u) << body;
    }
}

TEST(NakamaClientTest, TellsServerErrorsFromTransportFailures)
{
    struct Case
    {
        long status;
        const char* body;
        ENakamaErrorKind kind;
        const char* message;
        int code;
    };
    // The body decides before the status does: 500 with a JSON error stays a server error, while
    // 502 with a page or 503 with nothing counts as transport. A 404 page is still a server error,
    // as the status is below 500. Without a message in the body the text is built from the status,
    // and without a code the code is 0.
    const Case cases[] = {
        {401, R"({"code":16,"message":"Invalid credentials."})", ENakamaErrorKind::ServerError, "Invalid credentials.",
         16},
        {401, R"({"error":"Auth token invalid","message":"Auth token invalid","code":16})",
         ENakamaErrorKind::ServerError, "Auth token invalid", 16},
        {400, R"({"code":3,"error":{"Message":"bad input","Code":3},"message":"bad input"})",
         ENakamaErrorKind::ServerError, "bad input", 3},
        // The server's own 5xx answers stay server errors with their text.
        {500, R"({"code":13,"message":"Error finding or creating user account."})", ENakamaErrorKind::ServerError,
         "Error finding or creating user account.", 13},
        {404, R"({"code":5})", ENakamaErrorKind::ServerError, "the server answered HTTP 404", 5},
        // A proxy's page in front of a dead node: the node is not serving.
        {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", ENakamaErrorKind::Transport,
         "the server is unavailable (HTTP 502)", 0},
        {503, "", ENakamaErrorKind::Transport, "the server is unavailable (HTTP 503)", 0},
        {404, "<html>Not Found</html>", ENakamaErrorKind::ServerError, "the server answered HTTP 404", 0},
    };
    for (const Case& c : cases)
    {
        const NakamaError error = NakamaClient::DecodeErrorAnswer(c.status, c.body);
        EXPECT_EQ(error.Kind, c.kind) << c.body;
        EXPECT_EQ(error.Message, c.message) << c.body;
        EXPECT_EQ(error.Code, c.code) << c.body;
        EXPECT_EQ(error.HttpStatus, c.status) << c.body;
    }
}

TEST(NakamaClientTest, ReadsTheSessionOfAnAuthenticationReply)
{
    const std::string token = testing::MakeTestToken(R"({"uid":"u1","usn":"anna","exp":100})");
    auto created = NakamaClient::DecodeSession(R"({"created":true,"token":")" + token + R"(","refresh_token":"r"})");
    ASSERT_TRUE(created);
    EXPECT_TRUE(created.Value().Created());
    EXPECT_EQ(created.Value().Username(), "anna");
    // With no created member the account counts as an existing one.
    auto existing = NakamaClient::DecodeSession(R"({"token":")" + token + R"("})");
    ASSERT_TRUE(existing);
    EXPECT_FALSE(existing.Value().Created());

    // In turn: no token, a token that can't be read, an array instead of an object, and JSON that
    // is cut off.
    for (const char* body : {R"({"created":true})", R"({"token":"garbage"})", "[]", "{"})
    {
        auto session = NakamaClient::DecodeSession(body);
        ASSERT_FALSE(session) << body;
        EXPECT_EQ(session.Error().Kind, ENakamaErrorKind::Other) << body;
    }
}

TEST(NakamaClientTest, RefusesConnectionObjectsItCannotUse)
{
    auto transport = [] { return NakamaTransport{std::make_shared<engine::HttpClient>(), [] { return 0.0; }, 15.0}; };
    struct Case
    {
        const char* host;
        std::uint32_t port;
        bool ok;
    };
    // The port is wider than 16 bits so that 65536 arrives as it is and can be refused, instead of
    // wrapping to 0. Hosts with a space, a slash or an at sign are refused, since they would
    // change the meaning of the URL built from them.
    const Case cases[] = {
        {"127.0.0.1", 7350, true}, {"game.example.org", 443, true}, {"::1", 7350, true},     {"", 7350, false},
        {"a b", 7350, false},      {"evil/path", 7350, false},      {"u@host", 7350, false}, {"host", 0, false},
        {"host", 65536, false},
    };
    for (const Case& c : cases)
    {
        auto client = NakamaClient::Create("key", c.host, c.port, false, transport());
        EXPECT_EQ(static_cast<bool>(client), c.ok) << c.host << ":" << c.port;
    }
    auto ipv6 = NakamaClient::Create("key", "::1", 7350, true, transport());
    ASSERT_TRUE(ipv6);
    // An IPv6 address needs brackets in a URL, otherwise its colons could not be told from the one
    // before the port.
    EXPECT_EQ(ipv6.Value()->BaseUrl(), "https://[::1]:7350");
    // Host and port are fine here, so it is the empty transport that makes Create fail.
    EXPECT_FALSE(NakamaClient::Create("key", "host", 1, false, NakamaTransport{}));
}

} // namespace
} // namespace korveld
