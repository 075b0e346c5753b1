#pragma once

#include "engine/core/Result.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace korveld
{

/// Whether a date-time is a UTC time, a local time of this device's time zone, or of no stated zone.
enum class DateTimeKind
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

/// A calendar date and time of day in the proleptic Gregorian calendar from 0001-01-01 to 9999-12-31, counted in
/// ticks of 100 ns since 0001-01-01 00:00:00, with its kind. Comparisons look at the ticks only (as for the
/// same clock reading in two zones being different date-times unless converted first).
struct DateTime
{
    static constexpr std::int64_t TICKS_PER_MILLISECOND = 10'000;
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t TICKS_PER_DAY = 864'000'000'000;
    /// Ticks of 1970-01-01 00:00:00.
    static constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;
    /// Ticks of 9999-12-31 23:59:59.9999999, the last representable instant.
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;

    /// Broken-down form of a date-time.
    struct Parts
    {
        int year = 1;
        int month = 1; ///< 1..12
        int day = 1;   ///< 1..31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        /// Ticks below the millisecond, 0..9999.
        int subMillisecondTicks = 0;
    };

    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    /// The date-time of the given fields; an error when a field is out of its range (February 30, hour 24 ...).
    static engine::Result<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                              int second = 0, int millisecond = 0,
                                              DateTimeKind kind = DateTimeKind::Unspecified);
    /// 1970-01-01 UTC plus `milliseconds`, marked UTC; clamped to the representable range.
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);

    Parts ToParts() const;
    /// 0 Sunday .. 6 Saturday.
    int DayOfWeek() const;

    /// The same instant in UTC: a UTC time as it is, a local or unspecified time taken as local time of the
    /// device's time zone (localtime rules, daylight saving included).
    DateTime ToUniversalTime() const;
    /// The same instant as local time of the device: a local time as it is, UTC and unspecified times taken as UTC.
    DateTime ToLocalTime() const;

    /// Ticks added, clamped to the representable range; the kind is kept.
    DateTime AddTicks(std::int64_t delta) const;
    DateTime AddMilliseconds(std::int64_t milliseconds) const;
    DateTime AddSeconds(std::int64_t seconds) const;
    DateTime AddDays(std::int64_t days) const;

    /// "yyyy-MM-dd HH:mm:ss" (the form shown in lists and logs), no zone.
    std::string ToString() const;
    /// Round-trip ISO 8601: "yyyy-MM-ddTHH:mm:ss.fffffff" followed by "Z" for UTC, nothing otherwise (local times
    /// are written without offset).
    std::string ToIsoString() const;
    /// ISO 8601 as servers write it: "yyyy-MM-dd", optionally followed by "T" or a blank, "HH:mm" or "HH:mm:ss",
    /// optionally a fraction of up to 7 digits (more digits are cut), then optionally "Z" or an offset "+HH:mm" /
    /// "-HH:mm" / "+HHmm". With "Z" or an offset the result is converted to UTC and marked UTC; without it is
    /// unspecified. Anything else is an error.
    static engine::Result<DateTime> Parse(std::string_view text);

    auto operator<=>(const DateTime& other) const { return ticks <=> other.ticks; }
    bool operator==(const DateTime& other) const { return ticks == other.ticks; }
};

} // namespace korveld
