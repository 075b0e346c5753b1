#pragma once

#include "server/auth/SessionTokens.h"
#include "server/store/ApiError.h"
#include "server/store/UserStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace korveld::server
{

class Database;
class WallClock;

/// What e-mail accounts and sessions need of the configuration.
struct AuthSettings
{
    int64_t TokenExpirySec = 7200;
    int64_t RefreshTokenExpirySec = 7 * 24 * 3600;
    /// bcrypt cost of the passwords the server hashes.
    int BcryptCost = 10;
    /// Banned accounts are refused with 401/16 "Error finding or creating user account." (what the game acts on)
    /// when true, with 403/7 "User account banned." otherwise.
    bool LegacyBannedReply = true;
};

/// A new or resumed session.
struct SessionGrant
{
    std::string Token;
    std::string RefreshToken;
    /// True when the call created the account.
    bool Created = false;
};

/// The caller of a request that presented a valid session token.
struct SessionUser
{
    UserRecord User;
    TokenClaims Claims;
};

/// E-mail authentication (log-in and registration), session refresh and token checks, with the validation
/// rules, codes and texts of the game server's API. Works on the request's connection and transaction.
class AccountService
{
public:
    AccountService(Database& db, const AuthSettings& settings, const SessionTokens& tokens, const WallClock& clock,
                   std::int64_t serverGeneration)
        : mDb(db), mSettings(settings), mTokens(tokens), mClock(clock), mServerGeneration(serverGeneration)
    {
    }

    /// Logs in, or with `create` registers a new account (a missing `username` gets 10 random letters). An
    /// existing account ignores `username` even with `create`.
    std::variant<SessionGrant, ApiError> AuthenticateEmail(std::string_view email, std::string_view password,
                                                          bool create, std::string_view username,
                                                          const nlohmann::json& vars);
    /// A new pair of tokens for a valid, unexpired refresh token.
    std::variant<SessionGrant, ApiError> Refresh(std::string_view refreshToken);
    /// Checks a session token: signature, expiry (now >= exp has expired), the account and its generation.
    std::variant<SessionUser, ApiError> Authorize(std::string_view token);
    /// The account as GET /v2/account answers it (zero values left out).
    static nlohmann::json AccountJson(const UserRecord& user);

    /// The validation texts of e-mail registration, empty when the value is acceptable.
    static std::string CheckEmail(std::string_view email);
    static std::string CheckPassword(std::string_view password);
    static std::string CheckUsername(std::string_view username);

private:
    SessionGrant Grant(const UserRecord& user, const nlohmann::json& vars, bool created) const;

    Database& mDb;
    const AuthSettings& mSettings;
    const SessionTokens& mTokens;
    const WallClock& mClock;
    std::int64_t mServerGeneration = 0;
};

} // namespace korveld::server
