/*
 * Makes and checks bcrypt password hashes with the system's crypt library. The salt and cost are
 * part of the hash text, so Verify needs nothing but the password and the stored string.
 * IsWellFormed guards that string before it reaches crypt_r.
 */
#include "server/auth/PasswordHash.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <memory>

namespace korveld::server
{

std::optional<std::string> PasswordHash::Hash(std::string_view password, int cost)
{
    if (cost < MIN_COST || cost > MAX_COST || password.find('\0') != std::string_view::npos)
    {
        return std::nullopt;
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, the library draws the salt from the operating system.
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof(setting)) == nullptr)
    {
        return std::nullopt;
    }
    // crypt_data is large (tens of KB): keep it off the worker's stack.
    auto data = std::make_unique<crypt_data>();
    const std::string text(password);
    const char* hashed = crypt_r(text.c_str(), setting, data.get());
    // Failure can show as null or as a text starting with "*", which must never be stored as a
    // hash.
    if (hashed == nullptr || hashed[0] == '*')
    {
        return std::nullopt;
    }
    return std::string(hashed);
}

bool PasswordHash::Verify(std::string_view password, std::string_view hash)
{
    if (!IsWellFormed(hash) || password.find('\0') != std::string_view::npos)
    {
        return false;
    }
    // make_unique zeroes the structure, as crypt_r needs before its first use.
    auto data = std::make_unique<crypt_data>();
    const std::string text(password);
    const std::string setting(hash);
    // The stored hash serves as the setting: crypt_r takes the variant, cost and salt from its
    // start.
    const char* hashed = crypt_r(text.c_str(), setting.c_str(), data.get());
    // Equal length keeps the comparison below within both texts.
    if (hashed == nullptr || std::string_view(hashed).size() != hash.size())
    {
        return false;
    }
    // Takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(hashed, hash.data(), hash.size()) == 0;
}

// Expects 7 characters of prefix such as "$2b$10$", then 22 of salt and 31 of checksum, 60 in all.
// The size test comes first so that the fixed indexes are valid.
bool PasswordHash::IsWellFormed(std::string_view hash)
{
    if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2' || hash[3] != '$' || hash[6] != '$')
    {
        return false;
    }
    if (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y')
    {
        return false;
    }
    if (hash[4] < '0' || hash[4] > '9' || hash[5] < '0' || hash[5] > '9')
    {
        return false;
    }
    const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
    if (cost < MIN_COST || cost > MAX_COST)
    {
        return false;
    }
    for (std::size_t i = 7; i < hash.size(); ++i)
    {
        const char c = hash[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '/';
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

} // namespace korveld::server
