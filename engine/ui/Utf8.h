#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korveld::engine::Utf8
{

/// The character shown for bytes that are not valid UTF-8.
inline constexpr char32_t REPLACEMENT = 0xFFFD;

/// Decodes the code point that starts at `text[index]` and moves `index` past it. A malformed sequence (stray
/// continuation byte, truncated or overlong sequence, surrogate, value above U+10FFFF) answers REPLACEMENT and moves
/// past its longest valid prefix (at least one byte), so each bad spot shows one replacement character.
/// `index` must be below text.size().
char32_t Next(std::string_view text, std::size_t& index);
/// Every code point of `text`, malformed sequences as REPLACEMENT.
std::u32string Decode(std::string_view text);
/// Appends the UTF-8 form of `codePoint`; surrogates and values above U+10FFFF append REPLACEMENT.
void Append(std::string& out, char32_t codePoint);
std::string Encode(std::u32string_view codePoints);
/// Number of code points (malformed sequences count as one each).
std::size_t Length(std::string_view text);
/// Whether `text` is well-formed UTF-8.
bool IsValid(std::string_view text);

} // namespace korveld::engine::Utf8
