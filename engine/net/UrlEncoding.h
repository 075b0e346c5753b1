#pragma once

#include <string>
#include <string_view>

namespace korveld::engine
{

/// Percent-encodes every byte of `text` except the unreserved characters A-Z a-z 0-9 "-" "." "_" "~" (RFC 3986),
/// so the result is safe as a path segment or a query value.
std::string UrlEncode(std::string_view text);

/// Form encoding (as query values and the texts a server keeps encoded are written): a blank becomes "+";
/// letters, digits and ! ( ) * - . _ stay; every other byte becomes "%" and two upper-case hexadecimal digits.
std::string FormEncode(std::string_view text);
/// The reverse of form encoding: "+" becomes a blank and "%" with two hexadecimal digits (either case) the byte
/// they give; a "%" without two digits stays as it is. The bytes come back as they were (UTF-8 for text).
std::string FormDecode(std::string_view text);

} // namespace korveld::engine
