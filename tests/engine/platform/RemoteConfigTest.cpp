/*
 * Tests how RemoteConfig turns fetched JSON into typed values and what remains after a fetch
 * fails. A successful load sets the success flag and supplies the values for the getters, which
 * return the caller's default when a key is missing or its value does not fit the type. A failed
 * load clears the flag but keeps the earlier values.
 */
#include "engine/platform/RemoteConfig.h"

#include "engine/core/Log.h"
#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korveld::engine
{
namespace
{

TEST(RemoteConfig, TypedGettersReadTheLastSuccessfulFetch)
{
    RemoteConfig config;
    EXPECT_FALSE(config.LastFetchSucceeded());
    ASSERT_TRUE(config.LoadFromText(R"({"CurrentVersion": "1.4.210", "OnSale": true, "Limit": 12, "Ratio": 0.5,
                                        "Text": "a, b: {c}", "Nested": {"x": 1}, "Nothing": null, "Flag": "FALSE"})"));
    EXPECT_TRUE(config.LastFetchSucceeded());
    EXPECT_EQ(config.GetString("CurrentVersion"), "1.4.210");
    EXPECT_EQ(config.GetString("Text"), "a, b: {c}");
    EXPECT_TRUE(config.GetBool("OnSale"));
    // The default is true, so false can only come from the text "FALSE", read without regard to
    // case.
    EXPECT_FALSE(config.GetBool("Flag", true));
    EXPECT_EQ(config.GetInt("Limit"), 12);
    EXPECT_FLOAT_EQ(config.GetFloat("Ratio"), 0.5f);
    EXPECT_EQ(config.GetInt("CurrentVersion", -1), -1); // not an integer
    // 0.5 is not cut down to 0; the default is returned.
    EXPECT_EQ(config.GetInt("Ratio", -1), -1);
    EXPECT_TRUE(config.GetBool("Text", true)); // not a boolean: the default
    EXPECT_FALSE(config.HasKey("Nested"));
    EXPECT_FALSE(config.HasKey("Nothing"));
    EXPECT_EQ(config.GetString("Missing", "dflt"), "dflt");
}

TEST(RemoteConfig, AFailedFetchKeepsTheValuesAndClearsTheFlag)
{
    testing::TempFolder folder;
    RemoteConfig config;
    config.SetValues({{"OnSale", "1"}});
    LogCapture log;
    EXPECT_FALSE(config.LoadFromText("{ not json"));
    EXPECT_FALSE(config.LastFetchSucceeded());
    EXPECT_TRUE(config.GetBool("OnSale"));
    // Valid JSON, but the top level must be an object.
    EXPECT_FALSE(config.LoadFromText("[1, 2]"));
    EXPECT_FALSE(config.LoadFromFile(folder.Path() / "missing.json"));
    // One for each of the three failed loads.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(folder.Path() / "remote.json") << R"({"OnSale": "0"})";
    ASSERT_TRUE(config.LoadFromFile(folder.Path() / "remote.json"));
    EXPECT_TRUE(config.LastFetchSucceeded());
    EXPECT_FALSE(config.GetBool("OnSale", true));
}

} // namespace
} // namespace korveld::engine
