/*
 * Checks the store of ski setups, which keeps one setup for each pair of name and weather and can
 * be written to text and read back. Default setups are not stored through Set, and damaged records
 * are dropped one by one without losing their neighbours.
 */
#include "game/model/SkiSettingsCache.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

TEST(SkiSettingsCacheTest, DefaultSetupsAreNotStoredAndDoNotOverwrite)
{
    SkiSettingsCache cache;
    cache.Set("abc", WeatherType::Snow, SkiSettings());
    EXPECT_EQ(cache.Count(), 0);

    cache.Set("abc", WeatherType::Snow, SkiSettings("50/25/25"));
    cache.Set("abc", WeatherType::Snow, SkiSettings());
    EXPECT_EQ(cache.Get("abc", WeatherType::Snow).ToString(), "50/25/25");
    EXPECT_TRUE(cache.Get("abc", WeatherType::Sun).IsDefault()); // another weather, not stored
    EXPECT_EQ(cache.Count(), 1);
    // The key is the name followed by the weather's number, and Snow is 1.
    EXPECT_EQ(cache.Data()[0].Key, "abc1");

    cache.Set("abc", WeatherType::Snow, SkiSettings("10/10/80"));
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Get("abc", WeatherType::Snow).ToString(), "10/10/80");
}

TEST(SkiSettingsCacheTest, TextForm)
{
    SkiSettingsCache cache;
    cache.Set("abc", WeatherType::Ice, SkiSettings("40/30/30"));
    EXPECT_EQ(cache.Serialize(), "abc,2,40/30/30;");
    cache.Set("x", WeatherType::Sun, SkiSettings("0/0/100"));
    const std::string text = cache.Serialize();
    EXPECT_EQ(text, "abc,2,40/30/30;x,0,0/0/100;");

    SkiSettingsCache again;
    // The trailing piece has no commas. It is dropped and does not count towards the returned
    // number.
    EXPECT_EQ(again.Deserialize(text + "junk;"), 0);
    EXPECT_EQ(again.Serialize(), text);
    EXPECT_EQ(again.Get("x", WeatherType::Sun).ToString(), "0/0/100");

    // An invalid setup text gives the default setup.
    EXPECT_EQ(again.Deserialize("y,1,bad;"), 0);
    // Reading replaces the earlier content: the two old entries are gone. A default setup can get
    // in this way, although Set would refuse it.
    ASSERT_EQ(again.Count(), 1);
    EXPECT_TRUE(again.Data()[0].Value.SkiSettings.IsDefault());
}

TEST(SkiSettingsCacheTest, DamagedRecordsAreSkippedAndTheRestLoads)
{
    // A weather written "01" or " 1" names the same key as "1", so it repeats record a.
    for (const char* bad : {"b,one,10/10/80", "a,1,20/20/60", "b,1.0,10/10/80", "a,01,20/20/60", "a, 1,20/20/60"})
    {
        SCOPED_TRACE(bad);
        SkiSettingsCache cache;
        LogCapture log;
        // The result counts the rejected records, here one of three, and each rejection logs one
        // warning. Where the bad record repeats a key, the first setup, 40/30/30, stays.
        EXPECT_EQ(cache.Deserialize(std::string("a,1,40/30/30;") + bad + ";c,2,10/10/80;"), 1);
        EXPECT_EQ(cache.Serialize(), "a,1,40/30/30;c,2,10/10/80;");
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    }
}

} // namespace
} // namespace korveld
