/*
 * Exercises AES-256 in CBC mode in three ways: against published vectors, by encrypting and
 * decrypting again, and with input that must be refused. Both directions take key, IV, data and
 * padding mode and return a result that converts to false on failure, so success is asserted
 * before the value is read. The vectors are decoded once from hex into constants that the tests
 * share.
 */
#include "game/model/util/Aes256Cbc.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Takes two digits at a time, so "6bc1" becomes 0x6B, 0xC1; an odd last digit is ignored.
Bytes FromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// NIST SP 800-38A, CBC-AES256 example vectors.
const Bytes KEY = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes IV = FromHex("000102030405060708090a0b0c0d0e0f");
const Bytes PLAIN = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
const Bytes CIPHER = FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");

TEST(Aes256CbcTest, MatchesTheStandardVectorsWithoutPadding)
{
    auto cipher = Aes256Cbc::Encrypt(KEY, IV, PLAIN, Aes256Cbc::Padding::None);
    ASSERT_TRUE(cipher) << cipher.Error();
    EXPECT_EQ(cipher.Value(), CIPHER);
    auto plain = Aes256Cbc::Decrypt(KEY, IV, CIPHER, Aes256Cbc::Padding::None);
    ASSERT_TRUE(plain) << plain.Error();
    EXPECT_EQ(plain.Value(), PLAIN);
}

TEST(Aes256CbcTest, Pkcs7AddsAWholeBlockToWholeBlocksAndRoundTrips)
{
    // These sizes sit on and around the 16-byte block edge: 15 bytes pad to 16, while 0 pads to 16
    // and 16 to 32.
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 32u})
    {
        const Bytes plain(size, 0x5A);
        auto cipher = Aes256Cbc::Encrypt(KEY, IV, plain, Aes256Cbc::Padding::Pkcs7);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher.Value().size(), (size / 16 + 1) * 16) << size;
        auto back = Aes256Cbc::Decrypt(KEY, IV, cipher.Value(), Aes256Cbc::Padding::Pkcs7);
        ASSERT_TRUE(back) << back.Error();
        EXPECT_EQ(back.Value(), plain);
    }
    // The first block of PKCS7 over the standard plain text equals the unpadded cipher text.
    auto padded = Aes256Cbc::Encrypt(KEY, IV, PLAIN, Aes256Cbc::Padding::Pkcs7);
    ASSERT_TRUE(padded);
    // PLAIN fills two blocks, so padding adds a third; only the 32 bytes of CIPHER are compared.
    EXPECT_TRUE(std::equal(CIPHER.begin(), CIPHER.end(), padded.Value().begin()));
}

TEST(Aes256CbcTest, RejectsBadSizesAndBadPadding)
{
    // Key and IV are each one byte short of the required 32 and 16.
    const Bytes shortKey(31, 1);
    const Bytes shortIv(15, 1);
    EXPECT_FALSE(Aes256Cbc::Encrypt(shortKey, IV, PLAIN, Aes256Cbc::Padding::Pkcs7));
    EXPECT_FALSE(Aes256Cbc::Encrypt(KEY, shortIv, PLAIN, Aes256Cbc::Padding::Pkcs7));
    EXPECT_FALSE(Aes256Cbc::Encrypt(KEY, IV, Bytes(15, 0), Aes256Cbc::Padding::None));
    EXPECT_FALSE(Aes256Cbc::Decrypt(KEY, IV, Bytes(17, 0), Aes256Cbc::Padding::None));
    EXPECT_FALSE(Aes256Cbc::Decrypt(KEY, IV, Bytes(17, 0), Aes256Cbc::Padding::Pkcs7));
    // The NIST cipher text ends in no valid PKCS7 padding.
    auto bad = Aes256Cbc::Decrypt(KEY, IV, CIPHER, Aes256Cbc::Padding::Pkcs7);
    // The size is valid here, so the padding must cause the refusal: the decrypted text ends in
    // 0x51, or 81, more than a block can hold.
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.Error().find("padding"), std::string::npos);
}

} // namespace
} // namespace korveld
