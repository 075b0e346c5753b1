/*
 * Computes content hashes with OpenSSL's SHA-256 and converts them to and from hex text, most
 * significant digit first in both directions, so ToHex output parses back to the same hash.
 */
#include "engine/assets/Hash128.h"

#include <openssl/evp.h>

namespace korveld::engine
{

Hash128 Hash128::Of(std::span<const uint8_t> data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    Hash128 hash;
    for (size_t i = 0; i < hash.bytes.size(); ++i)
    {
        hash.bytes[i] = digest[i];
    }
    return hash;
}

std::optional<Hash128> Hash128::FromHex(std::string_view hex)
{
    // Must come before the offset is computed: 32 - size is unsigned and would wrap for a longer
    // text.
    if (hex.size() > 32)
    {
        return std::nullopt;
    }
    Hash128 hash;
    // Right-align the digits: a short text is a number with leading zeros.
    size_t offset = 32 - hex.size();
    for (size_t i = 0; i < hex.size(); ++i)
    {
        char c = hex[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        // For "abc" the offset is 29: a lands in the low half of byte 14, b and c in the high and
        // low halves of byte 15.
        size_t nibble = offset + i;
        if (nibble % 2 == 0)
            hash.bytes[nibble / 2] |= static_cast<uint8_t>(v << 4);
        else
            hash.bytes[nibble / 2] |= static_cast<uint8_t>(v);
    }
    // An empty text also ends here, as the zero hash; BundleFileName::Parse rules that case out
    // itself.
    return hash;
}

std::string Hash128::ToHex() const
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (uint8_t b : bytes)
    {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

bool Hash128::IsZero() const
{
    for (uint8_t b : bytes)
    {
        if (b != 0)
            return false;
    }
    return true;
}

} // namespace korveld::engine
