/*
 * Makes bcrypt hashes through libxcrypt, answering nullopt whenever a step fails.
 */
#include "game/backend/controllers/BcryptHash.h"

#include <crypt.h>

#include <memory>

namespace korveld
{

std::optional<std::string> BcryptHash::Hash(std::string_view text, int cost)
{
    // The library reads a C string, so a NUL would cut the input: "ab\0cd" would hash as "ab".
    if (text.find('\0') != std::string_view::npos)
    {
        return std::nullopt;
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Null random bytes with length 0 make the library draw the salt from the system itself.
    if (crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof(setting)) == nullptr)
    {
        return std::nullopt;
    }
    // crypt_data is tens of kilobytes: kept off the stack.
    auto data = std::make_unique<crypt_data>();
    const std::string input(text);
    const char* hashed = crypt_r(input.c_str(), setting, data.get());
    // libxcrypt can report failure as a text starting with "*", which no valid hash does.
    if (hashed == nullptr || hashed[0] == '*')
    {
        return std::nullopt;
    }
    return std::string(hashed);
}

} // namespace korveld
