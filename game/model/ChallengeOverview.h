#pragma once

#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// Summary of competitions that arrives with the application configuration, in five groups.
class ChallengeOverview
{
public:
    struct Entry
    {
        std::string Id;
        std::string Name;
        bool Active = false;
        DateTime EndDate;
        ChallengeFlags Flags = ChallengeFlags::None;
        /// The server's status number.
        std::int32_t Status = 0;
    };

    void Clear();

    std::vector<Entry> Official;
    std::vector<Entry> Featured;
    std::vector<Entry> Community;
    std::vector<Entry> Collections;
    std::vector<Entry> Tutorials;
};

} // namespace korveld
