/*
 * Tests how the data, cache and config folders are chosen from environment variables and how they
 * are created on disk. FakeEnvironment stands in for the process environment, so the path cases
 * neither read nor change real variables. Only the last test touches the file system, inside a
 * temporary folder.
 */
#include "engine/platform/AppFolders.h"

#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace korveld::engine
{
namespace
{

// The returned lookup owns the map, so it stays usable after the argument is gone. An unset name
// gives nullopt while a variable set to nothing gives an empty string, which lets the cases below
// tell the two apart.
EnvironmentLookup FakeEnvironment(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string>
    {
        // A std::map with the default comparison cannot be searched by string_view, so a
        // std::string key is built.
        const auto it = values.find(std::string(name));
        if (it == values.end())
        {
            return std::nullopt;
        }
        return it->second;
    };
}

TEST(AppFolders, FollowTheXdgVariablesWithHomeFallbacks)
{
    struct Case
    {
        std::map<std::string, std::string> environment;
        const char* data;
        const char* cache;
        const char* config;
    };
    const Case cases[] = {
        {{{"HOME", "/home/ana"}},
         "/home/ana/.local/share/korveld",
         "/home/ana/.cache/korveld",
         "/home/ana/.config/korveld"},
        {{{"HOME", "/home/ana"},
          {"XDG_DATA_HOME", "/xdg/data"},
          {"XDG_CACHE_HOME", "/xdg/cache"},
          {"XDG_CONFIG_HOME", "/xdg/config"}},
         "/xdg/data/korveld",
         "/xdg/cache/korveld",
         "/xdg/config/korveld"},
        // Relative or empty values are invalid and ignored.
        {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CACHE_HOME", ""}},
         "/home/ana/.local/share/korveld",
         "/home/ana/.cache/korveld",
         "/home/ana/.config/korveld"},
        // Only one set: the others still fall back.
        {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/etc-user"}},
         "/h/.local/share/korveld",
         "/h/.cache/korveld",
         "/etc-user/korveld"},
    };
    for (const Case& c : cases)
    {
        const AppFolders folders = AppFolders::FromEnvironment(FakeEnvironment(c.environment));
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.cache, c.cache);
        EXPECT_EQ(folders.config, c.config);
    }
}

TEST(AppFolders, WithoutHomeTheAnswerIsStillAnAbsoluteAppFolder)
{
    // A relative HOME must not be used as a base. The test asks only for an absolute path ending
    // in the app's name, not for a particular fallback location.
    const AppFolders folders = AppFolders::FromEnvironment(FakeEnvironment({{"HOME", "not/absolute"}}));
    EXPECT_TRUE(folders.data.is_absolute());
    EXPECT_EQ(folders.data.filename(), "korveld");
}

TEST(AppFolders, UnderRootCreatesOwnerOnlyFolders)
{
    testing::TempFolder root;
    const AppFolders folders = AppFolders::UnderRoot(root.Path());
    EXPECT_EQ(folders.data, root.Path() / "data" / "korveld");
    EXPECT_EQ(folders.config, root.Path() / "config" / "korveld");
    ASSERT_TRUE(folders.CreateAll());
    for (const auto& folder : {folders.data, folders.cache, folders.config})
    {
        // The struct keyword is required because the function stat hides the type of the same
        // name.
        struct stat info
        {
        };
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits from st_mode; 0700 leaves read, write and search to
        // the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(folders.CreateAll()); // again: nothing to do
}

} // namespace
} // namespace korveld::engine
