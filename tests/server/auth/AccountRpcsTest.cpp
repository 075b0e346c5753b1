// The account RPCs served before the modules: the password change (fresh session, well-formed hashes of enough
// cost, never for the guest) and the confirmation mail with its one-time link.

#include "server/auth/AccountRpcs.h"

#include "server/auth/AccountMail.h"
#include "server/auth/PasswordHash.h"
#include "server/store/Database.h"
#include "server/store/UserStore.h"
#include "tests/support/server/TempDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <crypt.h>

namespace korveld::server
{
namespace
{

// Passed to the calls below in place of a real clock, so token expiry and session age are measured
// against a fixed second.
constexpr std::int64_t NOW = 1767218400;

// A "$2a$" hash as the game makes it.
std::string GameHash(const std::string& password, int cost)
{
    // The null salt source with length 0 makes libxcrypt draw its own random bytes, so two calls
    // for one password and cost give different texts. A test can verify a password against such a
    // hash but can't compare two hashes for equality.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof(setting));
    // crypt_r needs its work area zeroed before the first use. The pointer it returns points into
    // `data`, so the result must become a std::string before this function ends.
    crypt_data data{};
    return crypt_r(password.c_str(), setting, &data);
}

class AccountRpcsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stored hash uses cost 4 to keep the setup fast. The costs tested below belong to the
        // hashes in the request, not to this one. An insert that fails stops the test before its
        // body runs.
        mUser.Id = "11111111-2222-4333-8444-555555555555";
        mUser.Username = "changer";
        mUser.Email = "changer@example.com";
        mUser.PasswordHash = PasswordHash::Hash("oldpassword", 4).value_or("");
        ASSERT_EQ(UserStore(mDb.Db()).Insert(mUser), StepResult::Done);
    }

    // Gives "" when the result holds the success text, so comparing with a non-empty message also
    // proves that the call was refused.
    static std::string MessageOf(const std::variant<std::string, ApiError>& result)
    {
        auto* error = std::get_if<ApiError>(&result);
        return error ? error->Message : "";
    }

    test::TempDatabase mDb;
    UserRecord mUser;
};

TEST_F(AccountRpcsTest, PasswordChange)
{
    // A payload that is accepted as it stands, as the successful change below shows. Rows that use
    // it are therefore refused for their user or session age, not for their hashes.
    const std::string change =
        nlohmann::json{{"oldHash", GameHash("oldpassword", 10)}, {"newHash", GameHash("newpassword", 11)}}.dump();
    UserRecord guest = mUser;
    guest.Username = "Guest";
    UserRecord unknown = mUser;
    unknown.Id = "99999999-2222-4333-8444-555555555555";
    struct Case
    {
        const UserRecord* User;
        std::int64_t IssuedAt;
        std::string Payload;
        std::string Message;
    };
    // The rows cover the payload's shape, the guest, the session's age, the hashes and an id that
    // was never inserted. For cost, 9 is refused here, while the 10 and 11 in `change` pass
    // further down.
    const Case refusals[] = {
        {&mUser, NOW, "[1]", "payload must be a JSON object"},
        {&mUser, NOW, "not json", "payload must be a JSON object"},
        {&guest, NOW, change, "the guest account's password cannot be changed"},
        {&mUser, NOW - AccountRpcs::MAX_SESSION_AGE_SEC - 1, change,
         "please log in again before changing the password"},
        {&mUser, NOW, "{}", "password hash not accepted"},
        {&mUser, NOW, nlohmann::json{{"oldHash", GameHash("oldpassword", 10)}, {"newHash", "newpassword"}}.dump(),
         "password hash not accepted"},
        {&mUser, NOW, nlohmann::json{{"oldHash", GameHash("oldpassword", 10)}, {"newHash", GameHash("x", 9)}}.dump(),
         "password hash not accepted"},
        {&mUser, NOW, nlohmann::json{{"oldHash", 5}, {"newHash", GameHash("newpassword", 11)}}.dump(),
         "password hash not accepted"},
        {&unknown, NOW, change, "Account not found."},
    };
    for (const Case& c : refusals)
    {
        EXPECT_EQ(MessageOf(AccountRpcs::ChangePassword(mDb.Db(), *c.User, c.IssuedAt, c.Payload, NOW)), c.Message)
            << c.Payload;
    }
    // Checked after the whole table, so one refusal that still wrote a hash would show here.
    EXPECT_TRUE(PasswordHash::Verify("oldpassword", UserStore(mDb.Db()).FindById(mUser.Id)->PasswordHash))
        << "a refused change keeps the password";

    // The boundary itself: a session exactly MAX_SESSION_AGE_SEC old may still change the
    // password, while the table above uses one second more and is refused.
    auto changed = AccountRpcs::ChangePassword(mDb.Db(), mUser, NOW - AccountRpcs::MAX_SESSION_AGE_SEC, change, NOW);
    ASSERT_TRUE(std::holds_alternative<std::string>(changed)) << MessageOf(changed);
    EXPECT_EQ(std::get<std::string>(changed), R"({"result":"1"})");
    // Read back from the store because the reply carries no hash. Both passwords are then tried,
    // which shows that the old one was replaced.
    const std::string stored = UserStore(mDb.Db()).FindById(mUser.Id)->PasswordHash;
    EXPECT_TRUE(PasswordHash::Verify("newpassword", stored));
    EXPECT_FALSE(PasswordHash::Verify("oldpassword", stored));
}

TEST_F(AccountRpcsTest, ConfirmationMailCarriesAOneTimeLink)
{
    auto requested = AccountRpcs::RequestVerification(mDb.Db(), mUser, "http://127.0.0.1:7350", NOW);
    ASSERT_TRUE(std::holds_alternative<std::string>(requested)) << MessageOf(requested);
    Statement mail = mDb.Db().Prepare("SELECT address, link, body FROM mail_outbox");
    ASSERT_EQ(mail.Step(), StepResult::Row);
    EXPECT_EQ(mail.Text(0), "changer@example.com");
    const std::string link = mail.Text(1);
    const std::string prefix = "http://127.0.0.1:7350/account/verify?token=";
    // rfind with position 0 can match just at the start, so it returns 0 if the link begins with
    // the prefix and npos otherwise.
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    EXPECT_NE(mail.Text(2).find(link), std::string::npos);
    // Ends the query before the token is redeemed through the same database. The columns the test
    // needs have been read by now.
    mail.Reset();
    // What follows the prefix is the bare token. Redeeming it must name the account that asked for
    // the mail.
    EXPECT_EQ(AccountMail(mDb.Db(), NOW).RedeemToken(link.substr(prefix.size()), AccountMail::VERIFY), mUser.Id);

    UserRecord confirmed = mUser;
    // This copy differs from mUser in VerifyTime alone, so a non-zero time is what turns the
    // request into the "already confirmed" answer. That answer is a success text, not an ApiError.
    confirmed.VerifyTime = NOW;
    EXPECT_EQ(std::get<std::string>(AccountRpcs::RequestVerification(mDb.Db(), confirmed, "http://x", NOW)),
              R"({"result":"already confirmed"})");
    UserRecord guest = mUser;
    guest.Username = "Guest";
    UserRecord noAddress = mUser;
    noAddress.Email.clear();
    // The guest copy still has an e-mail address and is refused for its name; the other copy has a
    // normal name and no address. Both get the same text.
    for (const UserRecord* user : {&guest, &noAddress})
    {
        EXPECT_EQ(MessageOf(AccountRpcs::RequestVerification(mDb.Db(), *user, "http://x", NOW)),
                  "the account has no address to confirm");
    }
}

} // namespace
} // namespace korveld::server
