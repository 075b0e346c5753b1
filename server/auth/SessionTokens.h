#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::server
{

/// The claims of a session or refresh token.
struct TokenClaims
{
    /// "tid": the token's own id.
    std::string TokenId;
    /// "uid", "usn".
    std::string UserId;
    std::string Username;
    /// "vrs": session variables (an object of strings); left out when empty.
    nlohmann::json Vars = nlohmann::json::object();
    /// "exp", "iat": Unix seconds.
    std::int64_t Expires = 0;
    std::int64_t IssuedAt = 0;
};

/// HS256 JSON web tokens. The signing key of a token is derived from the server key, a server-wide generation
/// and the account's generation, so bumping either generation invalidates every token signed before.
class SessionTokens
{
public:
    SessionTokens(std::string sessionKey, std::string refreshKey)
        : mSessionKey(std::move(sessionKey)), mRefreshKey(std::move(refreshKey))
    {
    }

    /// A signed token carrying `claims`.
    std::string Issue(const TokenClaims& claims, std::int64_t serverGeneration, std::int64_t userGeneration,
                      bool refresh) const;
    /// The claims of a well-formed HS256 token, without checking its signature; none when it is malformed or lacks
    /// "uid" or "exp".
    static std::optional<TokenClaims> Decode(std::string_view token);
    /// True when the signature matches the key of these generations (constant-time comparison).
    bool VerifySignature(std::string_view token, std::int64_t serverGeneration, std::int64_t userGeneration,
                         bool refresh) const;

private:
    std::string SigningKey(std::int64_t serverGeneration, std::int64_t userGeneration, bool refresh) const;

    std::string mSessionKey;
    std::string mRefreshKey;
};

} // namespace korveld::server
