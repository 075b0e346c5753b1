#include "game/model/util/Md5.h"

#include <openssl/evp.h>

namespace korveld
{

namespace
{

std::string ToHex(const Md5::Digest& digest, const char* alphabet)
{
    std::string out;
    out.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest)
    {
        out.push_back(alphabet[byte >> 4]);
        out.push_back(alphabet[byte & 15]);
    }
    return out;
}

} // namespace

Md5::Digest Md5::Compute(std::span<const std::uint8_t> bytes)
{
    Digest digest{};
    unsigned int length = 0;
    // EVP_Digest with MD5 fails only when the library cannot allocate; the zero digest then never matches a hash.
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

Md5::Digest Md5::Compute(std::string_view text)
{
    return Compute(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Md5::HexUpper(std::string_view text)
{
    return ToHex(Compute(text), "0123456789ABCDEF");
}

std::string Md5::HexLower(std::string_view text)
{
    return ToHex(Compute(text), "0123456789abcdef");
}

} // namespace korveld
