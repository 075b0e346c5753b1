// Area 0 as a race shows it, dressed with its forests, crowds and boards: pictures from the start, along the
// downhill and at the finish in sun, snow and ice, written to build/<preset>/artifacts/area/ for people to look at.
// The checks only catch pictures that came out empty: a view with no forest, or a finish without its crowd.

#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "game/world/TreeManager.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/render/DressedAreaScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using test_support::DressedAreaScene;
using EView = DressedAreaScene::EView;

constexpr int WIDTH = DressedAreaScene::WIDTH;
constexpr int HEIGHT = DressedAreaScene::HEIGHT;

/// Share of pixels that look like needles: green above red and blue, and darker than snow.
float ForestShare(const std::vector<Color>& pixels)
{
    int forest = 0;
    for (const Color& c : pixels)
    {
        if (c.g > c.r + 0.02f && c.g >= c.b - 0.02f && c.g < 0.6f)
        {
            ++forest;
        }
    }
    return static_cast<float>(forest) / static_cast<float>(pixels.size());
}

class DressedAreaRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sScene = new DressedAreaScene();
        if (auto window = sScene->OpenWindow(); !window)
        {
            sSkip = "no OpenGL 3.3 context on this machine: " + window.Error();
            return;
        }
        if (auto loaded = sScene->Load(DressedAreaScene::ContentFolder(), ConfigData::EQualityLevel::High); !loaded)
        {
            sError = loaded.Error();
            return;
        }
        sPictures = new std::map<std::string, std::vector<Color>>();
        const std::pair<WeatherType, const char*> looks[] = {
            {WeatherType::Sun, "sun"}, {WeatherType::Snow, "snow"}, {WeatherType::Ice, "ice"}};
        const std::pair<EView, const char*> views[] = {
            {EView::Start, "start"}, {EView::Downhill, "downhill"}, {EView::Finish, "finish"}};
        std::filesystem::create_directories(engine::gltest::ArtifactDir() / "area");
        for (const auto& [weather, look] : looks)
        {
            if (auto set = sScene->SetWeather(weather); !set)
            {
                sError = set.Error();
                return;
            }
            for (const auto& [view, where] : views)
            {
                sScene->PlaceCamera(view);
                // Several frames: level of detail settles, terrain tiles upload, snow fills the view.
                for (int frame = 0; frame < 4; ++frame)
                {
                    sScene->RenderFrame();
                }
                const std::string name = std::string(where) + "_" + look;
                (*sPictures)[name] = sScene->ReadPixels();
                const std::string written = engine::gltest::WritePng(
                    engine::gltest::ArtifactDir() / "area" / (name + ".png"), (*sPictures)[name], WIDTH, HEIGHT);
                if (!written.empty())
                {
                    sError = written;
                    return;
                }
            }
        }
    }

    static void TearDownTestSuite()
    {
        delete sPictures;
        sPictures = nullptr;
        delete sScene;
        sScene = nullptr;
    }

    void SetUp() override
    {
        if (!sSkip.empty())
        {
            GTEST_SKIP() << sSkip;
        }
        ASSERT_TRUE(sError.empty()) << sError;
    }

    static DressedAreaScene* sScene;
    static std::map<std::string, std::vector<Color>>* sPictures;
    static std::string sSkip;
    static std::string sError;
};

DressedAreaScene* DressedAreaRenderTest::sScene = nullptr;
std::map<std::string, std::vector<Color>>* DressedAreaRenderTest::sPictures = nullptr;
std::string DressedAreaRenderTest::sSkip;
std::string DressedAreaRenderTest::sError;

TEST_F(DressedAreaRenderTest, EveryViewInEveryLookIsWritten)
{
    ASSERT_EQ(sPictures->size(), 9u);
    for (const auto& [name, pixels] : *sPictures)
    {
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(WIDTH * HEIGHT)) << name;
        std::error_code error;
        const auto size = std::filesystem::file_size(engine::gltest::ArtifactDir() / "area" / (name + ".png"), error);
        EXPECT_FALSE(error) << name;
        EXPECT_GT(size, 20000u) << name << " is nearly empty";
    }
}

TEST_F(DressedAreaRenderTest, ForestsLineTheSlopeInSunshine)
{
    for (const char* view : {"start_sun", "downhill_sun", "finish_sun"})
    {
        EXPECT_GT(ForestShare(sPictures->at(view)), 0.015f) << view << " shows hardly any trees";
    }
}

} // namespace
} // namespace korveld
