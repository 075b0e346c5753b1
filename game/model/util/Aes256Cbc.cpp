/*
 * Encrypts and decrypts whole byte buffers with AES-256 in CBC mode through OpenSSL's EVP
 * interface. Both public methods go to Run, which checks the sizes, sets up a context for one
 * direction, passes the input through it and trims the output to the bytes produced. Each call
 * makes its own context, so no state carries over between calls.
 */
#include "game/model/util/Aes256Cbc.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace korveld
{

namespace
{

using Bytes = std::vector<std::uint8_t>;
using R = engine::Result<Bytes>;

struct ContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

R Run(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
      std::span<const std::uint8_t> input, Aes256Cbc::Padding padding)
{
    const char* what = encrypt ? "aes encrypt: " : "aes decrypt: ";
    if (key.size() != Aes256Cbc::KEY_SIZE)
    {
        return R::Fail(std::string(what) + "key must be 32 bytes");
    }
    if (iv.size() != Aes256Cbc::BLOCK_SIZE)
    {
        return R::Fail(std::string(what) + "initialisation vector must be 16 bytes");
    }
    // Only padded encryption takes an arbitrary length, since PKCS #7 fills up the last block; 20
    // bytes become 32.
    const bool wholeBlocksNeeded = !encrypt || padding == Aes256Cbc::Padding::None;
    if (wholeBlocksNeeded && input.size() % Aes256Cbc::BLOCK_SIZE != 0)
    {
        return R::Fail(std::string(what) + "length " + std::to_string(input.size()) +
                       " is not a whole number of 16-byte blocks");
    }
    // EVP lengths are int; staying one block below INT_MAX also keeps written + finalWritten from
    // overflowing.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - Aes256Cbc::BLOCK_SIZE)
    {
        return R::Fail(std::string(what) + "input too large");
    }
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    {
        return R::Fail(std::string(what) + "cipher set-up failed");
    }
    EVP_CIPHER_CTX_set_padding(context.get(), padding == Aes256Cbc::Padding::Pkcs7 ? 1 : 0);
    // Padding can add a full block, so 16 input bytes need 32; the surplus is cut off by the
    // resize at the end.
    Bytes out(input.size() + Aes256Cbc::BLOCK_SIZE);
    int written = 0;
    int finalWritten = 0;
    // An empty span may hold a null pointer, so the update gets a valid address with length 0
    // instead.
    static const std::uint8_t EMPTY = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, input.empty() ? &EMPTY : input.data(),
                         static_cast<int>(input.size())) != 1)
    {
        return R::Fail(std::string(what) + "cipher failed");
    }
    if (EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) != 1)
    {
        return R::Fail(std::string(what) + (encrypt ? "cipher failed" : "bad padding (wrong key or damaged data)"));
    }
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return R::Ok(std::move(out));
}

} // namespace

R Aes256Cbc::Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                     std::span<const std::uint8_t> plain, Padding padding)
{
    return Run(true, key, iv, plain, padding);
}

R Aes256Cbc::Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                     std::span<const std::uint8_t> cipher, Padding padding)
{
    return Run(false, key, iv, cipher, padding);
}

} // namespace korveld
