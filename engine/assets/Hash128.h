#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// A 128-bit content hash: the first 16 bytes of the SHA-256 of a bundle's bytes.
/// Written as 32 lower-case hexadecimal digits in bundle file names.
struct Hash128
{
    std::array<uint8_t, 16> bytes{};

    /// The hash of some bytes: the first 128 bits of their SHA-256.
    static Hash128 Of(std::span<const uint8_t> data);
    /// Parses hexadecimal digits (either case). Fewer than 32 digits are read as a number with
    /// leading zeros; more than 32 digits or a character that is no hex digit answers none.
    static std::optional<Hash128> FromHex(std::string_view hex);

    /// 32 lower-case hex digits.
    std::string ToHex() const;
    bool IsZero() const;

    friend bool operator==(const Hash128&, const Hash128&) = default;
};

} // namespace korveld::engine
