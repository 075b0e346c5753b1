#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /", "=" padding, no line breaks).
class Base64
{
public:
    /// Encodes `bytes`; the text is always a multiple of 4 characters long (empty for no bytes).
    static std::string Encode(std::span<const std::uint8_t> bytes);
    /// Encodes the bytes of `text` as they stand (no character conversion).
    static std::string Encode(std::string_view text);

    /// Strict decoding: the length must be a multiple of 4, only alphabet characters, "=" only as one or two
    /// final padding characters, and the unused bits of the last group must be zero. Any other text answers an
    /// error naming the fault; whitespace is not skipped.
    static engine::Result<std::vector<std::uint8_t>> Decode(std::string_view text);
};

} // namespace korveld
