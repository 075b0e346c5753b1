#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// The credential-encryption settings of an installation. Texts stored on a device decrypt only with the values
/// they were encrypted with, so an installation keeps its values from one version to the next. Nothing is built
/// in: the values come from the installation's configuration.
struct StringEncryptionSettings
{
    /// Password of the key derivation (its UTF-8 bytes); 20 letters and digits in practice.
    std::string passwordHash;
    /// Salt of the key derivation (its bytes); 20 letters and digits in practice.
    std::string saltKey;
    /// Initialisation vector: exactly 16 ASCII characters.
    std::string viKey;
};

/// Encrypts a text for storage on the device (the remembered login password) and decrypts it again:
/// UTF-8 bytes, AES-256-CBC under a key derived by PBKDF2-HMAC-SHA1 (1000 rounds, 32 bytes) from the settings,
/// zero padding (a partial last block filled with NUL bytes, no padding block for whole blocks, nothing for an
/// empty text), standard Base64 text. `Decrypt(Encrypt(t))` gives `t` for every text that does not end with NULs.
class StringEncryption
{
public:
    static constexpr int KEY_ITERATIONS = 1000;

    /// Derives the key once. Settings with an initialisation vector that is not 16 bytes make every operation fail.
    explicit StringEncryption(const StringEncryptionSettings& settings);

    engine::Result<std::string> Encrypt(std::string_view plainText) const;
    /// Errors: text that is not valid Base64, a length that is not a whole number of 16-byte blocks, or bytes that
    /// are not UTF-8 after decryption (wrong settings or damaged text). Trailing NULs are removed.
    engine::Result<std::string> Decrypt(std::string_view encryptedText) const;

private:
    std::vector<std::uint8_t> mKey;
    std::vector<std::uint8_t> mIv;
    std::string mSetupError;
};

} // namespace korveld
