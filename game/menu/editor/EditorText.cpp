/*
 * Fills one placeholder in a translated text and writes numbers with one decimal and thousands
 * commas.
 */
#include "game/menu/editor/EditorText.h"

#include <cmath>
#include <cstdio>

namespace korveld::menu
{

std::string FillFormat(const std::string& format, const std::string& value)
{
    std::string out = format;
    if (const auto at = out.find("{0}"); at != std::string::npos)
    {
        // 3 is the length of "{0}".
        out.replace(at, 3, value);
    }
    return out;
}

std::string FormatOneDecimal(float value)
{
    // Infinity and NaN print as words without a decimal point, which the splitting below relies
    // on.
    if (!std::isfinite(value))
    {
        return "0.0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(value));
    std::string text(buffer);
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t digitsStart = negative ? 1 : 0;
    const std::size_t point = text.find('.');
    // Grouping works on the rounded text, so 999.95 becomes "1000.0" first and then "1,000.0".
    std::string whole = text.substr(digitsStart, point - digitsStart);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i)
    {
        // For "12345" the comma comes at i = 2, where three digits remain: "12,345".
        if (i > 0 && (whole.size() - i) % 3 == 0)
        {
            grouped += ',';
        }
        grouped += whole[i];
    }
    return (negative ? "-" : "") + grouped + text.substr(point);
}

} // namespace korveld::menu
