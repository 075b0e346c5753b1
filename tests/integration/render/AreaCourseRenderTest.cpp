// Area 0 of the built content with its sample downhill, rendered off screen from a fixed camera: the picture is
// written to the build's artifact folder, is not blank, and the course stands out from the snow beside it.

#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/render/AreaCourseScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::Vector3;
using test_support::AreaCourseScene;

constexpr int WIDTH = AreaCourseScene::WIDTH;
constexpr int HEIGHT = AreaCourseScene::HEIGHT;
/// Layer of the area's terrain objects.
constexpr int TERRAIN_LAYER = 8;
/// Width of each border strip beside the course surface, metres.
constexpr float BORDER_WIDTH = RaceSurfaceBuilder::BORDER_WIDTH;

/// One scene for the whole suite: only one window may exist, and loading the area takes a while.
class AreaCourseRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sScene = new AreaCourseScene();
        if (auto window = sScene->OpenWindow(); !window)
        {
            sSkip = "no OpenGL 3.3 context on this machine: " + window.Error();
            return;
        }
        if (auto loaded = sScene->Load(AreaCourseScene::ContentFolder()); !loaded)
        {
            sError = loaded.Error();
            return;
        }
        // Two frames: the first uploads the terrain tiles the camera asked for.
        sScene->RenderFrame();
        sScene->RenderFrame();
        sPixels = new std::vector<Color>(sScene->ReadPixels());
        sPicture = engine::gltest::ArtifactDir() / "area0_course.png";
        sPngError = engine::gltest::WritePng(sPicture, *sPixels, WIDTH, HEIGHT);
    }

    static void TearDownTestSuite()
    {
        delete sPixels;
        sPixels = nullptr;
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

    static const Color& At(int x, int y) { return (*sPixels)[static_cast<std::size_t>(y * WIDTH + x)]; }

    /// Mean colour of the 3 × 3 pixels around (x, y), kept inside the picture.
    static Color Around(int x, int y)
    {
        Color sum(0, 0, 0, 0);
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const Color& c = At(std::clamp(x + dx, 0, WIDTH - 1), std::clamp(y + dy, 0, HEIGHT - 1));
                sum = Color(sum.r + c.r, sum.g + c.g, sum.b + c.b, 1.0f);
            }
        }
        return Color(sum.r / 9.0f, sum.g / 9.0f, sum.b / 9.0f, 1.0f);
    }

    static float Difference(const Color& a, const Color& b)
    {
        return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
    }

    /// The terrain's surface point below (x, z), if the terrain is there.
    static std::optional<Vector3> TerrainPoint(float x, float z)
    {
        const auto hit =
            engine::Physics::Raycast(Vector3(x, 5000.0f, z), Vector3::Down(), 10000.0f, 1u << TERRAIN_LAYER);
        return hit ? std::optional<Vector3>(hit->point) : std::nullopt;
    }

    static AreaCourseScene* sScene;
    static std::vector<Color>* sPixels;
    static std::filesystem::path sPicture;
    static std::string sPngError;
    static std::string sSkip;
    static std::string sError;
};

AreaCourseScene* AreaCourseRenderTest::sScene = nullptr;
std::vector<Color>* AreaCourseRenderTest::sPixels = nullptr;
std::filesystem::path AreaCourseRenderTest::sPicture;
std::string AreaCourseRenderTest::sPngError;
std::string AreaCourseRenderTest::sSkip;
std::string AreaCourseRenderTest::sError;

TEST_F(AreaCourseRenderTest, PictureIsWrittenToTheArtifactFolder)
{
    EXPECT_TRUE(sPngError.empty()) << sPngError;
    std::error_code error;
    const auto size = std::filesystem::file_size(sPicture, error);
    ASSERT_FALSE(error) << sPicture << ": " << error.message();
    // A 1280 x 720 picture of sky, slope and course compresses to tens of kilobytes, never to a few bytes.
    EXPECT_GT(size, 10000u) << sPicture;
}

TEST_F(AreaCourseRenderTest, PictureShowsMoreThanTheSkyAndHasDetail)
{
    // The clear colour fills only what no geometry covers: the terrain takes most of a view down the slope.
    const Color sky(0.55f, 0.72f, 0.92f, 1.0f);
    int ground = 0;
    std::set<std::tuple<int, int, int>> shades;
    for (const Color& c : *sPixels)
    {
        if (Difference(c, sky) > 0.02f)
        {
            ++ground;
        }
        shades.emplace(engine::Mathf::RoundToInt(c.r * 255.0f), engine::Mathf::RoundToInt(c.g * 255.0f),
                       engine::Mathf::RoundToInt(c.b * 255.0f));
    }
    EXPECT_GT(ground, WIDTH * HEIGHT / 3);
    EXPECT_GT(shades.size(), 50u) << "the picture is flat: lighting or the terrain is missing";
}

TEST_F(AreaCourseRenderTest, CourseBordersStandOutFromTheTerrainBesideThem)
{
    const DownhillTrackRenderer& course = sScene->GetCourse();
    const Vector3 eye = sScene->GetCamera().GetTransform()->GetPosition();
    int compared = 0;
    int differing = 0;
    std::string report;
    for (const auto& sample : course.SamplePoints())
    {
        // Near samples only: far away the 3 m strips are thinner than a pixel.
        if (Vector3::Distance(sample.Position, eye) > 200.0f)
        {
            continue;
        }
        const float edge = sample.Width * 0.5f * SpeedTrackRenderer::MARKERS_SCALE;
        for (const float side : {-1.0f, 1.0f})
        {
            // The middle of the border strip, and the snow well clear of it on the same side.
            const Vector3 strip = sample.Position + sample.Normal * (side * (edge + 0.5f * BORDER_WIDTH));
            const Vector3 away = sample.Position + sample.Normal * (side * (edge + BORDER_WIDTH + 20.0f));
            const auto stripGround = TerrainPoint(strip.x, strip.z);
            const auto awayGround = TerrainPoint(away.x, away.z);
            const auto onStrip = stripGround ? sScene->Project(*stripGround) : std::nullopt;
            const auto beside = awayGround ? sScene->Project(*awayGround) : std::nullopt;
            if (!onStrip || !beside)
            {
                continue;
            }
            const auto [stripX, stripY] = *onStrip;
            const Color a = At(stripX, stripY);
            const Color b = Around(beside->first, beside->second);
            ++compared;
            if (Difference(a, b) > 0.1f)
            {
                ++differing;
            }
            else if (report.size() < 300)
            {
                report += " (" + std::to_string(stripX) + "," + std::to_string(stripY) + ")";
            }
        }
    }
    ASSERT_GE(compared, 20) << "too few course samples in view: the camera does not look at the course";
    EXPECT_GE(differing * 10, compared * 8) << "only " << differing << " of " << compared
                                            << " border pixels differ from the snow beside them; alike at" << report;
}

} // namespace
} // namespace korveld
