// One-time links of account mails: a token works once, for its kind only, until it expires; a new token replaces
// the earlier one of its kind; only the token's hash is stored.

#include "server/auth/AccountMail.h"

#include "server/store/Database.h"
#include "tests/support/server/TempDatabase.h"

#include <gtest/gtest.h>

namespace korveld::server
{
namespace
{

constexpr std::int64_t NOW = 1767218400;

TEST(AccountMailTest, TokensWorkOnceForTheirKindUntilTheyExpire)
{
    test::TempDatabase db;
    AccountMail issuer(db.Db(), NOW);
    const std::optional<std::string> verify = issuer.IssueToken("u1", AccountMail::VERIFY, 3600);
    ASSERT_TRUE(verify);
    EXPECT_GE(verify->size(), 32u);

    // The wrong kind, an unknown, an empty or an over-long token: nothing, and the good token stays usable.
    EXPECT_FALSE(issuer.RedeemToken(*verify, AccountMail::RESET));
    EXPECT_FALSE(issuer.RedeemToken(*verify + "0", AccountMail::VERIFY));
    EXPECT_FALSE(issuer.RedeemToken("", AccountMail::VERIFY));
    EXPECT_FALSE(issuer.RedeemToken(std::string(129, 'a'), AccountMail::VERIFY));
    EXPECT_EQ(AccountMail(db.Db(), NOW + 3599).RedeemToken(*verify, AccountMail::VERIFY), "u1");
    EXPECT_FALSE(issuer.RedeemToken(*verify, AccountMail::VERIFY)) << "a token works once";

    // An expired token is refused and used up all the same.
    const std::optional<std::string> late = issuer.IssueToken("u1", AccountMail::VERIFY, 3600);
    ASSERT_TRUE(late);
    EXPECT_FALSE(AccountMail(db.Db(), NOW + 3600).RedeemToken(*late, AccountMail::VERIFY));
    EXPECT_FALSE(issuer.RedeemToken(*late, AccountMail::VERIFY));
}

TEST(AccountMailTest, ANewTokenReplacesTheEarlierOneOfItsKind)
{
    test::TempDatabase db;
    AccountMail mail(db.Db(), NOW);
    const std::optional<std::string> first = mail.IssueToken("u1", AccountMail::RESET, 600);
    const std::optional<std::string> verify = mail.IssueToken("u1", AccountMail::VERIFY, 600);
    const std::optional<std::string> other = mail.IssueToken("u2", AccountMail::RESET, 600);
    const std::optional<std::string> second = mail.IssueToken("u1", AccountMail::RESET, 600);
    ASSERT_TRUE(first && verify && other && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(mail.RedeemToken(*first, AccountMail::RESET));
    EXPECT_EQ(mail.RedeemToken(*second, AccountMail::RESET), "u1");
    EXPECT_EQ(mail.RedeemToken(*verify, AccountMail::VERIFY), "u1");
    EXPECT_EQ(mail.RedeemToken(*other, AccountMail::RESET), "u2");

    // Only hashes are kept: no stored value holds a token.
    const std::optional<std::string> kept = mail.IssueToken("u3", AccountMail::RESET, 600);
    ASSERT_TRUE(kept);
    Statement stored = db.Db().Prepare("SELECT token_hash FROM account_token");
    ASSERT_EQ(stored.Step(), StepResult::Row);
    EXPECT_NE(stored.Text(0), *kept);
    EXPECT_EQ(stored.Text(0).find(*kept), std::string::npos);
}

TEST(AccountMailTest, MailsAreRecordedNotSent)
{
    test::TempDatabase db;
    ASSERT_TRUE(AccountMail(db.Db(), NOW).Record("u1", "someone@example.com", AccountMail::VERIFY, "Subject",
                                                 "Body with 'quotes'; DROP TABLE mail_outbox; --", "http://link"));
    Statement query = db.Db().Prepare("SELECT address, kind, body, create_time FROM mail_outbox");
    ASSERT_EQ(query.Step(), StepResult::Row);
    EXPECT_EQ(query.Text(0), "someone@example.com");
    EXPECT_EQ(query.Text(1), "verify");
    EXPECT_EQ(query.Text(2), "Body with 'quotes'; DROP TABLE mail_outbox; --");
    EXPECT_EQ(query.Int(3), NOW);
}

} // namespace
} // namespace korveld::server
