#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korveld
{

/// PBKDF2 key derivation (RFC 8018).
class Pbkdf2
{
public:
    /// `length` bytes derived with HMAC-SHA1 from `password` and `salt` over `iterations` rounds (at least 1).
    static engine::Result<std::vector<std::uint8_t>> HmacSha1(std::span<const std::uint8_t> password,
                                                              std::span<const std::uint8_t> salt, int iterations,
                                                              std::size_t length);
};

} // namespace korveld
