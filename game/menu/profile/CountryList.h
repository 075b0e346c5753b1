#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveld::menu
{

/// The countries a player can show on the dress: every assigned two-letter code, in a fixed order, and the text
/// shown for each (the code itself; the game ships no translated country names).
class CountryList
{
public:
    /// The codes in the order the country chooser lists them.
    static std::vector<std::string_view> SortedCodes();
    /// The text shown for a code.
    static std::string Name(std::string_view code);
};

} // namespace korveld::menu
