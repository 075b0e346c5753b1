/*
 * Checks the conversion between DateTime values and Unix milliseconds in both directions.
 * Sub-millisecond rounding, the extremes of the range and the treatment of local times are
 * covered. The local-time test changes the TZ variable of the whole process and puts it back at
 * its end.
 */
#include "game/model/util/TimeConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace korveld
{
namespace
{

TEST(TimeConverterTest, ConvertsUtcTimesToUnixMilliseconds)
{
    const DateTime epoch = DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).Value();
    struct Case
    {
        std::int64_t tickOffset;
        std::int64_t milliseconds;
    };
    // A tick is 100 ns, so 10'000 ticks make 1 ms. -15'000 ticks are -1.5 ms and give -1; rounding
    // down would give -2.
    const Case cases[] = {
        {9'000, 0},  // 0.9 ms after the epoch
        {10'000, 1}, // 1 ms
        {-9'000, 0}, // 0.9 ms before: truncated toward zero
        {-10'000, -1}, {-15'000, -1}, {1'518'000'000 * DateTime::TICKS_PER_SECOND, 1'518'000'000'000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TimeConverter::ToUnixTimestamp(epoch.AddTicks(c.tickOffset)), c.milliseconds) << c.tickOffset;
    }
}

TEST(TimeConverterTest, FromUnixTimestampGivesUtcAndRoundTrips)
{
    const DateTime zero = TimeConverter::FromUnixTimestamp(0);
    EXPECT_EQ(zero.kind, DateTimeKind::Utc);
    EXPECT_EQ(zero.ToIsoString(), "1970-01-01T00:00:00.0000000Z");
    // The last two values are the first instant of year 1 and the last millisecond of year 9999.
    for (const std::int64_t ms : {0ll, 1ll, -1ll, 1'517'498'622'000ll, -62'135'596'800'000ll, 253'402'300'799'999ll})
    {
        EXPECT_EQ(TimeConverter::ToUnixTimestamp(TimeConverter::FromUnixTimestamp(ms)), ms) << ms;
    }
}

TEST(TimeConverterTest, LocalTimesAreConvertedToUtcFirst)
{
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    // 2018-07-01 08:00 local summer time in UTC-4 is 12:00 UTC.
    const DateTime local = DateTime::FromParts(2018, 7, 1, 8, 0, 0, 0, DateTimeKind::Local).Value();
    const DateTime utc = DateTime::FromParts(2018, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc).Value();
    EXPECT_EQ(TimeConverter::ToUnixTimestamp(local), TimeConverter::ToUnixTimestamp(utc));
    // Without a kind argument the time is treated as local, so it also maps to 12:00 UTC.
    const DateTime unspecified = DateTime::FromParts(2018, 7, 1, 8, 0, 0, 0).Value();
    EXPECT_EQ(TimeConverter::ToUnixTimestamp(unspecified), TimeConverter::ToUnixTimestamp(utc));
    // An unset TZ is removed again rather than set to "", since an empty TZ does not mean the
    // system default.
    if (previous)
    {
        setenv("TZ", saved.c_str(), 1);
    }
    else
    {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace
} // namespace korveld
