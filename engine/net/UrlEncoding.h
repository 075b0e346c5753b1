#pragma once

#include <string>
#include <string_view>

namespace korveld::engine
{

/// Percent-encodes every byte of `text` except the unreserved characters A-Z a-z 0-9 "-" "." "_" "~" (RFC 3986),
/// so the result is safe as a path segment or a query value.
std::string UrlEncode(std::string_view text);

} // namespace korveld::engine
