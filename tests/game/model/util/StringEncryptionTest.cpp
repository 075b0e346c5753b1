#include "game/model/util/StringEncryption.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korveld
{
namespace
{

// Test values only; an installation supplies its own.
const StringEncryptionSettings SETTINGS{"TestPassword20Chars0", "TestSaltKey20Chars00", "TestVector16Char"};

TEST(StringEncryptionTest, MatchesReferenceCipherTextsWithZeroPadding)
{
    // Reference texts computed with an independent PBKDF2 and AES tool over the zero-padded bytes, so stored
    // credentials stay readable across versions.
    const StringEncryption encryption(SETTINGS);
    struct Case
    {
        const char* plain;
        const char* encrypted;
    };
    const Case cases[] = {
        {"Secret-Pass", "39tPIXZtd48pXPJvXCMYOQ=="},
        {"exactly16chars!!", "k9dxcEj59N3/QP6pmDZg1A=="}, // 16 bytes: one block, no padding block
        {"", ""},
    };
    for (const Case& c : cases)
    {
        auto encrypted = encryption.Encrypt(c.plain);
        ASSERT_TRUE(encrypted) << encrypted.Error();
        EXPECT_EQ(encrypted.Value(), c.encrypted) << c.plain;
        auto decrypted = encryption.Decrypt(c.encrypted);
        ASSERT_TRUE(decrypted) << decrypted.Error();
        EXPECT_EQ(decrypted.Value(), c.plain);
    }
}

TEST(StringEncryptionTest, RoundTripsUtf8TextsOfAnyLength)
{
    const StringEncryption encryption(SETTINGS);
    const char* texts[] = {"a", "p\xC3\xA4ss\xE2\x82\xAC", "0123456789abcdefX"};
    for (const char* text : texts)
    {
        auto encrypted = encryption.Encrypt(text);
        ASSERT_TRUE(encrypted);
        const std::size_t cipherBytes = (std::strlen(text) + 15) / 16 * 16;
        EXPECT_EQ(encrypted.Value().size(), (cipherBytes + 2) / 3 * 4) << text;
        auto decrypted = encryption.Decrypt(encrypted.Value());
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(decrypted.Value(), text);
    }
    // Trailing NULs are indistinguishable from zero padding and are dropped.
    auto withNul = encryption.Encrypt(std::string("abc\0\0", 5));
    ASSERT_TRUE(withNul);
    EXPECT_EQ(encryption.Decrypt(withNul.Value()).Value(), "abc");
}

TEST(StringEncryptionTest, DecryptFailsOnDamagedTextOrOtherSettings)
{
    const StringEncryption encryption(SETTINGS);
    const char* bad[] = {
        "not base64!",
        "QUJD",                             // valid Base64 of 3 bytes: not whole blocks
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", // 23 bytes
    };
    for (const char* text : bad)
    {
        EXPECT_FALSE(encryption.Decrypt(text)) << text;
    }
    // Another installation's settings give bytes that are no UTF-8 text for this reference cipher text.
    const StringEncryption other({"OtherPassword20Chars", "OtherSaltKey20Chars0", "OtherVector16Chr"});
    EXPECT_FALSE(other.Decrypt("k9dxcEj59N3/QP6pmDZg1A=="));
}

TEST(StringEncryptionTest, SettingsWithoutA16ByteVectorFailEveryOperation)
{
    const StringEncryption broken({"TestPassword20Chars0", "TestSaltKey20Chars00", "short"});
    auto encrypted = broken.Encrypt("x");
    ASSERT_FALSE(encrypted);
    EXPECT_NE(encrypted.Error().find("initialisation vector"), std::string::npos);
    EXPECT_FALSE(broken.Decrypt("k9dxcEj59N3/QP6pmDZg1A=="));
}

} // namespace
} // namespace korveld
