#pragma once

#include "server/store/ApiError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace korveld::server
{

class Database;
struct UserRecord;

/// The two RPCs that act on the account itself rather than on game data, served by the server before the Lua
/// modules: "change_password" and "player_verify_create".
class AccountRpcs
{
public:
    /// A password change must follow a fresh log-in: the session is at most this old.
    static constexpr std::int64_t MAX_SESSION_AGE_SEC = 600;
    /// Least bcrypt cost of a new password hash.
    static constexpr int MIN_CLIENT_COST = 10;
    /// How long a confirmation link works.
    static constexpr std::int64_t VERIFY_LINK_SEC = 7 * 24 * 3600;

    static bool Handles(std::string_view id);

    /// "change_password" {"oldHash", "newHash"}: the game hashes both with bcrypt; the server keeps the new hash as
    /// the account's password. `sessionIssuedAt` is the "iat" of the caller's token.
    static std::variant<std::string, ApiError> ChangePassword(Database& db, const UserRecord& user,
                                                             std::int64_t sessionIssuedAt, std::string_view payload,
                                                             std::int64_t now);
    /// "player_verify_create": records a mail with a confirmation link to the account's address.
    static std::variant<std::string, ApiError> RequestVerification(Database& db, const UserRecord& user,
                                                                  const std::string& publicUrl, std::int64_t now);
};

} // namespace korveld::server
