#pragma once

#include "game/model/util/Base64.h"

#include <string>
#include <string_view>

namespace korveld::testing
{

/// Base64url without padding, as tokens carry their parts.
inline std::string Base64Url(std::string_view bytes)
{
    std::string text = Base64::Encode(bytes);
    while (!text.empty() && text.back() == '=')
    {
        text.pop_back();
    }
    for (char& c : text)
    {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

/// A session token with the given claims text and a signature the client never checks.
inline std::string MakeTestToken(std::string_view claimsJson)
{
    return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(claimsJson) + ".c2lnbmF0dXJl";
}

} // namespace korveld::testing
