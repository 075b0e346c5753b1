/*
 * Builds the decimal strings of 0 to max once, padded to the digit count read from the format, so
 * that later lookups only index a vector and a text is set only when its content differs.
 */
#include "engine/ui/IntToCachedString.h"

#include "engine/core/Log.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>

namespace korveld::engine
{

namespace
{
/// The minimum digit count of a "Dn" format; 0 for "" and for a format this class does not know (logged).
int DigitsOf(const std::string& format)
{
    if (format.empty())
    {
        return 0;
    }
    int digits = 0;
    if ((format[0] == 'D' || format[0] == 'd') && format.size() > 1)
    {
        const auto [end, error] = std::from_chars(format.data() + 1, format.data() + format.size(), digits);
        // Parsing must end exactly at the end of the string: "D2" gives 2, while "D2x" falls
        // through to the warning.
        if (error == std::errc() && end == format.data() + format.size() && digits >= 0 && digits <= 20)
        {
            return digits;
        }
    }
    else if (format == "D" || format == "d")
    {
        return 0;
    }
    Log::Warning("unknown number format '" + format + "', using plain digits");
    return 0;
}
} // namespace

IntToCachedString::IntToCachedString(int max, const std::string& format)
{
    const int digits = DigitsOf(format);
    // A negative max counts as 0, so "0" is present at least and the clamp in Get has a valid
    // range.
    const int count = std::max(max, 0) + 1;
    mCachedStrings.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        std::string text = std::to_string(i);
        // With "D3", 7 becomes "007" and 1234 stays as it is.
        if (static_cast<int>(text.size()) < digits)
        {
            text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
        }
        mCachedStrings.push_back(std::move(text));
    }
}

const std::string& IntToCachedString::Get(int value) const
{
    const int last = static_cast<int>(mCachedStrings.size()) - 1;
    return mCachedStrings[static_cast<std::size_t>(std::clamp(value, 0, last))];
}

void IntToCachedString::UpdateText(Text& text, int value) const
{
    const std::string& wanted = Get(value);
    if (text.GetText() != wanted)
    {
        text.SetText(wanted);
    }
}

} // namespace korveld::engine
