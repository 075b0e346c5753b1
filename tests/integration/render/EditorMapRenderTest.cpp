// The track editor's map as a player sees it: the shipped application opens area 0 in the editor and loads a sample
// course of each discipline with one gate pushed off the slopes, so the course shows valid and invalid stretches
// over the slope overlay, with a control point selected (the focus ring). Each view (as the editor opens, the whole
// course, close up at the invalid stretch) is rendered off screen through the editor camera and written to
// editor/<discipline>_<view>.png for people to look at; the checks make sure the course, its invalid stretch and the
// overlay can be told apart on the pictures.

#include "engine/render/Camera.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Transform.h"
#include "game/controllers/TrackEditorControllerNakamaV1.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/Flag.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"
#include "game/course/StartPosition.h"
#include "game/editor/EditorMarkers.h"
#include "game/editor/LabelText.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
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

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

/// A stretch of the course: its sample points away from the gates at its ends, and whether it is valid.
struct Stretch
{
    std::vector<Vector3> samples;
    bool valid = true;
};

/// One picture of the editor view with the pixels of the course's stretches as the camera saw them.
struct Picture
{
    std::vector<Color> pixels;
    /// Per stretch, the pixels of its samples inside the picture.
    std::vector<std::vector<std::pair<int, int>>> stretchPixels;

    const Color& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * WIDTH + x)]; }
    /// Whether some pixel within `radius` of `pixel` passes `test`.
    template <class F> bool Near(const std::pair<int, int>& pixel, int radius, F test) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
        {
            for (int dx = -radius; dx <= radius; ++dx)
            {
                if (test(At(std::clamp(pixel.first + dx, 0, WIDTH - 1), std::clamp(pixel.second + dy, 0, HEIGHT - 1))))
                {
                    return true;
                }
            }
        }
        return false;
    }
    template <class F> int Count(F test) const
    {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), test));
    }
};

/// The valid course: a dark blue.
bool IsValidCourse(const Color& c)
{
    return c.b > 0.35f && c.b > c.r + 0.25f && c.b > c.g + 0.2f && c.g < 0.45f;
}

/// The invalid course: crimson, alone or blended with the valid blue across the width; neither a red gate pole
/// (no blue) nor a red slope of the overlay (light).
bool IsInvalidCourse(const Color& c)
{
    return c.r > 0.4f && c.r > c.g + 0.2f && c.r >= c.b && c.b > 0.18f && c.g < 0.35f;
}

/// The overlay's buildable slopes: snow tinted green.
bool IsBuildable(const Color& c)
{
    return c.g > c.r + 0.08f && c.g > c.b + 0.02f;
}

class EditorMapRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sView = new test_support::ShippedAppOnArea("editor-map-render", WIDTH, HEIGHT, RegisterTrackEditorController);
        if (!sView->Skip().empty() || !sView->Error().empty())
        {
            return;
        }
        sApp = &sView->App();
        sWindow = &sView->Window();
        sEditor = dynamic_cast<TrackEditorControllerNakamaV1*>(ControllerManager::GetController<ITrackEditorController>());
        if (sEditor == nullptr)
        {
            sError = "no track editor controller";
            return;
        }
        sEditor->Init(&sView->Backend(), &StateService::Get());
        const auto loaded = sApp->Run(sEditor->LoadArea(0, nullptr));
        if (!loaded || !loaded->Success())
        {
            sError = "the editor did not open area 0";
        }
    }

    static void TearDownTestSuite()
    {
        if (sEditor != nullptr && sApp != nullptr)
        {
            Camera().GetCamera()->SetTargetTexture(nullptr);
            (void)sApp->RunVoid(sEditor->UnloadArea(nullptr));
        }
        delete sView;
        sView = nullptr;
        sApp = nullptr;
        sWindow = nullptr;
        sEditor = nullptr;
        ControllerCatalogue::Reset();
    }

    void SetUp() override
    {
        if (!sView->Skip().empty())
        {
            GTEST_SKIP() << sView->Skip();
        }
        ASSERT_TRUE(sView->Error().empty()) << sView->Error();
        ASSERT_TRUE(sError.empty()) << sError;
    }

    static CameraManager& Camera() { return *StateService::Get().GameStateData->CoreSceneSetup.Get()->CameraManager; }

    /// The sample course of `type` with its middle gate pushed `offset` metres across the slope.
    static std::shared_ptr<TrackData> PushedCourse(TrackRaceType type, float offset, int& pushed)
    {
        for (const auto& course : test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
        {
            if (course->RaceType != type)
            {
                continue;
            }
            auto definition = TrackDefinition::FromText(course->Data);
            if (!definition)
            {
                return nullptr;
            }
            auto& points = definition.Value().ControlPoints();
            pushed = static_cast<int>(points.size()) / 2;
            points[static_cast<std::size_t>(pushed)]->Position.x += offset;
            auto copy = std::make_shared<TrackData>(*course);
            copy->Data = definition.Value().Serialize();
            return copy;
        }
        return nullptr;
    }

    /// Opens the editor on area 0 again, as the game does for every course, and loads `type`'s sample course pushed
    /// off the slopes far enough to break it; answers the pushed index.
    static int LoadBrokenCourse(TrackRaceType type)
    {
        Camera().GetCamera()->SetTargetTexture(nullptr);
        if (!sApp->RunVoid(sEditor->UnloadArea(nullptr)))
        {
            return -1;
        }
        const auto opened = sApp->Run(sEditor->LoadArea(0, nullptr));
        if (!opened || !opened->Success())
        {
            return -1;
        }
        for (float offset : {320.0f, -320.0f, 160.0f, -160.0f})
        {
            int pushed = -1;
            auto course = PushedCourse(type, offset, pushed);
            if (course == nullptr)
            {
                return -1;
            }
            std::optional<bool> done;
            if (!sApp->RunVoid(sEditor->LoadTrack(course, [&](bool ok, const std::string&) { done = ok; })) ||
                !done.value_or(false))
            {
                return -1;
            }
            if (!sEditor->EditedRenderer()->IsValid())
            {
                return pushed;
            }
        }
        return -1;
    }

    /// The editor camera's view, drawn into a target of the window's size and written to editor/<name>.png. The
    /// target stays with the camera, so that the picture's projections are the target's.
    static Picture Render(const std::string& name, const std::vector<Stretch>& stretches)
    {
        engine::Camera* camera = Camera().GetCamera();
        // The editor camera glides to its targets: wait until it rests, comparing frame with frame (the first
        // check comes before any frame). The zoom is watched too, as a view held against the bounds does not move
        // while it zooms.
        Vector3 last = camera->GetTransform()->GetPosition();
        float lastZoom = Camera().OrthoZoomFactor();
        int checks = 0;
        sApp->PumpUntil(
            [&]
            {
                const Vector3 now = camera->GetTransform()->GetPosition();
                const float zoom = Camera().OrthoZoomFactor();
                const bool resting = checks++ > 0 && (now - last).SqrMagnitude() < 1e-4f &&
                                     std::abs(zoom - lastZoom) < 1e-3f;
                last = now;
                lastZoom = zoom;
                return resting;
            },
            2000);
        auto target = std::make_shared<engine::RenderTexture>(WIDTH, HEIGHT, 24);
        camera->SetTargetTexture(target);
        for (int frame = 0; frame < 3; ++frame)
        {
            sApp->Frame();
        }
        Picture picture;
        for (const Stretch& stretch : stretches)
        {
            auto& pixels = picture.stretchPixels.emplace_back();
            for (const Vector3& sample : stretch.samples)
            {
                const Vector3 p = camera->WorldToScreenPoint(sample);
                if (p.z > 0.0f && p.x >= 0.0f && p.y >= 0.0f && p.x < WIDTH && p.y < HEIGHT)
                {
                    pixels.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
                }
            }
        }
        picture.pixels = sWindow->Renderer()->ReadPixels(target.get(), 0, 0, WIDTH, HEIGHT);
        for (Color& c : picture.pixels)
        {
            c.a = 1.0f;
        }
        const std::filesystem::path folder = engine::gltest::ArtifactDir() / "editor";
        std::filesystem::create_directories(folder);
        EXPECT_EQ(engine::gltest::WritePng(folder / (name + ".png"), picture.pixels, WIDTH, HEIGHT), "");
        return picture;
    }

    /// Pictures of the editor view with the gate after the start selected: as the editor opens, over the whole
    /// course, and close up at the first invalid stretch.
    static std::vector<Picture> Views(const std::string& name, const std::vector<Stretch>& stretches, float closeSize)
    {
        sEditor->EditorTool()->SelectControlPoint(0);
        std::vector<Picture> pictures;
        pictures.push_back(Render(name + "_opened", stretches));
        Vector3 low(1e9f, 0.0f, 1e9f);
        Vector3 high(-1e9f, 0.0f, -1e9f);
        const Stretch* invalid = nullptr;
        for (const Stretch& stretch : stretches)
        {
            for (const Vector3& p : stretch.samples)
            {
                low = Vector3(std::min(low.x, p.x), 0.0f, std::min(low.z, p.z));
                high = Vector3(std::max(high.x, p.x), 0.0f, std::max(high.z, p.z));
            }
            if (!stretch.valid && invalid == nullptr && !stretch.samples.empty())
            {
                invalid = &stretch;
            }
        }
        CameraManager& camera = Camera();
        camera.SetEditorOrthoSize(std::max(high.z - low.z, (high.x - low.x) * HEIGHT / WIDTH) * 0.55f, true);
        camera.SetEditorPosition((low + high) * 0.5f, true);
        pictures.push_back(Render(name + "_course", stretches));
        if (invalid != nullptr)
        {
            camera.SetEditorOrthoSize(closeSize, true);
            camera.SetEditorPosition(invalid->samples[invalid->samples.size() / 2], true);
        }
        pictures.push_back(Render(name + "_invalid", stretches));
        return pictures;
    }

    /// The edited course's stretches, each valid one without the samples next to its gates (up to five, 10 m).
    static std::vector<Stretch> Stretches()
    {
        const TrackRenderer& renderer = *sEditor->EditedRenderer();
        std::vector<Stretch> stretches;
        for (const auto& segment : renderer.TrackSegments())
        {
            if (segment->PointStart() == nullptr || segment->PointEnd() == nullptr)
            {
                continue;
            }
            Stretch stretch;
            stretch.valid = segment->IsValid();
            const int first = segment->PointStart()->SampleIndex;
            const int last = segment->PointEnd()->SampleIndex;
            const int margin = segment->IsValid() ? std::min(5, (last - first) / 4) : 0;
            for (int i = first + margin; i <= last - margin; ++i)
            {
                stretch.samples.push_back(renderer.SamplePoints()[static_cast<std::size_t>(i)].Position);
            }
            stretches.push_back(std::move(stretch));
        }
        return stretches;
    }

    static test_support::ShippedAppOnArea* sView;
    static testing::ShippedApp* sApp;
    static engine::ApplicationWindow* sWindow;
    static TrackEditorControllerNakamaV1* sEditor;
    static std::string sError;
};

test_support::ShippedAppOnArea* EditorMapRenderTest::sView = nullptr;
testing::ShippedApp* EditorMapRenderTest::sApp = nullptr;
engine::ApplicationWindow* EditorMapRenderTest::sWindow = nullptr;
TrackEditorControllerNakamaV1* EditorMapRenderTest::sEditor = nullptr;
std::string EditorMapRenderTest::sError;

TEST_F(EditorMapRenderTest, EachDisciplineShowsItsValidAndInvalidStretchesOverTheSlopes)
{
    struct Discipline
    {
        TrackRaceType type;
        const char* name;
        /// Half height of the close view, metres.
        float closeSize;
    };
    const Discipline disciplines[] = {{TrackRaceType::Downhill, "downhill", 120.0f},
                                      {TrackRaceType::SuperG, "superg", 120.0f},
                                      {TrackRaceType::Slalom, "slalom", 50.0f}};
    for (const auto& [type, name, closeSize] : disciplines)
    {
        SCOPED_TRACE(name);
        const int pushed = LoadBrokenCourse(type);
        ASSERT_GE(pushed, 0) << "no push of a gate broke the course";
        const std::vector<Stretch> stretches = Stretches();
        const std::vector<Picture> pictures = Views(name, stretches, closeSize);
        const Picture& map = pictures[1];
        const Picture& close = pictures[2];

        EXPECT_GT(map.Count(IsBuildable), WIDTH * HEIGHT / 50) << "the buildable slopes are tinted";
        EXPECT_GT(map.Count(IsValidCourse), 50) << "the course line shows";
        EXPECT_GT(close.Count(IsInvalidCourse), 20) << "the invalid stretch shows in its own colour";

        // A valid stretch shows the course colour along it.
        int validShown = 0;
        int validStretches = 0;
        int invalidShown = 0;
        int invalidStretches = 0;
        for (std::size_t i = 0; i < stretches.size(); ++i)
        {
            const Picture& picture = stretches[i].valid ? map : close;
            const auto& pixels = picture.stretchPixels[i];
            if (pixels.empty())
            {
                continue;
            }
            const auto shows = [&](auto test)
            { return std::any_of(pixels.begin(), pixels.end(), [&](const auto& p) { return picture.Near(p, 1, test); }); };
            if (stretches[i].valid)
            {
                ++validStretches;
                validShown += shows(IsValidCourse) ? 1 : 0;
            }
            else
            {
                ++invalidStretches;
                invalidShown += shows(IsInvalidCourse) ? 1 : 0;
            }
        }
        EXPECT_GT(validStretches, 5);
        EXPECT_GE(validShown * 10, validStretches * 9) << validShown << " of " << validStretches << " valid stretches";
        // A stretch breaks where some of it overlaps another; the overlapping part shows.
        EXPECT_GT(invalidStretches, 0);
        EXPECT_GT(invalidShown, 0) << "none of " << invalidStretches << " invalid stretches shows";
    }
}

TEST_F(EditorMapRenderTest, TheValidityButtonBringsTheInvalidStretchIntoView)
{
    struct Case
    {
        TrackRaceType type;
        const char* name;
        /// The zoom range the course is edited in: a loaded course keeps the wide range, a new slalom course is
        /// edited in the close one once its start is chosen.
        float zoomMin;
        float zoomMax;
        /// Asked in the 3D view, which orbits the issue on the ground.
        bool view3d;
    };
    const Case cases[] = {{TrackRaceType::Downhill, "downhill", 50.0f, 1000.0f, false},
                          {TrackRaceType::Slalom, "slalom", 50.0f, 1000.0f, false},
                          {TrackRaceType::Slalom, "slalom_close_range", 20.0f, 200.0f, false},
                          {TrackRaceType::Slalom, "slalom_3d", 20.0f, 200.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GE(LoadBrokenCourse(c.type), 0) << "no push of a gate broke the course";
        Camera().SetEditorZoomMinMax(c.zoomMin, c.zoomMax);
        // Start from the whole area, far from the issue.
        Camera().SetEditorZoom(1.0f, true);
        if (c.view3d)
        {
            sEditor->SetCameraViewMode(true);
        }
        const ETrackValidityResult verdict = sEditor->IsTrackValid();
        ASSERT_NE(verdict, ETrackValidityResult::Valid);
        EXPECT_FLOAT_EQ(sEditor->FocusValidityIssue(verdict), 0.15f);
        const std::vector<Stretch> stretches = Stretches();
        const Picture picture = Render(std::string(c.name) + "_focus", stretches);
        EXPECT_NEAR(Camera().ZoomValue(), 0.15f, 1e-3f);

        int shown = 0;
        for (std::size_t i = 0; i < stretches.size(); ++i)
        {
            if (stretches[i].valid)
            {
                continue;
            }
            for (const auto& pixel : picture.stretchPixels[i])
            {
                shown += picture.Near(pixel, 1, IsInvalidCourse) ? 1 : 0;
            }
        }
        EXPECT_GT(shown, 0) << "the invalid stretch shows in the view";
        EXPECT_GT(picture.Count(IsInvalidCourse), 20);
        if (c.view3d)
        {
            sEditor->SetCameraViewMode(true);
        }
    }
}

TEST_F(EditorMapRenderTest, TheViewButtonTiltsTheMapIntoA3dViewAndBack)
{
    ASSERT_GE(LoadBrokenCourse(TrackRaceType::Downhill), 0) << "no push of a gate broke the course";
    const std::vector<Stretch> stretches = Stretches();
    sEditor->EditorTool()->SelectControlPoint(0);
    const int third = static_cast<int>(sEditor->EditedRenderer()->GetTrackDefinition()->ControlPoints().size()) / 3;
    sEditor->ZoomCamera(0.3f);
    sEditor->PanToControlPoint(third);
    const Picture top = Render("downhill_top", stretches);

    sEditor->SetCameraViewMode(true);
    ASSERT_FALSE(Camera().IsOrthographic());
    // Over the same gate, turned a little and pitched to its flattest, as a player's right-button drag does.
    sEditor->PanToControlPoint(third);
    sEditor->RotateCamera(engine::Vector2(30.0f, 40.0f));
    EXPECT_FLOAT_EQ(Camera().EditorRotationTarget().x, CameraManager::EDITOR_PITCH_MIN);
    const Picture tilted = Render("downhill_3d", stretches);
    EXPECT_GT(tilted.Count(IsBuildable), WIDTH * HEIGHT / 20) << "the slopes fill the view";
    EXPECT_GT(tilted.Count(IsValidCourse), 200) << "the course line shows";
    // The course is drawn where the tilted camera projects it, in the near and in the far half of the view.
    int drawn = 0;
    int near = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i)
    {
        for (const auto& pixel : tilted.stretchPixels[i])
        {
            const bool course =
                tilted.Near(pixel, 2, [](const Color& c) { return IsValidCourse(c) || IsInvalidCourse(c); });
            drawn += course ? 1 : 0;
            near += course && pixel.second > HEIGHT / 2 ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 40) << "the course lies where the 3D camera projects it";
    EXPECT_GT(near, 0);
    EXPECT_LT(near, drawn);

    // Asked for again, the button gives the top view back.
    sEditor->SetCameraViewMode(true);
    EXPECT_TRUE(Camera().IsOrthographic());
    const Picture back = Render("downhill_top_again", stretches);
    EXPECT_GT(back.Count(IsValidCourse), top.Count(IsValidCourse) / 2);
}

TEST_F(EditorMapRenderTest, LocationLabelsStandOverTheCoursesStartInThe3dViewAndArePicked)
{
    ASSERT_GE(LoadBrokenCourse(TrackRaceType::Downhill), 0) << "no push of a gate broke the course";
    TrackEditorTool& tool = *sEditor->EditorTool();
    // The tool draws its markers in its next frame.
    sApp->Frame();
    ASSERT_EQ(tool.PoiElements().size(), tool.PoiSymbols().size()) << "every location has its label drawn";
    // The label the course starts at is marked.
    std::size_t start = tool.PoiSymbols().size();
    for (std::size_t i = 0; i < tool.PoiSymbols().size(); ++i)
    {
        if (tool.PoiSymbols()[i].PoiType == TrackEditorTool::SelectionType::StartArea && tool.PoiSymbols()[i].Selected)
        {
            start = i;
        }
    }
    ASSERT_LT(start, tool.PoiSymbols().size()) << "no start label is marked";

    sEditor->SetCameraViewMode(true);
    sEditor->ZoomCamera(0.25f);
    sEditor->PanToControlPoint(1);
    const Picture picture = Render("downhill_3d_labels", {});
    const PoiElement& label = *tool.PoiElements()[start];
    ASSERT_NE(label.NameText, nullptr);
    EXPECT_GT(label.NameText->Width(), 0.0f) << "the name is laid out";

    // Over the label's head: its black marker and its white name, on the picture where the camera projects them.
    engine::Camera* camera = Camera().GetCamera();
    const auto shownNear = [&](const Vector3& world, auto test)
    {
        const Vector3 p = camera->WorldToScreenPoint(world);
        if (p.z <= 0.0f || p.x < 0.0f || p.y < 0.0f || p.x >= WIDTH || p.y >= HEIGHT)
        {
            return false;
        }
        return picture.Near({static_cast<int>(p.x), static_cast<int>(p.y)}, 3, test);
    };
    const Vector3 marker = label.MarkerRenderer->GetTransform()->GetPosition();
    EXPECT_TRUE(shownNear(marker, [](const Color& c) { return std::max({c.r, c.g, c.b}) < 0.25f; }))
        << "the marker is drawn black";
    const Vector3 name = label.NameText->GetTransform()->GetPosition() +
                         label.NameText->GetTransform()->Up() * (0.3f * label.Scale() * label.NameText->Size);
    EXPECT_TRUE(shownNear(name, [](const Color& c) { return c.g > 0.6f && c.r < 0.5f; }))
        << "the marked start's name is drawn green";

    // A ray through the head picks the label while starts are shown, and the start it stands for.
    tool.DisplayLocations(TrackEditorTool::SelectionType::StartArea);
    sApp->Frame();
    EXPECT_EQ(tool.SelectLocator(marker), tool.PoiSymbols()[start].Id);
    const StartPosition* picked = tool.GetStartAreaAtCoord(marker, 0.0f);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Id, tool.PoiSymbols()[start].Id);
    tool.DisplayLocations(TrackEditorTool::SelectionType::None);
    sApp->Frame();
    EXPECT_EQ(tool.SelectLocator(marker), -1) << "only labels of the shown kind are picked";

    sEditor->SetCameraViewMode(true);
}

} // namespace
} // namespace korveld
