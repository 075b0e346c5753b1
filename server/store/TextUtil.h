#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::server
{

/// Small text helpers shared by the server's layers.
class TextUtil
{
public:
    /// A random version 4 UUID in lower-case hex with dashes (OpenSSL's generator).
    static std::string NewUuid();
    /// True for a UUID in the 8-4-4-4-12 hex form (either case).
    static bool IsUuid(std::string_view text);
    /// Lower-case hex of the MD5 / SHA-256 of `text`.
    static std::string Md5Hex(std::string_view text);
    static std::string Sha256Hex(std::string_view text);
    /// `count` random bytes as lower-case hex (secrets, one-time tokens).
    static std::string RandomHex(std::size_t count);
    /// Unix seconds as RFC 3339 in UTC with whole seconds ("2026-01-02T10:00:00Z").
    static std::string Rfc3339(std::int64_t unixSeconds);
    /// JSON text in the normalised form the store hands back: object keys ordered by length and then bytewise,
    /// a blank after every colon and comma (how a JSONB column prints a value).
    static std::string NormalizedJson(const nlohmann::json& value);
    /// Standard Base64 with padding; the URL-safe form ("-_", no padding) when `urlSafe`.
    static std::string Base64Encode(std::string_view bytes, bool urlSafe = false);
    /// Decodes either alphabet, padded or not; none for any other character or a bad length.
    static std::optional<std::string> Base64Decode(std::string_view text);
    /// Lower-case ASCII letters (e-mail addresses, ids).
    static std::string LowerAscii(std::string_view text);
    /// Percent-decoding of a query or form value ("+" is a blank).
    static std::string UrlDecode(std::string_view text);
    /// Form encoding: letters, digits and "-._~" stay, a blank becomes "+", anything else %XX.
    static std::string UrlEncode(std::string_view text);
    /// Text safe inside XML or HTML element content and attribute values.
    static std::string XmlEscape(std::string_view text);
    /// True when `text` is valid UTF-8.
    static bool IsValidUtf8(std::string_view text);
    /// Number of code points of valid UTF-8 text.
    static std::size_t Utf8Length(std::string_view text);
};

} // namespace korveld::server
