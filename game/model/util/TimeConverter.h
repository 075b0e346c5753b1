#pragma once

#include "game/model/util/DateTime.h"

#include <cstdint>

namespace korveld
{

/// Date-times to and from the Unix time in milliseconds used in every server payload.
class TimeConverter
{
public:
    /// Milliseconds since 1970-01-01 00:00:00 UTC. A local or unspecified date-time is taken as local time and
    /// converted to UTC first; ticks below the millisecond are cut toward zero (so 1969-12-31 23:59:59.9999 UTC
    /// gives 0 as well).
    static std::int64_t ToUnixTimestamp(const DateTime& dateTime);
    /// 1970-01-01 00:00:00 UTC plus `milliseconds`, marked UTC (clamped to years 1..9999).
    static DateTime FromUnixTimestamp(std::int64_t milliseconds);
};

} // namespace korveld
