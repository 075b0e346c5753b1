#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korveld::textfields
{

/// Splits `text` at every `separator`, keeping empty pieces ("a;;" gives "a", "", "").
std::vector<std::string_view> Split(std::string_view text, char separator);
/// `text` without leading and trailing blanks (space, tab, CR, LF, VT, FF).
std::string_view Trim(std::string_view text);
/// A 32-bit decimal integer: surrounding blanks and one leading sign allowed, digits only otherwise, in range.
std::optional<std::int32_t> ParseInt32(std::string_view text);
/// "True" or "False" in any letter case, surrounding blanks allowed.
std::optional<bool> ParseBool(std::string_view text);
/// True when `text` holds any of the characters of `characters`.
bool ContainsAny(std::string_view text, std::string_view characters);

} // namespace korveld::textfields
