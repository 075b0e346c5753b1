#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace korveld::engine
{

/// One stored preference: a 32-bit integer, a float or a text. A key holds one type at a time.
using PrefsValue = std::variant<std::int32_t, float, std::string>;

/// Keys in byte order, so files are written in a fixed order.
using PrefsMap = std::map<std::string, PrefsValue, std::less<>>;

/// The versioned text format of the preferences and credential files:
///
///     <magic> 1
///     i <key> <decimal int32>
///     f <key> <shortest round-trip float>
///     s <key> <text>
///     end <entry count>
///
/// Lines end with "\n". Keys and texts are escaped so that any byte string survives: "\\" for a backslash, "\s" for
/// a space, "\n", "\r", "\t", and "\xHH" (two hex digits) for other control bytes and DEL; other bytes (UTF-8
/// included) stand as they are. Reading is strict: an unknown version, an unknown line kind, a bad escape or number,
/// a duplicate key, a missing or wrong "end" line, or anything after it rejects the whole text.
class PrefsCodec
{
public:
    /// Current format version.
    static constexpr int VERSION = 1;
    /// Upper bound on the size of a file this codec reads (bytes).
    static constexpr std::size_t MAX_TEXT_BYTES = 16u * 1024u * 1024u;

    /// Writes `entries` under the first-line word `magic`.
    static std::string Encode(std::string_view magic, const PrefsMap& entries);
    /// Reads a text written by Encode with the same `magic`; the error names the first bad line.
    static Result<PrefsMap> Decode(std::string_view magic, std::string_view text);

    /// Escapes one key or text field (see class comment).
    static std::string EscapeField(std::string_view raw);
    /// Reverses EscapeField; fails on a bad escape or a raw space or control byte.
    static Result<std::string> UnescapeField(std::string_view field);
};

} // namespace korveld::engine
