#pragma once

#include "game/model/ModelEnums.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// A recorded run as the server hands it out.
class ReplayData
{
public:
    /// The encoded input stream of the run.
    std::string InputStreamData;
    std::int32_t FinishTimeMsec = 0;
    std::string PlayerId;
    std::string PlayerName;
    WeatherType Weather = WeatherType::Sun;
    std::int32_t Season = 0;
};

} // namespace korveld
