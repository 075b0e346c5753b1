#include "game/menu/profile/CountryList.h"

#include "game/model/util/CountryCodes.h"

namespace korveld::menu
{

std::vector<std::string_view> CountryList::SortedCodes()
{
    const auto& all = CountryCodes::All();
    return {all.begin(), all.end()};
}

std::string CountryList::Name(std::string_view code)
{
    return std::string(code);
}

} // namespace korveld::menu
