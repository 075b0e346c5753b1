#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korveld
{

/// A game-server session: the signed token the server issued and what it says (user, expiry). A session is
/// rebuilt from a stored token without asking the server: the token's claims are decoded locally and its
/// signature is left to the server, which checks it on the next request.
///
/// The token is a secret: it is never logged, and nothing here writes it anywhere.
class NakamaSession
{
public:
    /// Decodes a token (three base64url parts joined by "."; the middle one a JSON object with "uid", "exp" and
    /// optionally "usn" and "vrs"). An empty token, a malformed one, or one without "uid" or a numeric "exp" is
    /// an error (the message never holds the token).
    static engine::Result<NakamaSession> Restore(std::string_view token);

    const std::string& AuthToken() const { return mToken; }
    /// Expiry, Unix seconds.
    std::int64_t ExpireTime() const { return mExpireTime; }
    /// True from the expiry second on (now ≥ expiry), as the server counts it.
    bool IsExpired(std::int64_t nowUnixSeconds) const { return nowUnixSeconds >= mExpireTime; }
    const std::string& Username() const { return mUsername; }
    const std::string& UserId() const { return mUserId; }
    /// Session variables carried in the token (text values only).
    const std::map<std::string, std::string>& Vars() const { return mVars; }
    /// True when the authentication that made this session created the account.
    bool Created() const { return mCreated; }
    void SetCreated(bool created) { mCreated = created; }

private:
    std::string mToken;
    std::int64_t mExpireTime = 0;
    std::string mUsername;
    std::string mUserId;
    std::map<std::string, std::string> mVars;
    bool mCreated = false;
};

} // namespace korveld
