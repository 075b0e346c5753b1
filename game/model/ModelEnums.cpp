/*
 * Turns enumeration values into fixed texts and, for race types, a text back into its value. The
 * switches have no default label, so a number outside the enumeration, such as one cast from
 * stored data, falls through to the return after the switch.
 */
#include "game/model/ModelEnums.h"

namespace korveld
{

const char* ToString(TrackRaceType type)
{
    switch (type)
    {
    case TrackRaceType::Downhill:
        return "Downhill";
    case TrackRaceType::SuperG:
        return "SuperG";
    case TrackRaceType::Slalom:
        return "Slalom";
    case TrackRaceType::Free:
        return "Free";
    }
    return nullptr;
}

const char* WeatherName(WeatherType weather)
{
    switch (weather)
    {
    case WeatherType::Sun:
        return "Sun";
    case WeatherType::Snow:
        return "Snow";
    case WeatherType::Ice:
        return "Ice";
    }
    return "Unknown";
}

bool ParseRaceType(std::string_view text, TrackRaceType& type)
{
    for (TrackRaceType candidate :
         {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom, TrackRaceType::Free})
    {
        // The text comes from ToString, so both directions share one spelling. The comparison is
        // exact: "slalom" in lower case matches nothing. Only named enumerators may stand in the
        // candidate list, because ToString answers null for other values and a null cannot be
        // compared with a string_view.
        if (text == ToString(candidate))
        {
            type = candidate;
            return true;
        }
    }
    return false;
}

const char* ToString(EPlayerItemType type)
{
    switch (type)
    {
    case EPlayerItemType::Dress:
        return "Dress";
    case EPlayerItemType::Helmet:
        return "Helmet";
    case EPlayerItemType::Boots:
        return "Boots";
    case EPlayerItemType::Ski:
        return "Ski";
    case EPlayerItemType::Gloves:
        return "Gloves";
    case EPlayerItemType::Startpoints:
        return "Startpoints";
    case EPlayerItemType::Creationpoints:
        return "Creationpoints";
    case EPlayerItemType::Token:
        return "Token";
    case EPlayerItemType::Goggles:
        return "Goggles";
    case EPlayerItemType::Sticks:
        return "Sticks";
    }
    return "Unknown";
}

} // namespace korveld
