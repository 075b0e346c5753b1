/*
 * Checks that a session can be rebuilt from its stored token alone and that unreadable tokens are
 * refused. Restore takes the user id, name, expiry and variables from the claims inside the token.
 * Expiry is a separate question, put to the session with the current time in seconds, so an
 * expired token can still be restored.
 */
#include "game/backend/NakamaSession.h"

#include "tests/support/backend/TestTokens.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using testing::MakeTestToken;

TEST(NakamaSessionTest, RestoresTheClaimsOfATokenWithoutAskingTheServer)
{
    // A token as the server issues it (signed with the default encryption key).
    const std::string token =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
        "eyJ0aWQiOiIyZjZkNWUxYy03YTBiLTRjMTEtOWQyZS01YjBjOGYzYTllNDEiLCJ1aWQiOiI4Zj"
        "RiMmMxZS0zZDVhLTRiNmMtOWU3Zi0wYTFiMmMzZDRlNWYiLCJ1c24iOiJza2llcjQyIiwiZXhwIjoxNzY3MjI1NjAwLCJpYXQiOjE3NjcyMTg0"
        "MDB9.xIccaB69zXadQeB-jD0lt0lV_biYg5lE6taRKzO41r0";
    auto session = NakamaSession::Restore(token);
    ASSERT_TRUE(session) << session.Error();
    EXPECT_EQ(session.Value().UserId(), "8f4b2c1e-3d5a-4b6c-9e7f-0a1b2c3d4e5f");
    EXPECT_EQ(session.Value().Username(), "skier42");
    EXPECT_EQ(session.Value().ExpireTime(), 1767225600);
    EXPECT_EQ(session.Value().AuthToken(), token);
    // Expired from the expiry second on.
    EXPECT_FALSE(session.Value().IsExpired(1767225599));
    EXPECT_TRUE(session.Value().IsExpired(1767225600));

    auto withVars = NakamaSession::Restore(MakeTestToken(R"({"uid":"u","exp":5,"vrs":{"k":"v","n":1}})"));
    ASSERT_TRUE(withVars);
    EXPECT_EQ(withVars.Value().Vars().at("k"), "v");
    // A variable whose value is not a text is dropped without refusing the token, and a missing
    // name becomes an empty one.
    EXPECT_EQ(withVars.Value().Vars().count("n"), 0u);
    EXPECT_EQ(withVars.Value().Username(), "");
}

TEST(NakamaSessionTest, RefusesTokensItCannotRead)
{
    const std::string good = MakeTestToken(R"({"uid":"u","exp":5})");
    // A token needs exactly three parts, a middle part that decodes to a JSON object, a non-empty
    // text as uid and a number as exp. The last case is refused as well, at 20013 characters.
    const std::string cases[] = {
        "",
        "abc",
        "a.b",
        good + ".more",
        "eyJhbGciOiJIUzI1NiJ9.***.sig",
        "eyJhbGciOiJIUzI1NiJ9." + testing::Base64Url("not json") + ".sig",
        "eyJhbGciOiJIUzI1NiJ9." + testing::Base64Url("[1,2]") + ".sig",
        MakeTestToken(R"({"exp":5})"),
        MakeTestToken(R"({"uid":"","exp":5})"),
        MakeTestToken(R"({"uid":"u"})"),
        MakeTestToken(R"({"uid":"u","exp":"5"})"),
        MakeTestToken(R"({"uid":7,"exp":5})"),
        std::string(20000, 'a') + "." + std::string(10, 'b') + ".c",
    };
    for (const std::string& token : cases)
    {
        auto session = NakamaSession::Restore(token);
        EXPECT_FALSE(session) << token.substr(0, 80);
        // A refusal never repeats the token.
        if (!token.empty())
        {
            // An empty text is found at position 0 of every string, so the empty token would fail
            // this check and is left out.
            EXPECT_EQ(session.Error().find(token), std::string::npos);
        }
    }
}

} // namespace
} // namespace korveld
