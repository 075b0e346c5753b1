#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korveld::server
{

/// bcrypt hashes through libxcrypt. Hashes are compared in constant time; neither passwords nor hashes are ever
/// logged.
class PasswordHash
{
public:
    /// Cost factors accepted for hashes (the server's own and those a client sends with a password change).
    static constexpr int MIN_COST = 4;
    static constexpr int MAX_COST = 14;

    /// A "$2b$" hash of `password` with a fresh random salt; none when libxcrypt fails.
    static std::optional<std::string> Hash(std::string_view password, int cost);
    /// True when `password` hashes to `hash`. Any malformed hash answers false.
    static bool Verify(std::string_view password, std::string_view hash);
    /// True for a well-formed bcrypt hash ($2a$, $2b$ or $2y$, a two-digit cost within the accepted range,
    /// 53 characters of salt and digest).
    static bool IsWellFormed(std::string_view hash);
};

} // namespace korveld::server
