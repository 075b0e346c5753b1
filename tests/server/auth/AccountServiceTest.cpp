// E-mail accounts and sessions on a real database: the validation boundaries, generated user names, refresh and
// token checks against bans, generations and expiry, and the account as answered.

#include "server/auth/AccountService.h"

#include "server/store/Database.h"
#include "server/store/UserStore.h"
#include "server/store/WallClock.h"
#include "tests/support/server/TempDatabase.h"

#include <gtest/gtest.h>

namespace korveld::server
{
namespace
{

// Keeps the database, settings, keys and clock for one test and builds a new service from them on
// each Service() call. A changed setting or a moved clock therefore takes effect with the next
// call.
class AccountServiceTest : public ::testing::Test
{
protected:
    // Cost 4 is the lowest that bcrypt takes, which keeps the many registrations and logins quick.
    AccountServiceTest() { mSettings.BcryptCost = 4; }

    // Passing another number acts as a server whose generation has moved on, without touching the
    // database or the tokens already issued.
    AccountService Service(std::int64_t serverGeneration = 0)
    {
        return AccountService(mDb.Db(), mSettings, mTokens, mClock, serverGeneration);
    }

    // Creates the account with the fixed password "s3cretpass", which later logins in these tests
    // repeat. ASSERT macros can't be used in a function that returns a value, so a refusal is
    // recorded with ADD_FAILURE and an empty grant is returned.
    SessionGrant Register(std::string_view email, std::string_view username = "")
    {
        auto result = Service().AuthenticateEmail(email, "s3cretpass", true, username, nlohmann::json::object());
        if (auto* error = std::get_if<ApiError>(&result))
        {
            ADD_FAILURE() << error->Message;
            return {};
        }
        return std::get<SessionGrant>(result);
    }

    /// Moves the clock to the middle of second `unixSeconds`, so the checks that follow see that second.
    void SetNow(std::int64_t unixSeconds) { mClock.Advance(unixSeconds * 1000 + 500 - mClock.NowMs()); }

    // Takes the result of Authorize as well as of Refresh, which hold different success types. A
    // success gives "", so it can't pass for an expected refusal.
    static std::string MessageOf(const auto& result)
    {
        auto* error = std::get_if<ApiError>(&result);
        return error ? error->Message : "";
    }

    test::TempDatabase mDb;
    AuthSettings mSettings;
    // The two keys must differ: the tests rely on a token of one kind not verifying as the other.
    SessionTokens mTokens{"session-signing-key", "refresh-signing-key"};
    WallClock mClock;
};

TEST_F(AccountServiceTest, ValidationBoundaries)
{
    // 243 letters and the 12 bytes of "@example.com" make 255, the longest address accepted. The
    // second row adds one letter and is refused at 256.
    const std::string local(243, 'a');
    struct Case
    {
        std::string Value;
        std::string Message;
    };
    // An empty message means the value is accepted. "name@.com" has just 9 bytes, yet it gets the
    // format text, so the format is judged before the length.
    const Case emails[] = {
        {local + "@example.com", ""},
        {local + "b@example.com", "Invalid email address, must be 10-255 bytes."},
        {"ctrl\x7f@example.com", "Invalid email address, no spaces or control characters allowed."},
        {"@example.com", "Invalid email address format."},
        {"name@example", "Invalid email address format."},
        {"name@example.", "Invalid email address format."},
        {"name@.com", "Invalid email address format."},
        {"x@ab.cdefgh", ""},
    };
    for (const Case& c : emails)
    {
        EXPECT_EQ(AccountService::CheckEmail(c.Value), c.Message) << c.Value;
    }
    // The string with the zero byte is built with its length, 9, because a plain literal would end
    // at that byte. It is refused with the text for over-long passwords, although it is short.
    const Case passwords[] = {
        {"12345678", ""},
        {std::string(128, 'p'), ""},
        {std::string(129, 'p'), "Password must be at most 128 characters long."},
        {std::string("pass\0word", 9), "Password must be at most 128 characters long."},
        {"", "Password is required."},
    };
    for (const Case& c : passwords)
    {
        EXPECT_EQ(AccountService::CheckPassword(c.Value), c.Message) << c.Value.size();
    }
    // The limit counts bytes, not letters. The byte 0xff can't occur in UTF-8 and gets the same
    // text as a name of wrong length, while the two-byte letter in the last row is valid.
    const Case names[] = {
        {"two words", ""},
        {std::string(128, 'n'), ""},
        {std::string(129, 'n'), "Username invalid, must be 1-128 bytes."},
        {"bad\xff utf8", "Username invalid, must be 1-128 bytes."},
        {"line\nbreak", "Username invalid, no control characters allowed."},
        {"Sk\xc3\xb6ld", ""},
    };
    for (const Case& c : names)
    {
        EXPECT_EQ(AccountService::CheckUsername(c.Value), c.Message) << c.Value;
    }
}

TEST_F(AccountServiceTest, RegistrationWithoutANameGetsTenLetters)
{
    const SessionGrant grant = Register("no.name@example.com");
    EXPECT_TRUE(grant.Created);
    std::optional<UserRecord> user = UserStore(mDb.Db()).FindByEmail("no.name@example.com");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Username.size(), 10u);
    // npos means that no character outside the two alphabets was found, so the generated name
    // holds letters alone.
    EXPECT_EQ(user->Username.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
    // The stored password is a hash, never the password itself.
    EXPECT_EQ(user->PasswordHash.find("s3cretpass"), std::string::npos);
    // The 04 is the cost set in the fixture's constructor, which shows that the setting reaches
    // the hash.
    EXPECT_EQ(user->PasswordHash.rfind("$2b$04$", 0), 0u);
}

TEST_F(AccountServiceTest, SessionsEndWithBansGenerationsAndTime)
{
    const SessionGrant grant = Register("session.user@example.com", "sessionuser");
    // The token has to work first, or the refusals that follow would prove nothing.
    ASSERT_TRUE(std::holds_alternative<SessionUser>(Service().Authorize(grant.Token)));
    // The refresh token is no session token, and the reverse.
    EXPECT_EQ(MessageOf(Service().Authorize(grant.RefreshToken)), "Auth token invalid");
    EXPECT_EQ(MessageOf(Service().Refresh(grant.Token)), "Refresh token invalid or expired.");

    // A new server generation (every session invalidated) ends both tokens.
    EXPECT_EQ(MessageOf(Service(1).Authorize(grant.Token)), "Auth token invalid");
    // Generation 1 exists just in the services built for these two checks. The next calls use
    // generation 0 again, so the same refresh token is still good there.
    EXPECT_EQ(MessageOf(Service(1).Refresh(grant.RefreshToken)), "Refresh token invalid or expired.");

    // A refresh keeps the session variables and gives tokens of the current generation.
    auto refreshed = Service().Refresh(grant.RefreshToken);
    ASSERT_TRUE(std::holds_alternative<SessionGrant>(refreshed)) << MessageOf(refreshed);
    EXPECT_TRUE(std::holds_alternative<SessionUser>(Service().Authorize(std::get<SessionGrant>(refreshed).Token)));

    // The account's own generation (a password change, a ban) ends its tokens.
    UserStore users(mDb.Db());
    const std::string id = users.FindByEmail("session.user@example.com")->Id;
    // Raises the number stored with the account. The tokens in `grant` were issued under the
    // earlier one and stop verifying, though they have not expired.
    ASSERT_TRUE(users.BumpTokenGeneration(id));
    EXPECT_EQ(MessageOf(Service().Authorize(grant.Token)), "Auth token invalid");
    EXPECT_EQ(MessageOf(Service().Refresh(grant.RefreshToken)), "Refresh token invalid or expired.");

    // A banned account has no session and cannot refresh, whatever its tokens; a deleted one neither.
    const SessionGrant later = std::get<SessionGrant>(
        Service().AuthenticateEmail("session.user@example.com", "s3cretpass", false, "", nlohmann::json::object()));
    // The tokens in `later` were issued after the generation was raised, so they are valid up to
    // this point and the disable time alone causes the refusals.
    ASSERT_TRUE(users.SetDisableTime(id, mClock.NowSeconds()));
    EXPECT_EQ(MessageOf(Service().Authorize(later.Token)), "Auth token invalid");
    EXPECT_EQ(MessageOf(Service().Refresh(later.RefreshToken)), "Refresh token invalid or expired.");
    // Zero lifts the ban. The same token works again because setting the disable time does not
    // raise the account's generation.
    ASSERT_TRUE(users.SetDisableTime(id, 0));
    ASSERT_TRUE(std::holds_alternative<SessionUser>(Service().Authorize(later.Token)));
    ASSERT_TRUE(users.Delete(id));
    EXPECT_EQ(MessageOf(Service().Authorize(later.Token)), "Auth token invalid");
}

TEST_F(AccountServiceTest, TokensExpireAtTheirLastSecond)
{
    // Set before registering, because the lifetimes are written into the tokens when they are
    // issued.
    mSettings.TokenExpirySec = 60;
    mSettings.RefreshTokenExpirySec = 120;
    const SessionGrant grant = Register("expiring.user@example.com", "expiring");
    const std::optional<TokenClaims> claims = SessionTokens::Decode(grant.Token);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->Expires - claims->IssuedAt, 60);
    EXPECT_EQ(SessionTokens::Decode(grant.RefreshToken)->Expires - claims->IssuedAt, 120);
    // With a token issued at second T and a lifetime of 60, T + 59 is still accepted and T + 60 is
    // refused: the expiry second itself no longer counts as valid.
    SetNow(claims->Expires - 1);
    EXPECT_TRUE(std::holds_alternative<SessionUser>(Service().Authorize(grant.Token)));
    SetNow(claims->Expires);
    EXPECT_EQ(MessageOf(Service().Authorize(grant.Token)), "Auth token invalid");
    // At T + 60 the session token has run out, but the refresh token lasts until T + 120 and still
    // gives a new grant.
    EXPECT_TRUE(std::holds_alternative<SessionGrant>(Service().Refresh(grant.RefreshToken)));
    SetNow(claims->IssuedAt + 120);
    EXPECT_EQ(MessageOf(Service().Refresh(grant.RefreshToken)), "Refresh token invalid or expired.");
}

TEST_F(AccountServiceTest, AccountJsonLeavesZeroValuesOut)
{
    UserRecord user;
    user.Id = "8f4b2c1e-3d5a-4b6c-9e7f-0a1b2c3d4e5f";
    user.Username = "plain";
    // Cleared explicitly so that the check on lang_tag below sees an empty value, whatever a new
    // record starts with.
    user.LangTag.clear();
    user.CreateTime = 1767218400;
    user.UpdateTime = 1767218400;
    // A made-up text with a word that is easy to search for. The whole answer is searched, not one
    // field, so the hash may not turn up under another name either.
    user.PasswordHash = "$2b$04$secret";
    nlohmann::json account = AccountService::AccountJson(user);
    EXPECT_FALSE(account.contains("email"));
    EXPECT_FALSE(account.contains("verify_time"));
    EXPECT_FALSE(account.contains("disable_time"));
    EXPECT_FALSE(account["user"].contains("display_name"));
    EXPECT_FALSE(account["user"].contains("lang_tag"));
    EXPECT_EQ(account["user"]["create_time"], "2025-12-31T22:00:00Z");
    EXPECT_EQ(account.dump().find("secret"), std::string::npos) << "the password hash is never answered";

    user.Email = "plain@example.com";
    // The two times lie one second apart, and one and two seconds after the creation time, so a
    // field filled from the wrong member would show.
    user.VerifyTime = 1767218401;
    user.DisableTime = 1767218402;
    account = AccountService::AccountJson(user);
    EXPECT_EQ(account["email"], "plain@example.com");
    EXPECT_EQ(account["verify_time"], "2025-12-31T22:00:01Z");
    EXPECT_EQ(account["disable_time"], "2025-12-31T22:00:02Z");
}

} // namespace
} // namespace korveld::server
