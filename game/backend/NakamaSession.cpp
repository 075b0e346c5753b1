/*
 * Rebuilds a session from the text of its token, without contacting the server. Restore splits the
 * token at its dots, decodes the middle part from base64url and reads the claims from the JSON
 * inside. The user id and expiry are required, while the username and variables are optional. A
 * failure at any step returns an error, so no half-filled session gets out.
 */
#include "game/backend/NakamaSession.h"

#include "game/model/util/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace korveld
{

namespace
{
/// Largest token accepted for decoding (real ones are a few hundred bytes).
constexpr std::size_t MAX_TOKEN_BYTES = 16u * 1024u;

/// Base64url without padding (as JWTs carry their parts) decoded through the strict standard decoder.
engine::Result<std::string> DecodeBase64Url(std::string_view text)
{
    // Four characters carry three bytes, so a single character left over holds just six bits and
    // cannot form a byte.
    if (text.size() % 4 == 1)
    {
        return engine::Result<std::string>::Fail("bad base64url length");
    }
    std::string standard(text);
    for (char& c : standard)
    {
        if (c == '-')
        {
            c = '+';
        }
        else if (c == '_')
        {
            c = '/';
        }
        else if (c == '+' || c == '/' || c == '=')
        {
            // These belong to the standard alphabet or its padding; without this check they would
            // pass the decoder below unnoticed.
            return engine::Result<std::string>::Fail("not base64url");
        }
    }
    // Restores the padding: 6 characters get two "=", 7 get one. The outer remainder turns 4 into
    // 0 for lengths already divisible by four.
    standard.append((4 - standard.size() % 4) % 4, '=');
    auto bytes = Base64::Decode(standard);
    if (!bytes)
    {
        return engine::Result<std::string>::Fail(bytes.Error());
    }
    return engine::Result<std::string>::Ok(std::string(bytes.Value().begin(), bytes.Value().end()));
}
} // namespace

engine::Result<NakamaSession> NakamaSession::Restore(std::string_view token)
{
    using R = engine::Result<NakamaSession>;
    if (token.empty())
    {
        return R::Fail("empty session token");
    }
    if (token.size() > MAX_TOKEN_BYTES)
    {
        return R::Fail("session token too long");
    }
    const std::size_t first = token.find('.');
    // Exactly two dots are required. In "a.b.c" they are at 1 and 3, so the middle part starts at
    // 2 and has length 1.
    const std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        token.find('.', second + 1) != std::string_view::npos)
    {
        return R::Fail("session token is not three parts");
    }
    auto payload = DecodeBase64Url(token.substr(first + 1, second - first - 1));
    if (!payload)
    {
        return R::Fail("session token claims are not base64url: " + payload.Error());
    }
    const nlohmann::json claims = nlohmann::json::parse(payload.Value(), nullptr, false);
    if (claims.is_discarded() || !claims.is_object())
    {
        return R::Fail("session token claims are not a JSON object");
    }
    NakamaSession session;
    auto uid = claims.find("uid");
    if (uid == claims.end() || !uid->is_string() || uid->get_ref<const std::string&>().empty())
    {
        return R::Fail("session token has no user id");
    }
    session.mUserId = uid->get<std::string>();
    auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number())
    {
        return R::Fail("session token has no expiry");
    }
    if (exp->is_number_integer())
    {
        // Unsigned values beyond the signed range are clamped, so a huge expiry stays in the far
        // future instead of turning negative.
        session.mExpireTime = exp->is_number_unsigned()
                                  ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                        exp->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                  : exp->get<std::int64_t>();
    }
    else
    {
        const double seconds = exp->get<double>();
        // The limit is below 2^53, where a double still represents whole seconds exactly, and far
        // inside the range of the cast.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        {
            return R::Fail("session token expiry out of range");
        }
        // Rounds down, also below zero: 1.5 becomes 1 and -1.5 becomes -2.
        session.mExpireTime = static_cast<std::int64_t>(std::floor(seconds));
    }
    if (auto usn = claims.find("usn"); usn != claims.end() && usn->is_string())
    {
        session.mUsername = usn->get<std::string>();
    }
    if (auto vrs = claims.find("vrs"); vrs != claims.end() && vrs->is_object())
    {
        for (const auto& [key, value] : vrs->items())
        {
            // Variables that are not text are skipped without failing the session.
            if (value.is_string())
            {
                session.mVars[key] = value.get<std::string>();
            }
        }
    }
    // The session keeps its own copy, as the view belongs to the caller.
    session.mToken = std::string(token);
    return R::Ok(std::move(session));
}

} // namespace korveld
