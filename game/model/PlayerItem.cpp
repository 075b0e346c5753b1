/*
 * Sorts item types into outfit parts and others, and builds icon file names from type and display
 * name.
 */
#include "game/model/PlayerItem.h"

namespace korveld
{

bool PlayerItem::IsOutfitItemType(EPlayerItemType itemType)
{
    switch (itemType)
    {
    case EPlayerItemType::Dress:
    case EPlayerItemType::Helmet:
    case EPlayerItemType::Boots:
    case EPlayerItemType::Ski:
    case EPlayerItemType::Gloves:
    case EPlayerItemType::Goggles:
    case EPlayerItemType::Sticks:
        return true;
    default:
        return false;
    }
}

std::string PlayerItem::IconFilename() const
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = Name.size();
    while (begin < end && isBlank(Name[begin]))
    {
        ++begin;
    }
    while (end > begin && isBlank(Name[end - 1]))
    {
        --end;
    }
    // For "  Red Star " begin is 2 and end is 10, which leaves "Red Star". A name of blanks only
    // gives an empty string, so the result is just the type and "_".
    std::string name = Name.substr(begin, end - begin);
    for (char& c : name)
    {
        if (c == ' ')
        {
            c = '_';
        }
    }
    return std::string(ToString(OutfitPart)) + "_" + name;
}

} // namespace korveld
