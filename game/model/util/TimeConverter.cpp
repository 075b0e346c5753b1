#include "game/model/util/TimeConverter.h"

namespace korveld
{

std::int64_t TimeConverter::ToUnixTimestamp(const DateTime& dateTime)
{
    const DateTime utc = dateTime.ToUniversalTime();
    // Integer division truncates toward zero, as the payloads expect for times just before 1970.
    return (utc.ticks - DateTime::UNIX_EPOCH_TICKS) / DateTime::TICKS_PER_MILLISECOND;
}

DateTime TimeConverter::FromUnixTimestamp(std::int64_t milliseconds)
{
    return DateTime::FromUnixMilliseconds(milliseconds);
}

} // namespace korveld
