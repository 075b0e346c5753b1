/*
 * Checks PBKDF2 key derivation with HMAC-SHA1 against known vectors and at the edges of its
 * parameters. Two helpers bridge the types: one views text as bytes for the call, the other prints
 * the derived key as hex for comparison.
 */
#include "game/model/util/Pbkdf2.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld
{
namespace
{

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes)
    {
        // The high nibble goes first, so 0x0c becomes "0c" and keeps its leading zero.
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

// Returns a view without copying, so the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Pbkdf2Test, MatchesTheHmacSha1TestVectors)
{
    struct Case
    {
        const char* password;
        const char* salt;
        int iterations;
        std::size_t length;
        const char* hex;
    };
    // SHA-1 yields 20 bytes per block; the 25-byte case needs a second block cut to 5 bytes.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const Case& c : cases)
    {
        auto key = Pbkdf2::HmacSha1(Bytes(c.password), Bytes(c.salt), c.iterations, c.length);
        ASSERT_TRUE(key) << key.Error();
        EXPECT_EQ(Hex(key.Value()), c.hex) << c.password << " / " << c.iterations;
    }
}

TEST(Pbkdf2Test, RejectsNonsenseParameters)
{
    // Zero iterations and a zero key length are each refused on their own.
    EXPECT_FALSE(Pbkdf2::HmacSha1(Bytes("p"), Bytes("s"), 0, 32));
    EXPECT_FALSE(Pbkdf2::HmacSha1(Bytes("p"), Bytes("s"), 1, 0));
    EXPECT_TRUE(Pbkdf2::HmacSha1(Bytes(""), Bytes(""), 1, 32)) << "empty password and salt are allowed";
}

} // namespace
} // namespace korveld
