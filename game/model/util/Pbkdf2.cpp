/*
 * Derives key bytes from a password and salt through OpenSSL's PBKDF2-HMAC-SHA1, reporting bad
 * parameters or a failed derivation as a failed Result.
 */
#include "game/model/util/Pbkdf2.h"

#include <openssl/evp.h>

#include <climits>

namespace korveld
{

engine::Result<std::vector<std::uint8_t>> Pbkdf2::HmacSha1(std::span<const std::uint8_t> password,
                                                           std::span<const std::uint8_t> salt, int iterations,
                                                           std::size_t length)
{
    using R = engine::Result<std::vector<std::uint8_t>>;
    // OpenSSL takes these sizes as int, so the upper bounds keep the casts below from changing a
    // value. An empty password or salt is accepted; a request for zero output bytes is not.
    if (iterations < 1 || length == 0 || length > INT_MAX || password.size() > INT_MAX || salt.size() > INT_MAX)
    {
        return R::Fail("pbkdf2: invalid parameters");
    }
    std::vector<std::uint8_t> key(length);
    // OpenSSL wants a non-null pointer even for an empty password.
    static const std::uint8_t EMPTY = 0;
    const auto* pass = password.empty() ? &EMPTY : password.data();
    if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(pass), static_cast<int>(password.size()),
                               salt.empty() ? &EMPTY : salt.data(), static_cast<int>(salt.size()), iterations,
                               static_cast<int>(length), key.data()) != 1)
    {
        return R::Fail("pbkdf2: key derivation failed");
    }
    return R::Ok(std::move(key));
}

} // namespace korveld
