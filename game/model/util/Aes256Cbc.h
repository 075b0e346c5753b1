#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korveld
{

/// AES with a 256-bit key in CBC mode.
class Aes256Cbc
{
public:
    static constexpr std::size_t KEY_SIZE = 32;
    static constexpr std::size_t BLOCK_SIZE = 16;

    enum class Padding
    {
        /// PKCS #7: 1 to 16 padding bytes, each holding the padding length; checked on decryption.
        Pkcs7,
        /// No padding: the input must be whole blocks and decryption keeps every byte.
        None,
    };

    /// Encrypts `plain`. Errors: a key that is not 32 bytes, an IV that is not 16 bytes, with `Padding::None` a
    /// plain text that is not a whole number of blocks.
    static engine::Result<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> key,
                                                             std::span<const std::uint8_t> iv,
                                                             std::span<const std::uint8_t> plain, Padding padding);
    /// Decrypts `cipher`. Errors: bad key or IV size, a cipher text that is not a whole number of blocks, and with
    /// `Padding::Pkcs7` a last block whose padding does not check out (usually a wrong key).
    static engine::Result<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> key,
                                                             std::span<const std::uint8_t> iv,
                                                             std::span<const std::uint8_t> cipher, Padding padding);
};

} // namespace korveld
