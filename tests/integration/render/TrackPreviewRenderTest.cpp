// Map previews of the sample courses as the course browser shows them: the shipped application switches to area 0
// behind the browser, and the course-list controller renders each course's preview off screen into the preview
// camera's texture. Each picture is written to the artifact folder (previews/<course>.png) for people to look at;
// the checks make sure the course is drawn where it lies and stands out from the snow.

#include "engine/render/Camera.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Transform.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/world/CameraManager.h"
#include "game/world/area/TerrainManager.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/render/ShippedAppOnArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace korveld
{
namespace
{

using engine::Color;
using engine::Vector3;

constexpr int SIZE = CameraManager::DEFAULT_PREVIEW_TEXTURE_SIZE;

/// One preview picture and where things land on it.
struct Picture
{
    std::vector<Color> pixels;
    engine::Camera* camera = nullptr;

    const Color& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * SIZE + x)]; }
    /// The picture pixel of a world point, if it is inside the picture.
    std::optional<std::pair<int, int>> Project(const Vector3& world) const
    {
        const Vector3 p = camera->WorldToScreenPoint(world);
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        if (x < 0 || y < 0 || x >= SIZE || y >= SIZE)
        {
            return std::nullopt;
        }
        return std::make_pair(x, y);
    }
    /// The colour within `radius` pixels of (x, y) that differs most from grey snow (saturated or dark): what is
    /// drawn there, whatever lies around.
    Color Strongest(int x, int y, int radius) const
    {
        Color best = At(x, y);
        float bestSaturation = -1.0f;
        for (int dy = -radius; dy <= radius; ++dy)
        {
            for (int dx = -radius; dx <= radius; ++dx)
            {
                const Color& c = At(std::clamp(x + dx, 0, SIZE - 1), std::clamp(y + dy, 0, SIZE - 1));
                const float saturation =
                    std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) + (1.0f - std::max({c.r, c.g, c.b}));
                if (saturation > bestSaturation)
                {
                    bestSaturation = saturation;
                    best = c;
                }
            }
        }
        return best;
    }
};

/// The course ribbon or a gate marker: saturated, or much darker than the snow.
bool IsCourse(const Color& c)
{
    const float saturation = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    return saturation > 0.3f || std::max({c.r, c.g, c.b}) < 0.5f;
}

/// Snow: bright and grey.
bool IsSnow(const Color& c)
{
    return std::min({c.r, c.g, c.b}) > 0.6f && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 0.2f;
}

class TrackPreviewRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sView = new test_support::ShippedAppOnArea("tracks-preview-render", SIZE, SIZE); }

    static void TearDownTestSuite()
    {
        delete sView;
        sView = nullptr;
    }

    void SetUp() override
    {
        if (!sView->Skip().empty())
        {
            GTEST_SKIP() << sView->Skip();
        }
        ASSERT_TRUE(sView->Error().empty()) << sView->Error();
    }

    /// The preview of `course`, rendered and written to previews/<name>.png.
    static Picture Render(const std::shared_ptr<TrackData>& course)
    {
        std::optional<bool> built;
        EXPECT_TRUE(
            sView->App().RunVoid(sView->Areas()->CreateTrackPreview(course, [&](bool ok, const std::string&) { built = ok; })));
        EXPECT_TRUE(built.value_or(false)) << course->TrackName;
        CameraManager& camera = *StateService::Get().GameStateData->CoreSceneSetup.Get()->CameraManager;
        Picture picture;
        picture.camera = camera.GetCamera();
        picture.pixels = sView->Window().Renderer()->ReadPixels(camera.PreviewTargetTexture.get(), 0, 0, SIZE, SIZE);
        for (Color& c : picture.pixels)
        {
            c.a = 1.0f;
        }
        const std::filesystem::path folder = engine::gltest::ArtifactDir() / "previews";
        std::filesystem::create_directories(folder);
        std::string name = std::filesystem::path(course->Id).stem().string();
        EXPECT_EQ(engine::gltest::WritePng(folder / (name + ".png"), picture.pixels, SIZE, SIZE), "");
        return picture;
    }

    static std::shared_ptr<TrackData> Course(TrackRaceType type)
    {
        for (const auto& course : test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
        {
            if (course->RaceType == type)
            {
                return course;
            }
        }
        return nullptr;
    }

    static test_support::ShippedAppOnArea* sView;
};

test_support::ShippedAppOnArea* TrackPreviewRenderTest::sView = nullptr;

TEST_F(TrackPreviewRenderTest, EachGateCourseIsDrawnAlongItsControlPointsOnTheSnow)
{
    for (TrackRaceType type : {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom})
    {
        const auto course = Course(type);
        ASSERT_NE(course, nullptr);
        SCOPED_TRACE(course->TrackName);
        const Picture picture = Render(course);
        const TrackDefinition* track = sView->Areas()->PreviewTrackRenderer()->GetTrackDefinition();
        ASSERT_NE(track, nullptr);
        int onCourse = 0;
        int visible = 0;
        for (const auto& cp : track->ControlPoints())
        {
            const auto pixel = picture.Project(cp->Position);
            ASSERT_TRUE(pixel.has_value()) << "the whole course is in the picture";
            ++visible;
            if (IsCourse(picture.Strongest(pixel->first, pixel->second, 2)))
            {
                ++onCourse;
            }
        }
        EXPECT_GE(onCourse * 10, visible * 8) << onCourse << " of " << visible << " control points show the course";

        // Around the course the map is snow: a grid of 16 x 16 samples is mostly bright grey.
        int snow = 0;
        for (int x = 0; x < SIZE; x += 32)
        {
            for (int y = 0; y < SIZE; y += 32)
            {
                snow += IsSnow(picture.At(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(snow, 128) << "most of the map is snow";
    }
}

TEST_F(TrackPreviewRenderTest, FreeRideMapShowsTheReachableSlopesAndTheStart)
{
    const auto course = Course(TrackRaceType::Free);
    ASSERT_NE(course, nullptr);
    const Picture picture = Render(course);
    const CoreSceneSetup& setup = *StateService::Get().GameStateData->CoreSceneSetup.Get();
    const StartPosition* start = setup.TerrainManager->GetStartPosition(course->StartId);
    ASSERT_NE(start, nullptr);
    // The start symbol (green with white) lies half its size downhill of the anchor.
    const auto symbol = picture.Project(start->GetTransform()->GetPosition() - Vector3(0.0f, 0.0f, 10.0f));
    ASSERT_TRUE(symbol.has_value());
    const Color c = picture.Strongest(symbol->first, symbol->second, 6);
    EXPECT_GT(c.g, c.r + 0.2f) << "green start symbol";
    // The reachable slopes are tinted green, other segments red or grey: the map is no longer plain snow.
    int tinted = 0;
    for (int x = 0; x < SIZE; x += 16)
    {
        for (int y = 0; y < SIZE; y += 16)
        {
            const Color& p = picture.At(x, y);
            tinted += (p.g > p.r + 0.08f && p.g > p.b) ? 1 : 0;
        }
    }
    EXPECT_GT(tinted, 50);
}

} // namespace
} // namespace korveld
