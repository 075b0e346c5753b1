#pragma once

#include <string>
#include <string_view>

namespace korveld::engine
{

/// `text` with the user name and password of every address in it replaced by "***"
/// ("https://user:secret@host/x" becomes "https://***@host/x"), so addresses can be logged without their
/// credentials. Text without such addresses comes back unchanged.
std::string RedactUrlCredentials(std::string_view text);

} // namespace korveld::engine
