#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveld::menu
{

/// The countries a player can show on the dress: every assigned two-letter code, ordered by its English short name,
/// with that name and its flag picture.
class CountryList
{
public:
    /// The codes in the order the country chooser lists them.
    static std::vector<std::string_view> SortedCodes();
    /// The country's name; a code the list does not know is shown as it is.
    static std::string Name(std::string_view code);
    /// The sprite path of the country's flag; the unknown-country flag for a code without a flag of its own.
    static std::string FlagSprite(std::string_view code);
};

} // namespace korveld::menu
