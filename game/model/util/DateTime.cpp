/*
 * Keeps calendar time as a count of ticks since 0001-01-01 plus a kind, and converts it to and
 * from date fields, local time and ISO 8601 text. Two inverse day-count functions carry the
 * calendar work, and most of the rest is tick arithmetic around them. Additions that leave the
 * range stop at 0 or MAX_TICKS instead of failing, whereas FromParts and Parse answer an error for
 * bad fields. Conversions between UTC and local time ask the C library, so they depend on the time
 * zone of the process.
 */
#include "game/model/util/DateTime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace korveld
{

namespace
{

constexpr std::int64_t TICKS_PER_MINUTE = 60 * DateTime::TICKS_PER_SECOND;
constexpr std::int64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table; February has 28 days in 1900 and 29
// in 2000.
int DaysInMonth(int year, int month)
{
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

/// Days since 0001-01-01 of a valid date (civil-from-days arithmetic on 400-year eras, shifted so March is the
/// first month and the leap day ends the year).
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // January and February count to the year before. For 1970-01-01 that gives y = 1969, era 4,
    // year of era 369, day of year 306 and day of era 135080, so 4 * 146097 + 135080 - 306 =
    // 719162.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = y / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthIndex = (month + 9) % 12; // March = 0
    // The fraction yields the days before each month counted from March: 0, 31, 61, 92 and so on.
    const std::int64_t dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 0000-03-01 is day 0 of this count; 0001-01-01 lies 306 days later.
    return era * 146097 + dayOfEra - 306;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    const std::int64_t z = days + 306;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, it gives
    // (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t ClampTicks(std::int64_t ticks)
{
    return std::clamp<std::int64_t>(ticks, 0, DateTime::MAX_TICKS);
}

/// a + b clamped to the representable range, without signed overflow.
std::int64_t AddClamped(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
    {
        // Overflow needs two operands of the same sign, so the sign of b tells which end was
        // passed.
        return b > 0 ? DateTime::MAX_TICKS : 0;
    }
    return ClampTicks(sum);
}

// Saturates at the 64-bit limits, not at the date range, because the product may be a negative
// step; AddClamped then brings the sum into range. The factor must be positive, as only the sign
// of value picks the limit.
std::int64_t MultiplyClamped(std::int64_t value, std::int64_t factor)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(value, factor, &product))
    {
        return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return product;
}

/// Offset of local time from UTC at the UTC instant `utcSeconds` (seconds since 1970), in seconds.
std::int64_t LocalOffsetAtUtc(std::int64_t utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
    {
        return 0;
    }
    return local.tm_gmtoff;
}

/// UTC seconds since 1970 of the local wall time `localSeconds` (seconds since 1970 as if it were UTC). A wall
/// time skipped by a daylight-saving change or met twice resolves as mktime resolves it.
std::int64_t UtcFromLocalWall(std::int64_t localSeconds)
{
    // Rounds down so that times before 1970 keep a non-negative second of day: -1 gives day -1 and
    // second 86399.
    const std::int64_t days = localSeconds >= 0 ? localSeconds / 86400 : (localSeconds - 86399) / 86400;
    const std::int64_t secondOfDay = localSeconds - days * 86400;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days + DateTime::UNIX_EPOCH_TICKS / DateTime::TICKS_PER_DAY, year, month, day);
    std::tm wall{};
    wall.tm_year = year - 1900;
    wall.tm_mon = month - 1;
    wall.tm_mday = day;
    wall.tm_hour = static_cast<int>(secondOfDay / 3600);
    wall.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    wall.tm_sec = static_cast<int>(secondOfDay % 60);
    // A negative value has mktime work out for itself whether daylight saving is in force.
    wall.tm_isdst = -1;
    const std::time_t utc = std::mktime(&wall);
    if (utc == static_cast<std::time_t>(-1))
    {
        // mktime cannot say -1 apart from failure; fall back on the offset at the wall time read as UTC.
        return localSeconds - LocalOffsetAtUtc(localSeconds);
    }
    return static_cast<std::int64_t>(utc);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds towards minus infinity for a positive b: -11 by 10 gives -(20 / 10) = -2, where plain
    // division gives -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

engine::Result<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                             int millisecond, DateTimeKind kind)
{
    // The month is tested before DaysInMonth looks it up, and the short-circuit keeps a bad month
    // out of the table. Second 60 and hour 24 are refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    {
        return engine::Result<DateTime>::Fail("date-time field out of range");
    }
    DateTime result;
    result.ticks = DaysFromCivil(year, month, day) * TICKS_PER_DAY + hour * TICKS_PER_HOUR + minute * TICKS_PER_MINUTE +
                   second * TICKS_PER_SECOND + millisecond * TICKS_PER_MILLISECOND;
    result.kind = kind;
    return engine::Result<DateTime>::Ok(result);
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds)
{
    DateTime result;
    result.ticks = AddClamped(UNIX_EPOCH_TICKS, MultiplyClamped(milliseconds, TICKS_PER_MILLISECOND));
    result.kind = DateTimeKind::Utc;
    return result;
}

DateTime::Parts DateTime::ToParts() const
{
    // An out-of-range count is pulled to the nearest end, so the divisions below never see a
    // negative value.
    const std::int64_t t = ClampTicks(ticks);
    Parts parts;
    CivilFromDays(t / TICKS_PER_DAY, parts.year, parts.month, parts.day);
    const std::int64_t ofDay = t % TICKS_PER_DAY;
    parts.hour = static_cast<int>(ofDay / TICKS_PER_HOUR);
    parts.minute = static_cast<int>(ofDay / TICKS_PER_MINUTE % 60);
    parts.second = static_cast<int>(ofDay / TICKS_PER_SECOND % 60);
    parts.millisecond = static_cast<int>(ofDay / TICKS_PER_MILLISECOND % 1000);
    parts.subMillisecondTicks = static_cast<int>(ofDay % TICKS_PER_MILLISECOND);
    return parts;
}

// Counts from Sunday as 0; 1970-01-01 is day 719162, and 719163 % 7 = 4, a Thursday.
int DateTime::DayOfWeek() const
{
    // 0001-01-01 was a Monday.
    return static_cast<int>((ClampTicks(ticks) / TICKS_PER_DAY + 1) % 7);
}

DateTime DateTime::ToUniversalTime() const
{
    // Only Utc passes through unchanged; Unspecified is read as local time here, while ToLocalTime
    // reads it as UTC.
    if (kind == DateTimeKind::Utc)
    {
        return *this;
    }
    const std::int64_t localSeconds = FloorDiv(ticks - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
    // mktime works in whole seconds, so the ticks below a second are set aside and added back;
    // flooring keeps them from being negative.
    const std::int64_t fraction = (ticks - UNIX_EPOCH_TICKS) - localSeconds * TICKS_PER_SECOND;
    const std::int64_t utcSeconds = UtcFromLocalWall(localSeconds);
    DateTime result;
    result.ticks = AddClamped(UNIX_EPOCH_TICKS + fraction, MultiplyClamped(utcSeconds, TICKS_PER_SECOND));
    result.kind = DateTimeKind::Utc;
    return result;
}

DateTime DateTime::ToLocalTime() const
{
    if (kind == DateTimeKind::Local)
    {
        return *this;
    }
    const std::int64_t utcSeconds = FloorDiv(ticks - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
    DateTime result;
    result.ticks = AddClamped(ticks, LocalOffsetAtUtc(utcSeconds) * TICKS_PER_SECOND);
    result.kind = DateTimeKind::Local;
    return result;
}

DateTime DateTime::AddTicks(std::int64_t delta) const
{
    return {AddClamped(ticks, delta), kind};
}

DateTime DateTime::AddMilliseconds(std::int64_t milliseconds) const
{
    return AddTicks(MultiplyClamped(milliseconds, TICKS_PER_MILLISECOND));
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const
{
    return AddTicks(MultiplyClamped(seconds, TICKS_PER_SECOND));
}

DateTime DateTime::AddDays(std::int64_t days) const
{
    return AddTicks(MultiplyClamped(days, TICKS_PER_DAY));
}

std::string DateTime::ToString() const
{
    const Parts p = ToParts();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buffer;
}

std::string DateTime::ToIsoString() const
{
    const Parts p = ToParts();
    char buffer[40];
    // The fraction has seven digits, 12 ms and 345 ticks giving 0120345, and Parse reads all seven
    // back. Local and Unspecified both go without a suffix, so a local time parses as Unspecified.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%07d%s", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, p.millisecond * 10000 + p.subMillisecondTicks,
                  kind == DateTimeKind::Utc ? "Z" : "");
    return buffer;
}

namespace
{

/// Reads exactly `count` decimal digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
    {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c)
    {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

engine::Result<DateTime> DateTime::Parse(std::string_view text)
{
    using R = engine::Result<DateTime>;
    const R fail = R::Fail("not an ISO 8601 date-time: '" + std::string(text.substr(0, 64)) + "'");
    std::size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t fractionTicks = 0;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, day))
    {
        return fail;
    }
    // The time part is optional, and so are its seconds; what is left out stays 0, so a bare date
    // means midnight.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' '))
    {
        ++pos;
        if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minute))
        {
            return fail;
        }
        if (Expect(text, pos, ':'))
        {
            if (!ReadDigits(text, pos, 2, second))
            {
                return fail;
            }
            if (Expect(text, pos, '.'))
            {
                std::size_t digits = 0;
                std::int64_t scale = TICKS_PER_SECOND / 10;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                {
                    // Digits after the seventh are read but dropped, cutting instead of rounding;
                    // scale is a tenth of a second for the first digit and shrinks tenfold with
                    // each one.
                    if (digits < 7)
                    {
                        fractionTicks += (text[pos] - '0') * scale;
                        scale /= 10;
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0)
                {
                    return fail;
                }
            }
        }
    }
    DateTimeKind kind = DateTimeKind::Unspecified;
    std::int64_t offsetMinutes = 0;
    if (Expect(text, pos, 'Z'))
    {
        kind = DateTimeKind::Utc;
    }
    else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        const bool negative = text[pos] == '-';
        ++pos;
        int offsetHours = 0;
        int offsetMins = 0;
        if (!ReadDigits(text, pos, 2, offsetHours))
        {
            return fail;
        }
        // The result is ignored because +0530 and +05:30 are both accepted.
        Expect(text, pos, ':');
        if (!ReadDigits(text, pos, 2, offsetMins) || offsetHours > 14 || offsetMins > 59)
        {
            return fail;
        }
        offsetMinutes = (negative ? -1 : 1) * (offsetHours * 60 + offsetMins);
        kind = DateTimeKind::Utc;
    }
    // Anything left over, such as a trailing blank, makes the text invalid.
    if (pos != text.size())
    {
        return fail;
    }
    auto base = FromParts(year, month, day, hour, minute, second, 0, kind);
    if (!base)
    {
        return fail;
    }
    // The offset is subtracted to reach UTC: 12:00+02:00 has offset 120 and becomes 10:00. Both
    // steps clamp, so a time near either end of the range stops there.
    DateTime result = base.Value().AddTicks(fractionTicks).AddTicks(-offsetMinutes * TICKS_PER_MINUTE);
    return R::Ok(result);
}

} // namespace korveld
