/*
 * Drives an authoring tool that renders one catalogue item to an icon PNG, on a headless host. The
 * fixture wires the tool to a small catalogue, one camera for each of three parts and two
 * dropdowns, and the dropdowns hold entries once the first frame has run, so its tests step a
 * frame before they select anything. From there a test picks a part and an item, clicks capture,
 * steps one more frame and looks at the disk, the log and the tool's state. The last test checks
 * the path rule behind the output folder without a scene.
 */
#include "game/testtools/authoring/SkierItemCaptureTool.h"

#include "engine/core/Log.h"
#include "engine/math/Rect.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Dropdown.h"
#include "game/model/PlayerItemDB.h"
#include "game/testtools/authoring/ToolOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korveld
{
namespace
{

namespace fs = std::filesystem;

/// A capture scene without a skier model: two parts, a catalogue and a folder of its own.
class CaptureToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name is part of the folder, so two tests of this fixture never write into
        // the same place.
        folder = fs::temp_directory_path() /
                 ("korveld-capture-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left. It also means the folder does not exist at the
        // start, which the test for refused captures relies on when it expects no folder at the
        // end.
        fs::remove_all(folder);
        // The screen is shared state reached through Get(), and one test narrows it to 255 pixels,
        // so the size is set again for every test.
        engine::Screen::Get().SetSize(640, 480);
        scene = &host.GetScenes().CreateScene("capture");
        catalogue = scene->CreateGameObject("items")->AddComponent<PlayerItemDB>();
        // Types are interleaved so that an item's place in its part's list differs from its
        // catalogue index: Gold is entry 3 here but entry 1 under Gloves. The names cover a double
        // space, punctuation that must survive and a path that climbs.
        const std::pair<const char*, EPlayerItemType> items[] = {
            {"Blue", EPlayerItemType::Gloves},        {"Red  Star", EPlayerItemType::Helmet},
            {"a_b.c-d", EPlayerItemType::Helmet},     {"Gold", EPlayerItemType::Gloves},
            {"../../escape", EPlayerItemType::Boots},
        };
        for (std::size_t i = 0; i < std::size(items); ++i)
        {
            PlayerItem item;
            item.Id = static_cast<std::int32_t>(i);
            item.Name = items[i].first;
            item.OutfitPart = items[i].second;
            catalogue->Items.push_back(item);
        }
        catalogue->InitLookup();
        tool = scene->CreateGameObject("tool")->AddComponent<SkierItemCaptureTool>();
        tool->ItemDB = catalogue;
        tool->DropdownPart = scene->CreateGameObject("parts")->AddComponent<engine::Dropdown>();
        tool->DropdownItems = scene->CreateGameObject("part items")->AddComponent<engine::Dropdown>();
        tool->DataFolder = folder;
        // This order fixes the indices passed to Select: 0 is Gloves, 1 is Helmet, 2 is Boots.
        for (EPlayerItemType type : {EPlayerItemType::Gloves, EPlayerItemType::Helmet, EPlayerItemType::Boots})
        {
            auto* camera = scene->CreateGameObject(ToString(type))->AddComponent<engine::Camera>();
            tool->Parts.push_back({type, camera, nullptr, {}});
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // The part has to be set first, because changing it refills the item dropdown and the item
    // index counts within the new list.
    void Select(int part, int item)
    {
        tool->DropdownPart->SetValue(part);
        tool->DropdownItems->SetValue(item);
    }
    // The frame after the click lets the capture finish before a test looks for its file.
    void Capture()
    {
        tool->OnCaptureClick();
        host.StepFrames(1, 0.02);
    }

    engine::HeadlessHost host;
    engine::Scene* scene = nullptr;
    PlayerItemDB* catalogue = nullptr;
    SkierItemCaptureTool* tool = nullptr;
    fs::path folder;
};

TEST_F(CaptureToolTest, StartShowsTheFirstPartWithItsItemsInCatalogueOrder)
{
    host.StepFrames(1, 0.02);
    ASSERT_EQ(tool->DropdownPart->GetOptions().size(), 3u);
    EXPECT_EQ(tool->DropdownPart->GetOptions()[1].text, "Helmet");
    ASSERT_EQ(tool->DropdownItems->GetOptions().size(), 2u);
    EXPECT_EQ(tool->DropdownItems->GetOptions()[1].text, "Gold");
    EXPECT_EQ(tool->ActiveCamera(), tool->Parts[0].Camera);
    EXPECT_FALSE(tool->Parts[1].Camera->GetGameObject()->IsActiveSelf()) << "only the selected part's camera is on";

    // No frame is stepped after this: the camera switch and the new item list must take effect
    // within SetValue.
    tool->DropdownPart->SetValue(1);
    EXPECT_EQ(tool->ActiveCamera(), tool->Parts[1].Camera);
    EXPECT_FALSE(tool->Parts[0].Camera->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(tool->DropdownItems->GetOptions()[0].text, "Red  Star");
}

TEST_F(CaptureToolTest, TheFileNameIsTheTypeAndTheNameWithEverySpaceAsAnUnderscore)
{
    host.StepFrames(1, 0.02);
    struct Case
    {
        int part;
        int item;
        const char* name;
    };
    // Each space becomes its own underscore, so the two spaces in "Red  Star" give two. Dots,
    // dashes and existing underscores pass through unchanged.
    for (const Case& c : {Case{0, 0, "Gloves_Blue"}, Case{1, 0, "Helmet_Red__Star"}, Case{1, 1, "Helmet_a_b.c-d"},
                          Case{0, 1, "Gloves_Gold"}})
    {
        Select(c.part, c.item);
        EXPECT_EQ(tool->GetFilename(), c.name);
    }
    tool->DropdownItems->ClearOptions();
    EXPECT_EQ(tool->GetFilename(), "invalid");
}

TEST_F(CaptureToolTest, ACaptureWritesAnIconSizedPngInTheOutputFolderAndKeepsTheCameraRect)
{
    host.StepFrames(1, 0.02);
    engine::LogCapture log;
    Select(1, 0);
    Capture();
    const fs::path expected = folder / "Items/Icons/Resources/Helmet_Red__Star.png";
    EXPECT_EQ(tool->LastWritten(), expected);
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "capturing icon"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "saving to file: " + expected.string()));
    // A PNG starts with an 8-byte signature, then the header chunk's length and type at 4 bytes
    // each, so the width is at byte 16, the height at byte 20, and 24 bytes are enough.
    std::ifstream file(expected, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    const auto be32 = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    EXPECT_EQ(be32(16), 256);
    EXPECT_EQ(be32(20), 256);
    EXPECT_EQ(tool->ActiveCamera()->GetPixelRect(), engine::Rect(0.0f, 0.0f, 256.0f, 256.0f));

    // No entry in a dropdown: the file is "invalid".
    tool->DropdownItems->ClearOptions();
    Capture();
    EXPECT_TRUE(fs::exists(folder / "Items/Icons/Resources/invalid.png"));
}

TEST_F(CaptureToolTest, NothingIsWrittenOnASmallScreenOrOutsideTheOutputFolder)
{
    host.StepFrames(1, 0.02);
    struct Case
    {
        const char* name;
        int screenWidth;
        std::string outputPath;
        int part;
        const char* error;
    };
    // Each case has one reason to fail. 255 is one pixel short of the 256-pixel icon. The last
    // case builds the name "Boots_../../escape", where "Boots_.." is an ordinary folder name but
    // the ".." after it is still refused.
    const Case cases[] = {
        {"small screen", 255, "icons/", 0, "Screen too small"},
        {"absolute", 640, "/tmp/icons/", 0, "is absolute"},
        {"parent", 640, "icons/../../", 0, "leaves its folder"},
        {"item name", 640, "icons/", 2, "leaves its folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine::Screen::Get().SetSize(c.screenWidth, 480);
        tool->OutputPath = c.outputPath;
        Select(c.part, 0);
        // A fresh capture for each case keeps an earlier case's message from satisfying this one;
        // two cases expect the same text.
        engine::LogCapture log;
        Capture();
        EXPECT_TRUE(tool->LastWritten().empty());
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error));
    }
    // A refused capture must not even create its output directory.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ToolOutput, APathStaysInsideItsFolder)
{
    const fs::path root("/data/out");
    struct Case
    {
        std::string relative;
        bool accepted;
    };
    // Two dots count only as a whole path component, so "..a" and "b..png" are accepted.
    // Backslashes separate components too, and "a/.." is refused although it would end at the root
    // itself.
    for (const Case& c : {Case{"a/b.png", true}, Case{"..a/b..png", true}, Case{"a/./b.png", true},
                          Case{"../b.png", false}, Case{"a/../../b.png", false}, Case{"a\\..\\b.png", false},
                          Case{"/etc/passwd", false}, Case{"\\share\\x", false}, Case{"", false}, Case{"a/..", false}})
    {
        SCOPED_TRACE(c.relative);
        const auto resolved = ToolOutput::Resolve(root, c.relative);
        EXPECT_EQ(static_cast<bool>(resolved), c.accepted);
        if (resolved)
        {
            // The result is the plain join, not a normalised path: "a/./b.png" keeps its "."
            // component.
            EXPECT_EQ(resolved.Value(), root / c.relative);
        }
    }
    EXPECT_FALSE(ToolOutput::Resolve({}, "a.png"));
}

} // namespace
} // namespace korveld
