/*
 * Turns e-mail and password, or a refresh token, into a new pair of tokens, and turns a session
 * token into the account behind it. Log-in and registration share one path: validate, look up by
 * lower-cased address, then either verify the password or create the account. Each successful
 * log-in, registration or refresh ends in Grant, which stamps both tokens with the server's and
 * the account's generation. Refresh and Authorize read those generations again on every call, so a
 * token is always judged against the current account record.
 */
#include "server/auth/AccountService.h"

#include "server/auth/PasswordHash.h"
#include "server/store/Database.h"
#include "server/store/TextUtil.h"
#include "server/store/WallClock.h"

#include <openssl/rand.h>

namespace korveld::server
{

namespace
{

constexpr std::size_t GENERATED_NAME_LENGTH = 10;
// Limits the tries at finding a free generated name.
constexpr int NAME_ATTEMPTS = 5;

ApiError Error(ApiCode code, std::string message)
{
    return ApiError{code, std::move(message)};
}

// Returns at most 20 letters, the size of the byte buffer, whatever count asks for. Each byte
// picks one of the 52 letters by remainder: 60 gives index 8, the letter i.
std::string RandomLetters(std::size_t count)
{
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[GENERATED_NAME_LENGTH * 2];
    RAND_bytes(bytes, sizeof(bytes));
    std::string out;
    for (std::size_t i = 0; i < count && i < sizeof(bytes); ++i)
    {
        out.push_back(LETTERS[bytes[i] % 52]);
    }
    return out;
}

} // namespace

std::string AccountService::CheckEmail(std::string_view email)
{
    if (email.empty())
    {
        return "Email address is required.";
    }
    for (unsigned char c : email)
    {
        if (c <= 0x20 || c == 0x7f)
        {
            return "Invalid email address, no spaces or control characters allowed.";
        }
    }
    // ^.+@.+\..+$ : an "@" after the first character, and a "." at least two places after it with something
    // behind it.
    const std::size_t at = email.find('@', 1);
    const std::size_t dot = email.size() >= 2 ? email.rfind('.', email.size() - 2) : std::string_view::npos;
    if (at == std::string_view::npos || dot == std::string_view::npos || dot < at + 2)
    {
        return "Invalid email address format.";
    }
    if (email.size() < 10 || email.size() > 255)
    {
        return "Invalid email address, must be 10-255 bytes.";
    }
    return {};
}

std::string AccountService::CheckPassword(std::string_view password)
{
    if (password.empty())
    {
        return "Password is required.";
    }
    if (password.size() < 8)
    {
        return "Password must be at least 8 characters long.";
    }
    // Sizes count bytes, so a letter of several UTF-8 bytes uses up more than one. An embedded NUL
    // shares this reply; PasswordHash refuses it as well, because crypt_r reads a C string.
    if (password.size() > 128 || password.find('\0') != std::string_view::npos)
    {
        return "Password must be at most 128 characters long.";
    }
    return {};
}

std::string AccountService::CheckUsername(std::string_view username)
{
    for (unsigned char c : username)
    {
        // A blank is allowed; tabs, line breaks and other control characters are not.
        if (c < 0x20 || c == 0x7f)
        {
            return "Username invalid, no control characters allowed.";
        }
    }
    // An empty name passes, since AuthenticateEmail takes it as a request for a generated one.
    if (username.size() > 128 || !TextUtil::IsValidUtf8(username))
    {
        return "Username invalid, must be 1-128 bytes.";
    }
    return {};
}

// Both tokens come from one set of claims, sharing token id, issue time and vars; only the expiry
// and the refresh flag differ. The caller must have checked the account already, as nothing is
// refused here.
SessionGrant AccountService::Grant(const UserRecord& user, const nlohmann::json& vars, bool created) const
{
    const std::int64_t now = mClock.NowSeconds();
    TokenClaims claims;
    claims.TokenId = TextUtil::NewUuid();
    claims.UserId = user.Id;
    claims.Username = user.Username;
    // Vars that are not an object are replaced by an empty one, so the claims always hold an
    // object.
    claims.Vars = vars.is_object() ? vars : nlohmann::json::object();
    claims.IssuedAt = now;
    claims.Expires = now + mSettings.TokenExpirySec;
    SessionGrant grant;
    grant.Created = created;
    grant.Token = mTokens.Issue(claims, mServerGeneration, user.TokenGeneration, false);
    // Changed only after the session token has been issued, so that one keeps its shorter
    // lifetime.
    claims.Expires = now + mSettings.RefreshTokenExpirySec;
    grant.RefreshToken = mTokens.Issue(claims, mServerGeneration, user.TokenGeneration, true);
    return grant;
}

std::variant<SessionGrant, ApiError> AccountService::AuthenticateEmail(std::string_view rawEmail,
                                                                      std::string_view password, bool create,
                                                                      std::string_view username,
                                                                      const nlohmann::json& vars)
{
    if (std::string problem = CheckEmail(rawEmail); !problem.empty())
    {
        return Error(ApiCode::InvalidArgument, problem);
    }
    if (std::string problem = CheckPassword(password); !problem.empty())
    {
        return Error(ApiCode::InvalidArgument, problem);
    }
    if (std::string problem = CheckUsername(username); !problem.empty())
    {
        return Error(ApiCode::InvalidArgument, problem);
    }
    const std::string email = TextUtil::LowerAscii(rawEmail);
    UserStore users(mDb);
    if (std::optional<UserRecord> existing = users.FindByEmail(email))
    {
        // The password is checked before the ban, so only a caller who knows it learns that the
        // account is banned.
        if (!PasswordHash::Verify(password, existing->PasswordHash))
        {
            return Error(ApiCode::Unauthenticated, "Invalid credentials.");
        }
        if (existing->DisableTime != 0)
        {
            return mSettings.LegacyBannedReply
                       ? Error(ApiCode::Unauthenticated, "Error finding or creating user account.")
                       : Error(ApiCode::PermissionDenied, "User account banned.");
        }
        return Grant(*existing, vars, false);
    }
    if (!create)
    {
        return Error(ApiCode::NotFound, "User account not found.");
    }
    // Hashed once ahead of the name loop, because bcrypt is slow by design and a retry needs only
    // another name.
    std::optional<std::string> hash = PasswordHash::Hash(password, mSettings.BcryptCost);
    if (!hash)
    {
        return Error(ApiCode::Internal, "Error finding or creating user account.");
    }
    const std::int64_t now = mClock.NowSeconds();
    UserRecord user;
    user.Id = TextUtil::NewUuid();
    user.Email = email;
    user.PasswordHash = *hash;
    user.CreateTime = now;
    user.UpdateTime = now;
    // Only a generated name that is already taken leads to another round. A requested name gets
    // one try: it is either reported as in use or inserted. A failed insert leaves the loop at
    // once and ends in the internal error, as do five taken names in a row.
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt)
    {
        user.Username = username.empty() ? RandomLetters(GENERATED_NAME_LENGTH) : std::string(username);
        if (users.FindByUsername(user.Username))
        {
            if (!username.empty())
            {
                return Error(ApiCode::AlreadyExists, "Username is already in use.");
            }
            continue;
        }
        const StepResult inserted = users.Insert(user);
        if (inserted == StepResult::Done)
        {
            return Grant(user, vars, true);
        }
        break;
    }
    return Error(ApiCode::Internal, "Error finding or creating user account.");
}

std::variant<SessionGrant, ApiError> AccountService::Refresh(std::string_view refreshToken)
{
    if (refreshToken.empty())
    {
        return Error(ApiCode::InvalidArgument, "Refresh token is required.");
    }
    // One reply serves all the later failures, so the caller cannot tell a bad signature from an
    // expired token or a banned account.
    const ApiError invalid = Error(ApiCode::Unauthenticated, "Refresh token invalid or expired.");
    // Decode gets no generation, so the claims are unproven until VerifySignature has passed. Up
    // to then they serve only for the expiry test and for finding the account, whose
    // TokenGeneration the signature check needs.
    std::optional<TokenClaims> claims = SessionTokens::Decode(refreshToken);
    if (!claims || mClock.NowSeconds() >= claims->Expires)
    {
        return invalid;
    }
    UserStore users(mDb);
    std::optional<UserRecord> user = users.FindById(claims->UserId);
    // The test for a missing account must come first, as the others read through user. The final
    // true marks a refresh token and must match the flag Grant used when issuing it.
    if (!user || user->DisableTime != 0 ||
        !mTokens.VerifySignature(refreshToken, mServerGeneration, user->TokenGeneration, true))
    {
        return invalid;
    }
    // The vars of the old token carry over, while the user name comes from the current record.
    return Grant(*user, claims->Vars, false);
}

std::variant<SessionUser, ApiError> AccountService::Authorize(std::string_view token)
{
    const ApiError invalid = Error(ApiCode::Unauthenticated, "Auth token invalid");
    std::optional<TokenClaims> claims = SessionTokens::Decode(token);
    if (!claims || mClock.NowSeconds() >= claims->Expires)
    {
        return invalid;
    }
    UserStore users(mDb);
    std::optional<UserRecord> user = users.FindById(claims->UserId);
    // A banned or deleted account has no valid session, whatever its tokens say.
    if (!user || user->DisableTime != 0 ||
        !mTokens.VerifySignature(token, mServerGeneration, user->TokenGeneration, false))
    {
        return invalid;
    }
    return SessionUser{std::move(*user), std::move(*claims)};
}

// Builds the reply field by field, so a new UserRecord field stays out until it is added here. The
// password hash and the token generation are left out. Profile fields go under "user"; wallet,
// e-mail and the verify and disable times sit beside it.
nlohmann::json AccountService::AccountJson(const UserRecord& user)
{
    nlohmann::json inner = nlohmann::json::object();
    inner["id"] = user.Id;
    inner["username"] = user.Username;
    if (!user.DisplayName.empty())
    {
        inner["display_name"] = user.DisplayName;
    }
    if (!user.LangTag.empty())
    {
        inner["lang_tag"] = user.LangTag;
    }
    inner["metadata"] = user.Metadata;
    inner["create_time"] = TextUtil::Rfc3339(user.CreateTime);
    inner["update_time"] = TextUtil::Rfc3339(user.UpdateTime);
    nlohmann::json account = nlohmann::json::object();
    account["user"] = inner;
    account["wallet"] = user.Wallet;
    if (!user.Email.empty())
    {
        account["email"] = user.Email;
    }
    // A time of 0 means not set, so the key is absent rather than showing 1970.
    if (user.VerifyTime != 0)
    {
        account["verify_time"] = TextUtil::Rfc3339(user.VerifyTime);
    }
    if (user.DisableTime != 0)
    {
        account["disable_time"] = TextUtil::Rfc3339(user.DisableTime);
    }
    return account;
}

} // namespace korveld::server
