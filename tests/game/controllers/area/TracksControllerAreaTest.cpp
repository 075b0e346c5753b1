// The course-list controller in the shipped application, headless: switching the area behind the course browser,
// the preview camera, map previews of the sample courses framed on them, and the free-ride start list of the
// loaded area.
#include "game/controllers/TracksControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DynaRes.h"
#include "game/core/FrameTimer.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/PreviewFreeTrackRenderer.h"
#include "game/editor/PreviewSlalomTrackRenderer.h"
#include "game/world/CameraManager.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;
using testing::ShippedApp;

// The records come as shared pointers because CreateTrackPreview takes its own reference, so a
// course stays alive while its preview is built over several frames. The tests count on four
// records, and on the first two being different courses.
std::vector<std::shared_ptr<TrackData>> SampleCourses()
{
    return test_support::SampleCourseRecords(KORVELD_SOURCE_DIR);
}

class TracksControllerAreaTest : public ::testing::Test
{
protected:
    // The application must reach the menu first, since Init takes the StateService that the
    // running application fills. If an assertion fails here, gtest skips the test body but still
    // runs TearDown, where resetting an empty pointer does nothing.
    void SetUp() override
    {
        ASSERT_TRUE(mApp.StartToMenu());
        mController = std::make_unique<TracksControllerNakamaV1>();
        mController->Init(&mBackend, &StateService::Get());
    }
    // The controller goes first because it was given pointers to the backend and the service
    // state. Both still exist at this point.
    void TearDown() override { mController.reset(); }

    /// SwitchArea to its end: (success, message).
    std::pair<bool, std::string> Switch(int areaId)
    {
        // Empty means "not answered yet", which a plain bool could not tell apart from a refused
        // switch. The pump condition also holds at once if the callback ran inside the call.
        std::optional<std::pair<bool, std::string>> done;
        mController->SwitchArea(areaId, {}, [&](bool ok, const std::string& text) { done.emplace(ok, text); });
        EXPECT_TRUE(mApp.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(std::make_pair(false, std::string("did not end")));
    }
    std::pair<bool, std::string> Preview(std::shared_ptr<const TrackData> record)
    {
        std::optional<std::pair<bool, std::string>> done;
        // RunVoid drives the coroutine to its end and nothing is pumped afterwards, so the
        // callback must have run by then. A task that ends silently shows up as "no answer".
        EXPECT_TRUE(mApp.RunVoid(mController->CreateTrackPreview(
            std::move(record), [&](bool ok, const std::string& text) { done.emplace(ok, text); })));
        return done.value_or(std::make_pair(false, std::string("no answer")));
    }
    GameStateData& Game() { return *StateService::Get().GameStateData; }
    // Dereferences without a check, so call it only after a switch has succeeded. Fetch it again
    // after a later switch, because the result belongs to the area loaded at the time of the call.
    CoreSceneSetup& Area() { return *Game().CoreSceneSetup.Get(); }

    // Declared first and so destroyed last, after the backend and the controller that work inside
    // the application.
    ShippedApp mApp{"tracks-area"};
    testing::NullBackendService mBackend;
    std::unique_ptr<TracksControllerNakamaV1> mController;
};

TEST_F(TracksControllerAreaTest, SwitchingTheAreaLoadsItsCoreAndPointsThePreviewCameraAtIt)
{
    std::vector<std::tuple<std::string, std::string, float>> progress;
    std::optional<std::pair<bool, std::string>> done;
    // Called directly instead of through Switch, because this test also needs the progress reports
    // and the state before the first frame is pumped.
    mController->SwitchArea(
        0, [&](const std::string& c, const std::string& t, float p) { progress.emplace_back(c, t, p); },
        [&](bool ok, const std::string& text) { done.emplace(ok, text); });
    // No frame has run yet, so the controller has to mark itself busy inside the SwitchArea call,
    // not when the loading starts.
    EXPECT_TRUE(mController->IsBusy());
    ASSERT_TRUE(mApp.PumpUntil([&] { return done.has_value(); }));
    EXPECT_EQ(*done, std::make_pair(true, std::string("ok")));
    // Comparing the whole list also pins the count: one report at 0.0 and no closing report at
    // 1.0.
    EXPECT_EQ(progress, (std::vector<std::tuple<std::string, std::string, float>>{{"loading", "", 0.0f}}));
    EXPECT_FALSE(mController->IsBusy());
    EXPECT_EQ(Game().CurrentAreaId, 0);
    EXPECT_EQ(Game().SceneState, ESceneState::Tracks);
    ASSERT_TRUE(Game().CoreSceneSetup);
    CameraManager& camera = *Area().CameraManager;
    EXPECT_EQ(camera.GetCurrentMode(), CameraManager::Mode::Preview);
    EXPECT_EQ(camera.EditorBoundsMin(), Area().TerrainManager->MinBounds());
    EXPECT_EQ(camera.EditorBoundsMax(), Area().TerrainManager->MaxBounds());
    EXPECT_NE(camera.GetCamera()->GetTargetTexture(), nullptr);

    // The capture has to exist before the repeated switch, or the line logged during that call
    // would be missed.
    LogCapture log;
    EXPECT_EQ(Switch(0), std::make_pair(true, std::string("area already loaded")));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "exiting switcharea, area already loaded."));
    // An unknown area must still answer, with failure; a missing answer would fail inside Switch.
    // The switch to area 1 that follows shows that the refusal does not leave the controller
    // stuck.
    EXPECT_FALSE(Switch(7).first);

    EXPECT_EQ(Switch(1), std::make_pair(true, std::string("ok")));
    EXPECT_EQ(Game().CurrentAreaId, 1);
    // Area() is asked anew here. The camera reference taken above belongs to area 0 and must not
    // be used past the switch.
    EXPECT_EQ(Area().GetGameObject()->GetScene()->GetName(), "Small_core");
    EXPECT_EQ(mController->GetMaxStartAnchorId(), -1) << "the small area has no start anchors";
}

TEST_F(TracksControllerAreaTest, EachSampleCourseIsFramedByItsPreview)
{
    ASSERT_TRUE(Switch(0).first);
    const auto courses = SampleCourses();
    // Without this count an empty list would let the loop below pass with nothing checked.
    ASSERT_EQ(courses.size(), 4u);
    for (const auto& course : courses)
    {
        SCOPED_TRACE(course->TrackName);
        ASSERT_EQ(Preview(course), std::make_pair(true, std::string("ok")));
        EXPECT_EQ(Game().CurrentPreviewTrackId, course->Id);
        TrackRenderer* renderer = mController->PreviewTrackRenderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetTransform()->GetParent(), Area().TrackRoot);
        // Downhill and super-G share one renderer class, while slalom and free ride have their
        // own. A new race type needs its own case here, because there is no default that would
        // fail for it.
        switch (course->RaceType)
        {
        case TrackRaceType::Downhill:
        case TrackRaceType::SuperG:
            EXPECT_NE(dynamic_cast<PreviewDefaultTrackRenderer*>(renderer), nullptr);
            break;
        case TrackRaceType::Slalom:
            EXPECT_NE(dynamic_cast<PreviewSlalomTrackRenderer*>(renderer), nullptr);
            break;
        case TrackRaceType::Free:
            EXPECT_NE(dynamic_cast<PreviewFreeTrackRenderer*>(renderer), nullptr);
            break;
        }

        // The camera looks straight down on the box's centre from above it, the view as large as the box.
        const engine::Bounds box = renderer->GetBounds();
        CameraManager& camera = *Area().CameraManager;
        // The longer horizontal side decides: extents of 300 in x and 120 in z give a size of 300,
        // so the course fits in both directions.
        EXPECT_FLOAT_EQ(camera.GetCamera()->GetOrthographicSize(), std::max(box.extents.x, box.extents.z));
        // The height is measured from the top of the box, not its centre: a box whose top is at
        // 850 puts the camera at 950, above all of the course.
        EXPECT_EQ(camera.GetPosition(), Vector3(box.center.x, box.Max().y + 100.0f, box.center.z));
        const TrackDefinition* track = renderer->GetTrackDefinition();
        ASSERT_NE(track, nullptr);
        for (const auto& cp : track->ControlPoints())
        {
            // Only x and z are compared, since the view from above is framed by those two and
            // height plays no part in it.
            EXPECT_TRUE(cp->Position.x >= box.Min().x && cp->Position.x <= box.Max().x &&
                        cp->Position.z >= box.Min().z && cp->Position.z <= box.Max().z);
        }
        if (course->RaceType == TrackRaceType::Free)
        {
            // A free course names its start by anchor id, so the start hut comes from the loaded
            // area, not from the control points. The hut's height is replaced by the box centre's
            // below, which leaves a purely horizontal check.
            const StartPosition* start = mController->GetStartAnchor(course->StartId);
            ASSERT_NE(start, nullptr);
            const Vector3 s = start->GetTransform()->GetPosition();
            EXPECT_TRUE(box.Contains(Vector3(s.x, box.center.y, s.z)));
        }

        // Asking again for the course shown answers at once, without a new build.
        EXPECT_EQ(Preview(course), std::make_pair(true, std::string("ok")));
        EXPECT_EQ(mController->PreviewTrackRenderer(), renderer);
    }

    mController->ClearTrackPreview();
    // The id has to go together with the renderer. If it stayed, asking for the same course again
    // would look like a repeat and be answered without a build; courses.back() is the course shown
    // last, so the request below tests just that.
    EXPECT_TRUE(Game().CurrentPreviewTrackId.empty());
    EXPECT_EQ(mController->PreviewTrackRenderer(), nullptr);
    EXPECT_EQ(Preview(courses.back()), std::make_pair(true, std::string("ok")));
    EXPECT_NE(mController->PreviewTrackRenderer(), nullptr) << "rebuilt after the clear";
}

TEST_F(TracksControllerAreaTest, APreviewAskedForDuringASwitchIsBuiltInTheNewArea)
{
    ASSERT_TRUE(Switch(0).first);
    const auto courses = SampleCourses();
    // Leaves a finished preview in area 0, so the switch starts with an old renderer in place.
    ASSERT_EQ(Preview(courses[0]), std::make_pair(true, std::string("ok")));

    std::optional<std::pair<bool, std::string>> switched;
    // No frame is pumped between this call and the start of the preview task, so the request
    // arrives while the switch is still under way.
    mController->SwitchArea(1, {}, [&](bool ok, const std::string& text) { switched.emplace(ok, text); });
    std::optional<std::pair<bool, std::string>> previewed;
    bool ended = false;
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine frame, whereas captures would live in the temporary lambda object,
    // which is gone after this statement while the task still runs.
    mApp.Host().GetScheduler().Start(
        [](TracksControllerNakamaV1& c, std::shared_ptr<const TrackData> record,
           std::optional<std::pair<bool, std::string>>* out, bool* flag) -> engine::Task<void>
        {
            co_await c.CreateTrackPreview(std::move(record),
                                          [out](bool ok, const std::string& text) { out->emplace(ok, text); });
            *flag = true;
        }(*mController, courses[1], &previewed, &ended));
    // Waits for the end of the task as well as the switch, since the two may finish in either
    // order and the flag is set only after the preview call has returned.
    ASSERT_TRUE(mApp.PumpUntil([&] { return ended && switched.has_value(); }));
    EXPECT_TRUE(switched->first);
    EXPECT_EQ(*previewed, std::make_pair(true, std::string("ok")));
    ASSERT_NE(mController->PreviewTrackRenderer(), nullptr);
    EXPECT_EQ(mController->PreviewTrackRenderer()->GetGameObject()->GetScene()->GetName(), "Small_core");
    EXPECT_EQ(Game().CurrentPreviewTrackId, courses[1]->Id);
}

TEST_F(TracksControllerAreaTest, TheAreaCameraCarriesPostProcessingAndARenderScaleThatTheQualitySettingsSwitch)
{
    ASSERT_TRUE(Switch(0).first);
    CameraManager& manager = *Area().CameraManager;
    engine::GameObject& object = *manager.GetGameObject();
    auto* volume = object.GetComponent<engine::PostProcessVolume>();
    auto* layer = object.GetComponent<engine::PostProcessLayer>();
    auto* scale = object.GetComponent<DynaRes>();
    auto* timer = object.GetComponent<FrameTimer>();
    ASSERT_TRUE(volume != nullptr && layer != nullptr && scale != nullptr && timer != nullptr);
    EXPECT_EQ(scale->Timer, timer);
    ASSERT_NE(volume->GetProfile(), nullptr) << "the area's sunny look brings its profile";
    EXPECT_EQ(volume->GetProfile()->name, "Sun");
    EXPECT_TRUE(volume->GetProfile()->depthOfField.enabled);
    EXPECT_FALSE(scale->IsEnabled()) << "the map previews draw at full resolution";

    // A reference into the shared service state: the cases below edit the live settings in place,
    // so a copy is kept and written back at the end.
    ConfigData& config = StateService::Get().ConfigState;
    const ConfigData saved = config;
    using Q = ConfigData::EQualityLevel;
    using R = ConfigData::EResolution;
    // Scaling needs a mobile device, Custom quality and a resolution of Auto or Low; only Auto
    // makes it dynamic. Mobile with High quality and Auto stays unscaled, and so does desktop with
    // Custom and Low. Post-processing follows its own flag in every row. Keep a scaled mobile row
    // last, because the checks after the loop build on the settings it leaves.
    const struct
    {
        bool desktop;
        Q quality;
        R resolution;
        bool post;
        bool scaled;
        bool dynamic;
    } cases[] = {
        {true, Q::Custom, R::Auto, true, false, false},    {true, Q::Custom, R::Low, false, false, false},
        {true, Q::Lowest, R::Low, true, false, false},     {true, Q::Epic, R::Auto, true, false, false},
        {false, Q::High, R::Auto, true, false, false},     {false, Q::Custom, R::Auto, true, true, true},
        {false, Q::Custom, R::High, true, false, false},   {false, Q::Custom, R::Low, false, true, false},
    };
    config.TargetFrameRate = ConfigData::ETargetFrameRate::Target30;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "desktop " << c.desktop << " quality " << static_cast<int>(c.quality)
                                          << " resolution " << static_cast<int>(c.resolution));
        config.IsDesktop = c.desktop;
        config.QualityLevel = c.quality;
        config.MobileResolution = c.resolution;
        config.EnablePostprocessing = c.post;
        // The edited settings reach the camera's components through this call, so it must follow
        // the assignments and precede the checks.
        manager.RefreshQualitySettings();
        EXPECT_EQ(volume->IsEnabled(), c.post);
        EXPECT_EQ(layer->IsEnabled(), c.post);
        EXPECT_EQ(layer->GetAntialiasingMode(), c.post ? engine::AntialiasingMode::FastApproximateAntialiasing
                                                       : engine::AntialiasingMode::None);
        EXPECT_EQ(scale->IsEnabled(), c.scaled);
        if (c.scaled)
        {
            // No frame runs between the refresh and these checks, so the dynamic case is seen at
            // its starting scale, the same 0.5 that the fixed Low setting uses. A target of 30
            // frames per second gives a frame time of about 33.3 ms.
            EXPECT_EQ(scale->Dynamic, c.dynamic);
            EXPECT_EQ(scale->Config()->GetScale(), 0.5f);
            EXPECT_FLOAT_EQ(scale->TargetFrameTime(), 1000.0f / 30.0f);
        }
    }

    // A map preview keeps drawing into its texture while dynamic resolution runs (the last case left it on).
    ASSERT_TRUE(scale->IsEnabled());
    engine::NullRenderBackend& backend = *engine::RenderSystem::Get().GetNullBackend();
    engine::Camera& camera = *manager.GetCamera();
    // Filters by camera id so that renders of other cameras do not count. It returns copies and
    // reads the backend on each call, so it reflects the records at that moment.
    const auto rendersOfThisCamera = [&]
    {
        std::vector<engine::NullRenderBackend::CameraRender> renders;
        for (const auto& render : backend.GetCameraRenders())
            if (render.camera.cameraId == camera.GetInstanceId())
                renders.push_back(render);
        return renders;
    };
    const auto preview = camera.GetTargetTexture();
    ASSERT_NE(preview, nullptr);
    // Cleared right before the render, so the count of one below covers this single frame.
    backend.ClearRecords();
    manager.RenderFrame();
    ASSERT_EQ(rendersOfThisCamera().size(), 1u);
    EXPECT_EQ(rendersOfThisCamera()[0].targetId, preview->GetInstanceId());
    EXPECT_EQ(camera.GetTargetTexture(), preview);
    EXPECT_TRUE(backend.GetBlits().empty());

    // A screen view: at half scale into the smaller texture and copied to the screen once; without dynamic
    // resolution straight to the screen with no copy.
    for (const bool mobile : {true, false})
    {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        // Quality Custom and resolution Low remain from the last table row, so this flag alone
        // decides whether the view is scaled.
        config.IsDesktop = !mobile;
        manager.SetMode(CameraManager::Mode::StartPosition);
        manager.RefreshQualitySettings();
        mApp.Frame();
        // The headless host draws nothing by itself.
        backend.ClearRecords();
        engine::RenderSystem::Get().RenderFrame();
        const auto renders = rendersOfThisCamera();
        ASSERT_EQ(renders.size(), 1u);
        const auto& blits = backend.GetBlits();
        if (mobile)
        {
            ASSERT_NE(scale->Config()->Texture(), nullptr);
            EXPECT_EQ(renders[0].targetId, scale->Config()->Texture()->GetInstanceId());
            // A scale of 0.5 halves the width in whole pixels: a screen 1280 wide is drawn 640
            // wide.
            EXPECT_EQ(renders[0].targetWidth, engine::RenderSystem::Get().GetScreen().GetWidth() / 2);
            ASSERT_EQ(blits.size(), 1u);
            EXPECT_EQ(blits[0].sourceId, scale->Config()->Texture()->GetInstanceId());
            // Target id 0 stands for the screen, here as the copy's destination and in the desktop
            // branch as the render target.
            EXPECT_EQ(blits[0].destinationId, 0u);
        }
        else
        {
            EXPECT_EQ(renders[0].targetId, 0u);
            EXPECT_TRUE(blits.empty());
        }
        EXPECT_EQ(camera.GetTargetTexture(), nullptr) << "between frames the camera's target is the screen";
        // Returns to the preview texture so that the second pass also has to change over to the
        // screen.
        manager.SetMode(CameraManager::Mode::Preview);
    }
    config = saved;
}

TEST_F(TracksControllerAreaTest, FreeRideListIsTheLoadedAreasStartHuts)
{
    ASSERT_TRUE(Switch(0).first);
    std::optional<std::pair<bool, std::string>> done;
    mController->UpdateTrackList(0, TrackFilter::Rating, TrackRaceType::Free, "",
                                 [&](bool ok, const std::string& text) { done.emplace(ok, text); });
    ASSERT_TRUE(mApp.PumpUntil([&] { return done.has_value(); }));
    EXPECT_EQ(*done, std::make_pair(true, std::string("ok")));
    const TrackList& list = mController->GetTrackList();
    std::vector<std::string> ids;
    for (const auto& entry : list.Data)
    {
        // Joins id and name so that one comparison covers both, along with the order and the
        // number of entries. The highest anchor id, 4, matches the last entry, "0_4".
        ids.push_back(entry.Id + " " + entry.TrackData->TrackName);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"0_1 Downhill", "0_2 SuperG", "0_3 Slalom", "0_4 FreeRide"}));
    EXPECT_EQ(mController->GetMaxStartAnchorId(), 4);
    // The list is built from the start anchors of the loaded area, so no backend call may be
    // recorded.
    EXPECT_TRUE(mBackend.Calls.empty());
}

} // namespace
} // namespace korveld
