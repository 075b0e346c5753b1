// HS256 session tokens: the reference server's example verifies, generations invalidate, malformed tokens are
// refused.

#include "server/auth/SessionTokens.h"

#include <gtest/gtest.h>

namespace korveld::server
{
namespace
{

// The reference's example token, signed with "defaultencryptionkey" (no session variables).
constexpr const char* REFERENCE_TOKEN =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJ0aWQiOiIyZjZkNWUxYy03YTBiLTRjMTEtOWQyZS01YjBjOGYzYTllNDEiLCJ1aWQiOiI4Zj"
    "RiMmMxZS0zZDVhLTRiNmMtOWU3Zi0wYTFiMmMzZDRlNWYiLCJ1c24iOiJza2llcjQyIiwiZXhwIjoxNzY3MjI1NjAwLCJpYXQiOjE3NjcyMTg0"
    "MDB9.xIccaB69zXadQeB-jD0lt0lV_biYg5lE6taRKzO41r0";

TEST(SessionTokensTest, TheReferenceTokenDecodesAndVerifies)
{
    std::optional<TokenClaims> claims = SessionTokens::Decode(REFERENCE_TOKEN);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->UserId, "8f4b2c1e-3d5a-4b6c-9e7f-0a1b2c3d4e5f");
    EXPECT_EQ(claims->Username, "skier42");
    EXPECT_EQ(claims->TokenId, "2f6d5e1c-7a0b-4c11-9d2e-5b0c8f3a9e41");
    EXPECT_EQ(claims->Expires, 1767225600);
    EXPECT_EQ(claims->IssuedAt, 1767218400);
    const SessionTokens tokens("defaultencryptionkey", "refresh");
    EXPECT_TRUE(tokens.VerifySignature(REFERENCE_TOKEN, 0, 0, false));
    EXPECT_FALSE(SessionTokens("otherkey", "refresh").VerifySignature(REFERENCE_TOKEN, 0, 0, false));
}

TEST(SessionTokensTest, IssuedTokensCarryTheClaimsAndTheirGeneration)
{
    const SessionTokens tokens("sessionkey", "refreshkey");
    TokenClaims claims;
    claims.TokenId = "t1";
    claims.UserId = "u1";
    claims.Username = "name";
    claims.Vars = {{"k", "v"}};
    claims.Expires = 2000;
    claims.IssuedAt = 1000;
    const std::string token = tokens.Issue(claims, 3, 5, false);
    std::optional<TokenClaims> decoded = SessionTokens::Decode(token);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Vars, claims.Vars);
    EXPECT_TRUE(tokens.VerifySignature(token, 3, 5, false));
    // A bumped generation (server-wide or of the account), or the refresh key, does not verify it.
    EXPECT_FALSE(tokens.VerifySignature(token, 4, 5, false));
    EXPECT_FALSE(tokens.VerifySignature(token, 3, 6, false));
    EXPECT_FALSE(tokens.VerifySignature(token, 3, 5, true));
}

TEST(SessionTokensTest, MalformedTokensAreRefused)
{
    const char* malformed[] = {
        "",
        "abc",
        "a.b",
        "a.b.c.d",
        // alg "none"
        "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0.eyJ1aWQiOiJ1IiwiZXhwIjo5fQ.",
        // no exp
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJ1aWQiOiJ1In0.sig",
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.!!!.sig",
        // alg not a text: {"alg":5}
        "eyJhbGciOjV9.eyJ1aWQiOiJ1IiwiZXhwIjo5fQ.sig",
    };
    for (const char* token : malformed)
    {
        EXPECT_FALSE(SessionTokens::Decode(token)) << token;
    }
}

} // namespace
} // namespace korveld::server
