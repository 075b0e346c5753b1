#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korveld
{

/// bcrypt hashes the client sends (the password change and the password-reset request), through libxcrypt:
/// version 2a, cost 11, a fresh random salt each time. Neither the input nor the hash is ever logged.
class BcryptHash
{
public:
    static constexpr int COST = 11;

    /// The "$2a$11$..." hash of `text`; none when the system cannot hash (no randomness, a NUL in the text).
    static std::optional<std::string> Hash(std::string_view text, int cost = COST);
};

} // namespace korveld
