#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korveld
{

/// The 249 officially assigned ISO 3166-1 alpha-2 country codes in alphabetical order, numbered from 0
/// ("AD" 0, "AT" 11, "CH" 42, "DE" 56, "GB" 76, "US" 232, "ZW" 248). Replays store a country as its index in this
/// table, so the table is frozen: entries are never inserted, removed or reordered.
class CountryCodes
{
public:
    static constexpr std::size_t COUNT = 249;

    /// Every code in index order.
    static const std::array<std::string_view, COUNT>& All();
    /// The code at `index`, or the empty text when the index is out of range.
    static std::string_view CodeAt(int index);
    /// The index of `code` (exact, upper-case two letters), or -1 when it is not in the table.
    static int IndexOf(std::string_view code);
};

} // namespace korveld
