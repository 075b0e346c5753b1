/*
 * Feeds the content builders JSON with values of the wrong type and checks that they answer with
 * an error naming the file and the member instead of throwing. The first test covers the reader
 * alone: it hands back fallbacks, gathers the mistakes and reports them together when checked. The
 * others run the builders on a private copy of the content sources in which single files are
 * overwritten. Files replaced within a test stay replaced, so the order of its steps matters.
 */
#include "apps/contentbuilder/SourceJson.h"

#include "apps/contentbuilder/ContentBuilder.h"
#include "apps/contentbuilder/CoreContent.h"
#include "apps/contentbuilder/CourseContent.h"
#include "apps/contentbuilder/WorldContent.h"
#include "engine/assets/BundleArchive.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace korveld::content
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

TEST(SourceJson, MistakesAnswerTheFallbackAndAreNamedByCheck)
{
    const json node = json::parse(R"({"n": 3, "x": "3", "f": 2.5, "b": true, "s": "t", "l": [1], "o": {}})");
    SourceJson source("areas.json");
    EXPECT_EQ(source.Value(node, "n", 0), 3);
    EXPECT_EQ(source.Value(node, "f", 0.0f), 2.5f);
    EXPECT_EQ(source.Value(node, "b", false), true);
    EXPECT_EQ(source.Value(node, "s", ""), "t");
    // A missing member is no mistake: it gives the fallback, and the check below still succeeds.
    EXPECT_EQ(source.Value(node, "missing", 7), 7);
    EXPECT_EQ(source.List(node, "l").size(), 1u);
    EXPECT_TRUE(source.List(node, "missing").empty());
    EXPECT_TRUE(source.Check());

    // The type of the fallback decides what is accepted. 2.5 is fine for a float above, but with
    // the whole number 1 as fallback it is refused and 1 comes back.
    EXPECT_EQ(source.Value(node, "x", 1), 1);
    EXPECT_EQ(source.Value(node, "f", 1), 1);
    EXPECT_EQ(source.Value(node, "n", std::string("d")), "d");
    // The node itself is a list here, so the lookup by name is the mistake, not the value behind
    // it.
    EXPECT_EQ(source.Value(node["l"], "n", 4), 4);
    EXPECT_TRUE(source.List(node, "o").empty());
    EXPECT_EQ(source.As(node["l"][0], "l[]", std::string()), "");
    auto checked = source.Check();
    ASSERT_FALSE(checked);
    // Six mistakes in the order in which they were asked for, joined by semicolons.
    EXPECT_EQ(checked.Error(), "areas.json: \"x\" is a text, not a whole number; \"f\" is a number, not a whole "
                               "number; \"n\" is a number, not a text; \"n\" is a list, not an object holding it; "
                               "\"o\" is an object, not a list; \"l[]\" is a number, not a text");
    // With the six above this makes eleven mistakes, and "3 more" means that eight are spelled
    // out. So checking does not clear the list, and repeating the same mistake counts again.
    for (int i = 0; i < 5; ++i)
        source.Value(node, "x", 0);
    EXPECT_NE(source.Check().Error().find("; and 3 more"), std::string::npos) << source.Check().Error();
}

/// A copy of the content sources in a folder of its own, with one file replaced.
class BrokenSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep test processes that run side by side out of each other's
        // folder.
        mRoot = fs::temp_directory_path() / ("korveld-sources-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, and its files would mix
        // with the new copy.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        fs::copy(fs::path(KORVELD_SOURCE_DIR) / "content", mRoot / "content", fs::copy_options::recursive);
        // The tests hand these two folders straight to the core and course builders.
        fs::create_directories(mRoot / "out" / "bundles");
        fs::create_directories(mRoot / "out" / "builtin");
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // Opening the stream empties the file first, so nothing of the old text remains. The temporary
    // stream closes at the end of the statement, so the text is on disk before a builder reads it.
    // The folder of the file must exist already.
    void Replace(const fs::path& file, const std::string& text) { std::ofstream(mRoot / "content" / file) << text; }

    fs::path mRoot;
};

TEST_F(BrokenSourceTest, ValuesOfTheWrongTypeFailTheBuildNamingFileAndMember)
{
    engine::LogCapture log;
    // Each of these aborted the builder with the JSON library's uncaught type error.
    Replace("areas.json", R"({"areas":[{"id":0,"bundle":5,"scene":"S","terrain":{}}]})");
    auto areas = BuildContent(mRoot / "content", mRoot / "out");
    ASSERT_FALSE(areas);
    EXPECT_EQ(areas.Error(), (mRoot / "content" / "areas.json").string() + ": \"bundle\" is a number, not a text");

    // 1 is not taken for a boolean, nor "513" for a whole number, and both mistakes arrive in one
    // error.
    Replace("areas.json", R"({"areas":[{"id":0,"bundle":"b","scene":"S","terrain":{"resolution":"513","bowl":1}}]})");
    auto terrain = BuildContent(mRoot / "content", mRoot / "out");
    ASSERT_FALSE(terrain);
    EXPECT_NE(terrain.Error().find("\"resolution\" is a text, not a whole number; \"bowl\" is a number, not a boolean"),
              std::string::npos)
        << terrain.Error();

    // The core and course builders are called directly from here on, since BuildContent would
    // still fail on the areas.json left above.
    Replace("core/translations.json", R"({"phrases":[{"en":"Start","de":5}]})");
    std::vector<std::string> names;
    auto core =
        BuildCoreContent(mRoot / "content" / "core", mRoot / "out" / "bundles", mRoot / "out" / "builtin", names);
    ASSERT_FALSE(core);
    EXPECT_NE(core.Error().find("translations.json: \"de\" is a number, not a text"), std::string::npos)
        << core.Error();

    // One wrong element spoils the colour, and the message names the member without the element's
    // place. The mistakes come in the order of reading: FogDist stands first in this text but is
    // reported second.
    Replace("course/weather.json", R"({"weather":[{"Name":"Sun","FogDist":"far","FogColor":[1,1,"1",1]}]})");
    auto course = BuildCourseContent(mRoot / "content" / "course", mRoot / "out" / "bundles", names);
    ASSERT_FALSE(course);
    EXPECT_NE(course.Error().find("weather.json: \"FogColor\" is a text, not a number; \"FogDist\" is a text, not a "
                                  "number"),
              std::string::npos)
        << course.Error();

    engine::Scene scene("S");
    // The area is passed in as JSON rather than read from a file, so the error begins with "area
    // world" instead of a file name.
    auto world = AddWorldContent(json::parse(R"({"world":{"segments":[{"id":"1","outline":[[0,0],[1,0],[0,1]]}]}})"),
                                 AreaTerrainSettings(), scene);
    ASSERT_FALSE(world);
    EXPECT_EQ(world.Error(), "area world: \"id\" is a text, not a whole number");

    // A fresh scene, so that whatever the failed call above added cannot play a part.
    engine::Scene forested("S");
    auto forests = AddWorldContent(
        json::parse(R"({"world":{"forests":{"layers":[{"density":"dense","species":["spruce"]}],"areas":[]}}})"),
        AreaTerrainSettings(), forested);
    ASSERT_FALSE(forests);
    EXPECT_EQ(forests.Error(), "area world: area forests: \"density\" is a text, not a number");
}

TEST_F(BrokenSourceTest, TheMainScreenLayoutIsClassicOrMinimalWithItsRaceSeries)
{
    engine::LogCapture log;
    std::ifstream in(mRoot / "content" / "core" / "startup.json");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string startup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string classic = R"("mainScreenLayout": "classic")";
    // The replacement in withLayout relies on this text being found; replacing at npos would
    // throw.
    ASSERT_NE(startup.find(classic), std::string::npos);
    // Builds the core content with another layout. The layout is given as JSON text with its own
    // quotes, and the replacement starts from the original startup.json each time, so one call
    // does not affect the next.
    const auto withLayout = [&](const std::string& layout)
    {
        std::string text = startup;
        text.replace(text.find(classic), classic.size(), R"("mainScreenLayout": )" + layout);
        Replace("core/startup.json", text);
        std::vector<std::string> names;
        return BuildCoreContent(mRoot / "content" / "core", mRoot / "out" / "bundles", mRoot / "out" / "builtin",
                                names);
    };

    auto unknown = withLayout(R"("flat")");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.Error().find("startup.json: \"mainScreenLayout\" is a text, not \"classic\" or \"minimal\""),
              std::string::npos)
        << unknown.Error();

    // The minimal layout reads its race series, and a mistake there names that file.
    Replace("core/offlinerace.json", R"({"qualificationId":"q","competitionId":"c","races":[{"trackId":5}]})");
    auto races = withLayout(R"("minimal")");
    ASSERT_FALSE(races);
    EXPECT_NE(races.Error().find("offlinerace.json: \"trackId\" is a number, not a text"), std::string::npos)
        << races.Error();
    // With the built-in resources the menu is laid out with; the menu scene then holds the minimal page and the
    // table. The bundles of the failed builds go first.
    fs::remove_all(mRoot / "out" / "bundles");
    // Removing the folder took the folder itself along, and the builder needs it to write to.
    fs::create_directories(mRoot / "out" / "bundles");
    fs::copy(fs::path(KORVELD_CONTENT_DIR) / "builtin", mRoot / "out" / "builtin",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Replace("core/offlinerace.json",
            R"({"qualificationId":"q-7","competitionId":"c-7","races":[{"trackId":"t-7","name":"Nordwand"}]})");
    auto good = withLayout(R"("minimal")");
    ASSERT_TRUE(good) << good.Error();
    std::string menuScene;
    for (const auto& entry : fs::directory_iterator(mRoot / "out" / "bundles"))
    {
        // Searching backwards from position 0 can match at the start alone, so this skips files
        // whose name does not begin with "menu_".
        if (entry.path().filename().string().rfind("menu_", 0) != 0)
            continue;
        std::ifstream zip(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
        auto archive = engine::BundleArchive::Read(bytes);
        ASSERT_TRUE(archive) << archive.Error();
        const std::vector<uint8_t>* scene = archive.Value().Get("scenes/Menu.json");
        ASSERT_NE(scene, nullptr);
        // Copied out because the found bytes belong to the archive, which ends with this pass of
        // the loop.
        menuScene.assign(scene->begin(), scene->end());
    }
    // Also catches a missing menu bundle: menuScene would then be empty, and the search for the
    // classic page alone would pass.
    EXPECT_NE(menuScene.find("\"MainScreenMinimal\""), std::string::npos);
    EXPECT_EQ(menuScene.find("\"MainScreenClassic\""), std::string::npos);
    EXPECT_NE(menuScene.find("\"q-7\""), std::string::npos);
    EXPECT_NE(menuScene.find("\"Nordwand\""), std::string::npos);
}

} // namespace
} // namespace korveld::content
