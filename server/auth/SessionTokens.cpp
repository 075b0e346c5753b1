/*
 * Builds and checks HS256 tokens of the form header.payload.signature. Issue signs the first two
 * parts with a key that SigningKey derives from the configured key and two generation numbers. A
 * caller holding a token runs Decode first, because the user id it yields is needed to look up the
 * generation that VerifySignature takes. Decode alone proves nothing about who made the token, so
 * its claims count only once VerifySignature has answered true for the same text.
 */
#include "server/auth/SessionTokens.h"

#include "server/store/TextUtil.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace korveld::server
{

namespace
{

constexpr std::string_view HEADER = "{\"alg\":\"HS256\",\"typ\":\"JWT\"}";

// Returns the raw digest bytes, 32 for SHA-256, not hex. The string is built with an explicit size
// because the digest may contain zero bytes.
std::string HmacSha256(std::string_view key, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &size);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

} // namespace

std::string SessionTokens::SigningKey(std::int64_t serverGeneration, std::int64_t userGeneration, bool refresh) const
{
    const std::string& base = refresh ? mRefreshKey : mSessionKey;
    if (serverGeneration == 0 && userGeneration == 0)
    {
        // Generation 0 signs with the configured key itself, as the reference server does.
        return base;
    }
    // The colon between the numbers keeps pairs apart: generations 1 and 12 give
    // "generation:1:12", while 11 and 2 give "generation:11:2". Changing this text changes the
    // derived keys, so tokens signed under a non-zero generation would stop verifying.
    return HmacSha256(base, "generation:" + std::to_string(serverGeneration) + ":" + std::to_string(userGeneration));
}

std::string SessionTokens::Issue(const TokenClaims& claims, std::int64_t serverGeneration,
                                 std::int64_t userGeneration, bool refresh) const
{
    // The ordered type keeps the claims in the order they are added here; plain nlohmann::json
    // would sort them by name.
    nlohmann::ordered_json payload;
    payload["tid"] = claims.TokenId;
    payload["uid"] = claims.UserId;
    payload["usn"] = claims.Username;
    if (claims.Vars.is_object() && !claims.Vars.empty())
    {
        payload["vrs"] = claims.Vars;
    }
    payload["exp"] = claims.Expires;
    payload["iat"] = claims.IssuedAt;
    const std::string signingInput =
        TextUtil::Base64Encode(HEADER, true) + "." + TextUtil::Base64Encode(payload.dump(), true);
    const std::string signature = HmacSha256(SigningKey(serverGeneration, userGeneration, refresh), signingInput);
    return signingInput + "." + TextUtil::Base64Encode(signature, true);
}

std::optional<TokenClaims> SessionTokens::Decode(std::string_view token)
{
    const std::size_t first = token.find('.');
    // The second search runs only if the first found a dot, and a third dot is refused below, so
    // exactly three parts get through.
    const std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    {
        return std::nullopt;
    }
    auto header = TextUtil::Base64Decode(token.substr(0, first));
    auto body = TextUtil::Base64Decode(token.substr(first + 1, second - first - 1));
    if (!header || !body)
    {
        return std::nullopt;
    }
    nlohmann::json headerJson = nlohmann::json::parse(*header, nullptr, false);
    auto alg = headerJson.is_object() ? headerJson.find("alg") : headerJson.end();
    // Only HS256 is accepted, so a token that names "none" or another algorithm is refused before
    // its claims are read.
    if (!headerJson.is_object() || alg == headerJson.end() || !alg->is_string() || alg->get<std::string>() != "HS256")
    {
        return std::nullopt;
    }
    nlohmann::json claims = nlohmann::json::parse(*body, nullptr, false);
    if (!claims.is_object())
    {
        return std::nullopt;
    }
    auto uid = claims.find("uid");
    auto exp = claims.find("exp");
    if (uid == claims.end() || !uid->is_string() || exp == claims.end() || !exp->is_number_integer())
    {
        return std::nullopt;
    }
    TokenClaims out;
    out.UserId = uid->get<std::string>();
    out.Expires = exp->get<std::int64_t>();
    // The remaining claims are optional: one that is absent or of the wrong type leaves the
    // default in TokenClaims and does not fail the token.
    if (auto it = claims.find("tid"); it != claims.end() && it->is_string())
    {
        out.TokenId = it->get<std::string>();
    }
    if (auto it = claims.find("usn"); it != claims.end() && it->is_string())
    {
        out.Username = it->get<std::string>();
    }
    if (auto it = claims.find("iat"); it != claims.end() && it->is_number_integer())
    {
        out.IssuedAt = it->get<std::int64_t>();
    }
    if (auto it = claims.find("vrs"); it != claims.end() && it->is_object())
    {
        out.Vars = *it;
    }
    return out;
}

bool SessionTokens::VerifySignature(std::string_view token, std::int64_t serverGeneration,
                                    std::int64_t userGeneration, bool refresh) const
{
    const std::size_t last = token.rfind('.');
    if (last == std::string_view::npos)
    {
        return false;
    }
    auto signature = TextUtil::Base64Decode(token.substr(last + 1));
    if (!signature)
    {
        return false;
    }
    // The signature covers the text before the last dot exactly as received; nothing is decoded
    // and encoded again.
    const std::string expected = HmacSha256(SigningKey(serverGeneration, userGeneration, refresh), token.substr(0, last));
    // The sizes must match first, since CRYPTO_memcmp reads expected.size() bytes from both
    // buffers.
    return signature->size() == expected.size() &&
           CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) == 0;
}

} // namespace korveld::server
