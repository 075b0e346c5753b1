/*
 * Tests a calendar time stored as 100-nanosecond ticks since the start of year 1, together with a
 * kind: UTC, local or unspecified. The tests build times from parts, Unix milliseconds or ISO text
 * and then read them back as ticks, parts or text. The local time conversions depend on the
 * process time zone, so their test installs a fixed rule first and gets the same hours on every
 * machine.
 */
#include "game/model/util/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace korveld
{
namespace
{

/// Sets the process time zone to a POSIX rule for the lifetime of the object (no zone database needed).
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* rule)
    {
        if (const char* old = std::getenv("TZ"))
        {
            // The text is copied because setenv may invalidate the memory that getenv returned.
            mPrevious = old;
        }
        // The environment belongs to the whole process, so no other thread should be reading it or
        // using local time meanwhile.
        setenv("TZ", rule, 1);
        // Makes the C library take up the new TZ value; the destructor needs the same call after
        // restoring the old one.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (mPrevious)
        {
            setenv("TZ", mPrevious->c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Stays empty when TZ was not set, which is different from TZ being set to an empty text: the
    // destructor then removes the variable.
    std::optional<std::string> mPrevious;
};

// POSIX offsets count westwards, so -1 means UTC+1. Summer time runs from the last Sunday in March
// at the default 02:00 to the last Sunday in October at 03:00.
constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

// Uses EXPECT because ASSERT needs a function returning void; on bad parts the test is marked
// failed and goes on with a default DateTime.
DateTime Make(int y, int mo, int d, int h, int mi, int s, int ms, DateTimeKind kind)
{
    auto result = DateTime::FromParts(y, mo, d, h, mi, s, ms, kind);
    EXPECT_TRUE(result) << result.Error();
    return result.ValueOr({});
}

TEST(DateTimeTest, PartsRoundTripThroughTicks)
{
    struct Case
    {
        int y, mo, d, h, mi, s, ms;
        std::int64_t ticks;
    };
    // A millisecond is 10,000 ticks, so the last row, at .999 seconds, lies 9,999 ticks before the
    // final tick of the calendar.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 0, DateTime::UNIX_EPOCH_TICKS},
        {2000, 2, 29, 12, 0, 0, 0, 630'874'224'000'000'000},
        {2018, 2, 1, 15, 23, 42, 0, 636'530'954'220'000'000},
        {9999, 12, 31, 23, 59, 59, 999, DateTime::MAX_TICKS - 9'999},
    };
    for (const Case& c : cases)
    {
        const DateTime dt = Make(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, DateTimeKind::Utc);
        EXPECT_EQ(dt.ticks, c.ticks) << c.y << "-" << c.mo << "-" << c.d;
        const DateTime::Parts p = dt.ToParts();
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.mi);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.millisecond, c.ms);
    }
    EXPECT_EQ(Make(2018, 2, 1, 15, 23, 42, 0, DateTimeKind::Utc).ToString(), "2018-02-01 15:23:42");
    EXPECT_EQ(Make(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).DayOfWeek(), 4); // a Thursday
}

TEST(DateTimeTest, FromPartsRejectsFieldsOutOfRange)
{
    struct Case
    {
        int y, mo, d, h, mi, s, ms;
    };
    // Each row breaks a single field. 1900 is no leap year because it divides by 100 but not by
    // 400, whereas 2000, accepted below, divides by both.
    const Case bad[] = {{0, 1, 1, 0, 0, 0, 0},      {10000, 1, 1, 0, 0, 0, 0}, {2019, 2, 29, 0, 0, 0, 0},
                        {1900, 2, 29, 0, 0, 0, 0},  {2018, 13, 1, 0, 0, 0, 0}, {2018, 4, 31, 0, 0, 0, 0},
                        {2018, 1, 1, 24, 0, 0, 0},  {2018, 1, 1, 0, 60, 0, 0}, {2018, 1, 1, 0, 0, 60, 0},
                        {2018, 1, 1, 0, 0, 0, 1000}};
    for (const Case& c : bad)
    {
        EXPECT_FALSE(DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms)) << c.y << "-" << c.mo << "-" << c.d;
    }
    EXPECT_TRUE(DateTime::FromParts(2000, 2, 29));
}

TEST(DateTimeTest, UnixMillisecondsAreClampedToTheCalendar)
{
    EXPECT_EQ(DateTime::FromUnixMilliseconds(0).ticks, DateTime::UNIX_EPOCH_TICKS);
    EXPECT_EQ(DateTime::FromUnixMilliseconds(0).kind, DateTimeKind::Utc);
    // INT64_MAX milliseconds times 10,000 ticks does not fit in 64 bits, so clamping the product
    // afterwards would be too late.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MAX).ticks, DateTime::MAX_TICKS);
    EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MIN).ticks, 0);
    // One millisecond before the start of year 1.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-62'135'596'800'001).ticks, 0);
}

TEST(DateTimeTest, ConvertsBetweenUtcAndLocalTimeWithDaylightSaving)
{
    ScopedTimeZone zone(CENTRAL_EUROPE);
    struct Case
    {
        DateTime utc;
        int localHour;
    };
    const Case cases[] = {
        {Make(2018, 1, 15, 12, 0, 0, 0, DateTimeKind::Utc), 13}, // winter: UTC+1
        {Make(2018, 7, 15, 12, 0, 0, 0, DateTimeKind::Utc), 14}, // summer: UTC+2
    };
    for (const Case& c : cases)
    {
        const DateTime local = c.utc.ToLocalTime();
        EXPECT_EQ(local.kind, DateTimeKind::Local);
        EXPECT_EQ(local.ToParts().hour, c.localHour);
        const DateTime back = local.ToUniversalTime();
        EXPECT_EQ(back.ticks, c.utc.ticks);
        EXPECT_EQ(back.kind, DateTimeKind::Utc);
    }
    // Sub-second ticks survive the conversion both ways.
    const DateTime precise = Make(2018, 7, 15, 12, 0, 0, 123, DateTimeKind::Utc).AddTicks(4567);
    EXPECT_EQ(precise.ToLocalTime().ToUniversalTime().ticks, precise.ticks);
    // An unspecified time is local for ToUniversalTime and UTC for ToLocalTime.
    const DateTime unspecified = Make(2018, 1, 15, 12, 0, 0, 0, DateTimeKind::Unspecified);
    // Noon read as local winter time is 11:00 UTC; noon read as UTC is 13:00 local.
    EXPECT_EQ(unspecified.ToUniversalTime().ToParts().hour, 11);
    EXPECT_EQ(unspecified.ToLocalTime().ToParts().hour, 13);
}

TEST(DateTimeTest, ParsesIsoTexts)
{
    struct Case
    {
        const char* text;
        const char* iso;
    };
    // An offset is subtracted to reach UTC, so 15:23:42+02:00 becomes 13:23:42Z. Text without a
    // zone yields no Z on output. Digits beyond the seventh are cut, not rounded: .123456789 ends
    // in 7, not 8.
    const Case cases[] = {
        {"2018-02-01T15:23:42Z", "2018-02-01T15:23:42.0000000Z"},
        {"2018-02-01 15:23:42", "2018-02-01T15:23:42.0000000"},
        {"2018-02-01T15:23:42.5Z", "2018-02-01T15:23:42.5000000Z"},
        {"2018-02-01T15:23:42.123456789Z", "2018-02-01T15:23:42.1234567Z"},
        {"2018-02-01T15:23:42+02:00", "2018-02-01T13:23:42.0000000Z"},
        {"2018-02-01T00:30:00-0130", "2018-02-01T02:00:00.0000000Z"},
        {"2018-02-01T15:23", "2018-02-01T15:23:00.0000000"},
        {"2018-02-01", "2018-02-01T00:00:00.0000000"},
        {"0001-01-01T00:30:00+01:00", "0001-01-01T00:00:00.0000000Z"}, // clamped at the calendar's start
    };
    for (const Case& c : cases)
    {
        auto parsed = DateTime::Parse(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.Error();
        EXPECT_EQ(parsed.Value().ToIsoString(), c.iso) << c.text;
        auto again = DateTime::Parse(parsed.Value().ToIsoString());
        ASSERT_TRUE(again);
        EXPECT_EQ(again.Value().ticks, parsed.Value().ticks);
    }
    // Fields need their full width and their separators, the date must exist, a decimal point
    // needs digits after it, and nothing may follow the zone.
    const char* bad[] = {"",
                         "2018-2-01",
                         "2018-02-30",
                         "2018-02-01T25:00:00",
                         "20180201",
                         "2018-02-01T15:23:42.",
                         "2018-02-01T15:23:42X",
                         "2018-02-01T15:23:42+2",
                         "yesterday"};
    for (const char* text : bad)
    {
        EXPECT_FALSE(DateTime::Parse(text)) << text;
    }
}

} // namespace
} // namespace korveld
