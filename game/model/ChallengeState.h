#pragma once

#include <cstdint>

namespace korveld
{

/// State of a competition or of one of its events.
enum class ChallengeState : std::int32_t
{
    Upcoming = 0,
    Active = 1,
    Finished = 2,
    Closed = 3,
};

/// How players are admitted to a competition.
enum class ChallengeAdmissionType : std::int32_t
{
    Public = 0,
    RegisterByCode = 1,
    Private = 2,
};

} // namespace korveld
