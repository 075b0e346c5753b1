#pragma once

#include <string>

namespace korveld::menu
{

/// `format` with its first "{0}" replaced by `value` (unchanged when it has none).
std::string FillFormat(const std::string& format, const std::string& value);
/// One decimal with a comma between thousands, as an English number format writes it ("1,234.5", "-0.3").
std::string FormatOneDecimal(float value);

} // namespace korveld::menu
