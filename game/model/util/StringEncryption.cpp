/*
 * Turns a text into Base64 of its AES-256-CBC cipher and back. The constructor prepares key and
 * vector once, or leaves a message in `mSetupError` that both operations check before they touch
 * either. Encrypting pads, enciphers and encodes; decrypting decodes, deciphers, strips the
 * padding and then tests that the outcome is text.
 */
#include "game/model/util/StringEncryption.h"

#include "game/model/util/Aes256Cbc.h"
#include "game/model/util/Base64.h"
#include "game/model/util/Pbkdf2.h"
#include "game/model/util/Unicode.h"

#include <algorithm>

namespace korveld
{

namespace
{

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

StringEncryption::StringEncryption(const StringEncryptionSettings& settings)
{
    // The size counts bytes, so a non-ASCII character would take up more than one of the 16.
    if (settings.viKey.size() != Aes256Cbc::BLOCK_SIZE)
    {
        mSetupError = "credential encryption: the initialisation vector must be 16 characters";
        return;
    }
    auto key = Pbkdf2::HmacSha1(AsBytes(settings.passwordHash), AsBytes(settings.saltKey), KEY_ITERATIONS,
                                Aes256Cbc::KEY_SIZE);
    if (!key)
    {
        mSetupError = "credential encryption: " + key.Error();
        return;
    }
    mKey = std::move(key).Value();
    mIv.assign(settings.viKey.begin(), settings.viKey.end());
}

engine::Result<std::string> StringEncryption::Encrypt(std::string_view plainText) const
{
    using R = engine::Result<std::string>;
    if (!mSetupError.empty())
    {
        return R::Fail(mSetupError);
    }
    // Zero padding up to the next whole block; whole blocks get none.
    std::vector<std::uint8_t> padded(plainText.begin(), plainText.end());
    // Rounds up to a multiple of the block: 5 bytes give (5 + 15) / 16 * 16 = 16, while 16 stay 16
    // and 0 stay 0.
    padded.resize((padded.size() + Aes256Cbc::BLOCK_SIZE - 1) / Aes256Cbc::BLOCK_SIZE * Aes256Cbc::BLOCK_SIZE, 0);
    auto cipher = Aes256Cbc::Encrypt(mKey, mIv, padded, Aes256Cbc::Padding::None);
    if (!cipher)
    {
        return R::Fail(cipher.Error());
    }
    return R::Ok(Base64::Encode(cipher.Value()));
}

engine::Result<std::string> StringEncryption::Decrypt(std::string_view encryptedText) const
{
    using R = engine::Result<std::string>;
    if (!mSetupError.empty())
    {
        return R::Fail(mSetupError);
    }
    auto cipher = Base64::Decode(encryptedText);
    if (!cipher)
    {
        return R::Fail("credential decryption: " + cipher.Error());
    }
    auto plain = Aes256Cbc::Decrypt(mKey, mIv, cipher.Value(), Aes256Cbc::Padding::None);
    if (!plain)
    {
        return R::Fail("credential decryption: " + plain.Error());
    }
    std::string text(plain.Value().begin(), plain.Value().end());
    // The reverse search finds the last byte that is not NUL and base() points just past it, so
    // NULs inside the text survive.
    text.erase(std::find_if(text.rbegin(), text.rend(), [](char c) { return c != '\0'; }).base(), text.end());
    // `Padding::None` leaves no padding to verify, so this decoding is what exposes wrong
    // settings.
    const std::vector<char32_t> decoded = Unicode::DecodeUtf8(text);
    if (std::find(decoded.begin(), decoded.end(), Unicode::INVALID) != decoded.end())
    {
        return R::Fail("credential decryption: the result is not UTF-8 text (wrong settings or damaged text)");
    }
    return R::Ok(std::move(text));
}

} // namespace korveld
