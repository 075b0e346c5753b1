#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korveld
{

/// MD5 digests (for content checks such as the course cache's hash comparison, never for security).
class Md5
{
public:
    using Digest = std::array<std::uint8_t, 16>;

    static Digest Compute(std::span<const std::uint8_t> bytes);
    /// Digest of the bytes of `text` as they stand.
    static Digest Compute(std::string_view text);
    /// 32 upper-case hexadecimal digits of the digest of `text`'s bytes, two per byte in digest order.
    static std::string HexUpper(std::string_view text);
    /// The same in lower case.
    static std::string HexLower(std::string_view text);
};

} // namespace korveld
