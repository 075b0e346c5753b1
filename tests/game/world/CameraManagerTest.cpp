// The game camera's preview view: entering it, zoom and position inside the editor bounds, the per-frame glide and
// the orthographic sizes the course list sets; the editor's switch between its top view and the 3D orbit around the
// ground, with its turning limits and pans inside the bounds; the weather particles that travel with the camera; post-processing,
// depth of field and render scale as the user settings ask.
#include "game/world/CameraManager.h"

#include "engine/null/HeadlessHost.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/DynaRes.h"
#include "game/core/StateService.h"
#include "game/model/WeatherSetting.h"
#include "game/world/MovingParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector3;
using Mode = CameraManager::Mode;

class CameraManagerTest : public ::testing::Test
{
protected:
    CameraManagerTest()
    {
        engine::GameObject* object = mHost.GetScenes().CreateScene("Area").CreateGameObject("Main Camera");
        mCamera = object->AddComponent<engine::Camera>();
        mManager = object->AddComponent<CameraManager>();
        object->GetTransform()->SetPosition(Vector3(300.0f, 400.0f, 200.0f));
        mHost.Step(0.02);
    }

    engine::HeadlessHost mHost;
    engine::Camera* mCamera = nullptr;
    CameraManager* mManager = nullptr;
};

TEST_F(CameraManagerTest, PreviewModeIsAnOrthographicTopViewIntoItsTexture)
{
    mManager->SetEditorBounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(2000.0f, 700.0f, 2600.0f));
    mManager->SetMode(Mode::Preview);
    EXPECT_EQ(mManager->GetCurrentMode(), Mode::Preview);
    EXPECT_TRUE(mCamera->IsOrthographic());
    EXPECT_EQ(mCamera->GetAspect(), 1.0f);
    ASSERT_NE(mCamera->GetTargetTexture(), nullptr);
    EXPECT_EQ(mCamera->GetTargetTexture(), mManager->PreviewTargetTexture);
    EXPECT_EQ(mCamera->GetTargetTexture()->GetWidth(), CameraManager::DEFAULT_PREVIEW_TEXTURE_SIZE);
    EXPECT_NEAR(mManager->GetTransform()->Forward().y, -1.0f, 1e-5f) << "looking straight down";
    // Zoomed to the middle of 50 .. 1000 at once, and placed inside the bounds above them.
    EXPECT_FLOAT_EQ(mManager->OrthoZoomFactor(), 525.0f);
    EXPECT_FLOAT_EQ(mCamera->GetOrthographicSize(), 525.0f);
    EXPECT_EQ(mManager->GetPosition(), Vector3(525.0f, 800.0f, 525.0f));

    // Leaving the mode gives the screen back in perspective.
    mManager->SetMode(Mode::StartPosition);
    EXPECT_FALSE(mCamera->IsOrthographic());
    EXPECT_EQ(mCamera->GetTargetTexture(), nullptr);
    EXPECT_EQ(mCamera->GetFieldOfView(), CameraManager::FOV_STANDARD);
    mManager->SetMode(Mode::Off);
    EXPECT_FALSE(mCamera->IsEnabled());
}

TEST_F(CameraManagerTest, OrthographicZoomNeverShowsMoreThanTheBounds)
{
    mCamera->SetOrthographic(true);
    mCamera->SetAspect(1.5f);
    mManager->SetEditorBounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(800.0f, 100.0f, 600.0f));
    mManager->SetEditorZoom(1.0f, true);
    EXPECT_NEAR(mManager->OrthoZoomFactor(), 400.0f / 1.5f, 1e-3f);
    EXPECT_NEAR(mManager->ZoomValue(), (400.0f / 1.5f - 50.0f) / 950.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mManager->SetEditorOrthoSize(5000.0f, true), 1.0f) << "clamped to the range";
    EXPECT_FLOAT_EQ(mManager->SetEditorOrthoSize(10.0f, true), 0.0f);
    EXPECT_FLOAT_EQ(mCamera->GetOrthographicSize(), 50.0f);

    // Outside the preview the preview size changes nothing.
    mManager->SetPreviewOrthoSize(123.0f);
    EXPECT_FLOAT_EQ(mCamera->GetOrthographicSize(), 50.0f);
}

TEST_F(CameraManagerTest, PreviewGlidesToItsTargetAndStaysInsideTheBounds)
{
    mManager->SetEditorBounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(2000.0f, 700.0f, 2600.0f));
    mManager->SetMode(Mode::Preview);
    mManager->SetPreviewOrthoSize(300.0f);
    EXPECT_FLOAT_EQ(mCamera->GetOrthographicSize(), 300.0f) << "unclamped, at once";
    mManager->SetEditorPosition(Vector3(1000.0f, 900.0f, 1300.0f), false);
    EXPECT_EQ(mManager->EditorPositionTarget(), Vector3(1000.0f, 900.0f, 1300.0f));
    mHost.StepFrames(200, 0.02);
    EXPECT_NEAR((mManager->GetPosition() - Vector3(1000.0f, 900.0f, 1300.0f)).Magnitude(), 0.0f, 0.5f);

    // A target near the edge is kept a half view inside; a view wider than the bounds is centred on them.
    mManager->SetEditorPosition(Vector3(50.0f, 900.0f, 2590.0f), true);
    mHost.Step(0.02);
    EXPECT_NEAR(mManager->GetPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(mManager->GetPosition().z, 2300.0f, 1e-3f);
    mManager->SetPreviewOrthoSize(1200.0f);
    mHost.Step(0.02);
    EXPECT_NEAR(mManager->GetPosition().x, 1000.0f, 1e-3f);
    EXPECT_NEAR(mManager->GetPosition().z, 1400.0f, 1e-3f);
    EXPECT_GE(mManager->GetPosition().y, 800.0f) << "at least 100 m above the bounds";
}

/// A physics world whose only surface is level ground at 100 m over 0 <= x <= 2000, hit by rays going down.
class LevelGround final : public engine::PhysicsWorld
{
public:
    LevelGround() { MakeCurrent(); }
    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    void CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance, const engine::QueryFilter&, bool,
                        std::vector<engine::RaycastHit>& out) override
    {
        if (!(dir.y < 0.0f) || origin.x < 0.0f || origin.x > 2000.0f || origin.y < 100.0f ||
            origin.y - 100.0f > maxDistance)
        {
            return;
        }
        engine::RaycastHit hit;
        hit.point = Vector3(origin.x, 100.0f, origin.z);
        hit.normal = Vector3::Up();
        hit.distance = origin.y - 100.0f;
        hit.colliderId = 1;
        out.push_back(hit);
    }
};

/// The editor's view of a 2000 x 2600 m area on that ground; the camera hangs in the top view as the editor opens.
class EditorViewTest : public CameraManagerTest
{
protected:
    EditorViewTest()
    {
        mManager->SetEditorBounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(2000.0f, 100.0f, 2600.0f));
        mManager->SetMode(Mode::Editor);
        mManager->SetEditorOrthoSize(200.0f, true);
        mManager->SetEditorPosition(Vector3(600.0f, 200.0f, 900.0f), true);
        mHost.StepFrames(5, 0.02);
    }

    /// Enters the 3D view and lets it settle.
    void Enter3d()
    {
        mManager->SetEditorViewMode(true);
        mHost.StepFrames(300, 0.02);
    }

    LevelGround mGround;
};

TEST_F(EditorViewTest, The3dViewOrbitsTheGroundUnderTheTopViewAndTogglesBack)
{
    ASSERT_TRUE(mManager->IsOrthographic());
    mManager->SetEditorViewMode(false);
    EXPECT_TRUE(mManager->IsOrthographic()) << "the top view asked for the top view stays";
    EXPECT_EQ(mManager->GetPosition(), Vector3(600.0f, 200.0f, 900.0f));

    Enter3d();
    EXPECT_FALSE(mManager->IsOrthographic());
    EXPECT_EQ(mCamera->GetFieldOfView(), CameraManager::FOV_STANDARD);
    EXPECT_EQ(mManager->EditorFocusTarget(), Vector3(600.0f, 100.0f, 900.0f)) << "on the ground under the camera";
    EXPECT_EQ(mManager->EditorRotationTarget(), Vector3(60.0f, 0.0f, 0.0f));
    // Pitched 60 degrees down, heading +z as the top view's screen up, the zoom (200 m) behind the focus.
    const Vector3 forward = mManager->GetTransform()->Forward();
    EXPECT_NEAR(forward.y, -std::sin(60.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(forward.x, 0.0f, 1e-3f);
    EXPECT_GT(forward.z, 0.0f);
    EXPECT_NEAR((mManager->GetPosition() - (Vector3(600.0f, 100.0f, 900.0f) - forward * 200.0f)).Magnitude(), 0.0f,
                0.05f);

    // Zoom is the distance in the 3D view; back in the top view it is the half height, over the focus.
    mManager->SetEditorZoom(0.0f, false);
    mHost.StepFrames(300, 0.02);
    EXPECT_NEAR((mManager->GetPosition() - Vector3(600.0f, 100.0f, 900.0f)).Magnitude(), 50.0f, 0.05f);
    mManager->SetEditorViewMode(true);
    EXPECT_TRUE(mManager->IsOrthographic()) << "the 3D view asked for again gives the top view";
    mHost.StepFrames(5, 0.02);
    EXPECT_NEAR(mManager->GetTransform()->Forward().y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mCamera->GetOrthographicSize(), 50.0f);
    EXPECT_NEAR((mManager->GetPosition() - Vector3(600.0f, 200.0f, 900.0f)).Magnitude(), 0.0f, 1e-3f);
}

TEST_F(EditorViewTest, TurningKeepsThePitchBetween45And80AndOnlyTurnsThe3dView)
{
    mManager->SetEditorRotation(Vector3(50.0f, 10.0f, 30.0f), true);
    mManager->EditorRotate(engine::Vector2(5.0f, 10.0f));
    EXPECT_EQ(mManager->EditorRotationTarget(), Vector3(50.0f, 10.0f, 0.0f)) << "the top view does not turn";

    Enter3d();
    struct Case
    {
        float pitch;
        engine::Vector2 delta;
        Vector3 expected;
    };
    const Case cases[] = {
        {50.0f, {0.0f, 10.0f}, {45.0f, 0.0f, 0.0f}},   // pulled below the lower limit
        {50.0f, {0.0f, -40.0f}, {80.0f, 0.0f, 0.0f}},  // pushed over the upper limit
        {50.0f, {30.0f, -5.0f}, {55.0f, 30.0f, 0.0f}}, // yaw turns freely
        {70.0f, {-400.0f, 0.0f}, {70.0f, -400.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        mManager->SetEditorRotation(Vector3(c.pitch, 0.0f, 0.0f), false);
        mManager->EditorRotate(c.delta);
        EXPECT_EQ(mManager->EditorRotationTarget(), c.expected) << c.pitch << " by " << c.delta.y;
    }
    // The camera glides to the angles (the last yaw of -400 is -40 the short way round).
    mHost.StepFrames(300, 0.02);
    EXPECT_NEAR(mManager->GetTransform()->Forward().y, -std::sin(70.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(std::atan2(mManager->GetTransform()->Forward().x, mManager->GetTransform()->Forward().z) * 180.0f /
                    3.14159265f,
                -40.0f, 0.05f);
}

TEST_F(EditorViewTest, PansMoveTheFocusWithTheFingerAlongTheGroundAndStopInsideTheBounds)
{
    Enter3d();
    // Looking along +z: a drag to the right moves the focus to -x, a drag up moves it to -z (the ground follows).
    mManager->MoveEditorCamWithZoom(engine::Vector2(100.0f, 50.0f));
    EXPECT_NEAR((mManager->EditorFocusTarget() - Vector3(500.0f, 100.0f, 850.0f)).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR((mManager->EditorPositionTarget() -
                 (mManager->EditorFocusTarget() - mManager->GetTransform()->Forward() * mManager->OrthoZoomFactor()))
                    .Magnitude(),
                0.0f, 1e-3f);
    mManager->MoveEditorCamWithZoom(engine::Vector2(5000.0f, -9000.0f));
    EXPECT_NEAR((mManager->EditorFocusTarget() - Vector3(1.0f, 100.0f, 2599.0f)).Magnitude(), 0.0f, 1e-3f)
        << "1 m inside the bounds";
    mHost.StepFrames(300, 0.02);
    EXPECT_NEAR((mManager->GetPosition() - mManager->EditorPositionTarget()).Magnitude(), 0.0f, 0.05f);

    // Off the ground (the bounds reach past it) the focus stays just above the bounds.
    mManager->SetEditorBounds(Vector3(-500.0f, 0.0f, 0.0f), Vector3(2000.0f, 100.0f, 2600.0f));
    mManager->MoveEditorCamWithZoom(engine::Vector2(300.0f, 0.0f));
    EXPECT_NEAR((mManager->EditorFocusTarget() - Vector3(-299.0f, 101.0f, 2599.0f)).Magnitude(), 0.0f, 1e-3f);
}

} // namespace
} // namespace korveld

namespace korveld
{
namespace
{

TEST_F(CameraManagerTest, TheWeatherParticlesFollowTheCameraAndAreReplacedWithTheLook)
{
    // Templates live in a scene that is never loaded.
    engine::Scene templates("templates");
    WeatherSetting snow;
    snow.ParticlePrefab = templates.CreateGameObject("Snowfall")->AddComponent<MovingParticleSystem>();
    WeatherSetting sun;

    mManager->SetWeatherSettings(&snow);
    MovingParticleSystem* first = mManager->ParticleSystem();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, snow.ParticlePrefab) << "an instance, not the template";
    EXPECT_EQ(first->GetFocusTransform(), mManager->GetTransform());
    engine::Handle<MovingParticleSystem> firstHandle(first);

    mManager->SetWeatherSettings(&snow);
    EXPECT_FALSE(firstHandle.Get()) << "a new look replaces the old instance";
    ASSERT_NE(mManager->ParticleSystem(), nullptr);

    mManager->SetWeatherSettings(&sun);
    EXPECT_EQ(mManager->ParticleSystem(), nullptr) << "a look without particles leaves none";
    mManager->SetWeatherSettings(nullptr);
    EXPECT_EQ(mManager->ParticleSystem(), nullptr);
    EXPECT_EQ(mManager->GetWeatherSettings(), nullptr);
}

/// The camera object as the race sees it: post-processing volume and layer, dynamic resolution, and a weather whose
/// profile has depth of field. The user settings are the state holder's, restored after each test.
class CameraQualityTest : public CameraManagerTest
{
protected:
    CameraQualityTest() : mSaved(StateService::Get().ConfigState)
    {
        engine::GameObject* object = mManager->GetGameObject();
        mVolume = object->AddComponent<engine::PostProcessVolume>();
        mLayer = object->AddComponent<engine::PostProcessLayer>();
        mDynaRes = object->AddComponent<DynaRes>();
        mProfile = std::make_shared<engine::PostProcessProfile>();
        mProfile->depthOfField.enabled = true;
        mProfile->depthOfField.aperture = 4.0f;
        mWeather.PostProcessingProfile = mProfile;
        mManager->SetWeatherSettings(&mWeather);
        mHost.Step(0.02);
    }
    ~CameraQualityTest() override { StateService::Get().ConfigState = mSaved; }

    static ConfigData& Config() { return StateService::Get().ConfigState; }

    ConfigData mSaved;
    engine::PostProcessVolume* mVolume = nullptr;
    engine::PostProcessLayer* mLayer = nullptr;
    DynaRes* mDynaRes = nullptr;
    std::shared_ptr<engine::PostProcessProfile> mProfile;
    WeatherSetting mWeather;
};

TEST_F(CameraQualityTest, TheSettingsSwitchPostProcessingAndDepthOfFieldFollowsOnlyWhileItRuns)
{
    EXPECT_EQ(mVolume->GetProfile(), mProfile) << "the weather's profile is put on the volume";
    Config().EnablePostprocessing = true;
    mManager->RefreshQualitySettings();
    EXPECT_TRUE(mManager->GetEnablePostProcessing());
    EXPECT_TRUE(mLayer->IsEnabled());
    EXPECT_EQ(mLayer->GetAntialiasingMode(), engine::AntialiasingMode::FastApproximateAntialiasing);
    mManager->UpdateDofEffect(12.0f, 80.0f);
    EXPECT_FLOAT_EQ(mProfile->depthOfField.focusDistance, 12.0f);
    EXPECT_FLOAT_EQ(mProfile->depthOfField.focalLength, 80.0f);
    EXPECT_FLOAT_EQ(mProfile->depthOfField.aperture, 4.0f) << "the profile's other values stay";

    // Switched off in the settings: no effects, no anti-aliasing, and the focus is left alone.
    Config().EnablePostprocessing = false;
    mManager->RefreshQualitySettings();
    EXPECT_FALSE(mManager->GetEnablePostProcessing());
    EXPECT_FALSE(mLayer->IsEnabled());
    EXPECT_EQ(mLayer->GetAntialiasingMode(), engine::AntialiasingMode::None);
    mManager->UpdateDofEffect(3.0f, 22.0f);
    EXPECT_FLOAT_EQ(mProfile->depthOfField.focusDistance, 12.0f);

    // A race view entered applies the settings again; the map preview is drawn without effects, at full
    // resolution and without the weather's particles.
    engine::Scene templates("templates");
    WeatherSetting snow = mWeather;
    snow.ParticlePrefab = templates.CreateGameObject("Snowfall")->AddComponent<MovingParticleSystem>();
    mManager->SetWeatherSettings(&snow);
    Config().EnablePostprocessing = true;
    mManager->SetMode(Mode::FollowPlayer);
    EXPECT_TRUE(mManager->GetEnablePostProcessing());
    mManager->SetMode(Mode::Preview);
    EXPECT_FALSE(mManager->GetEnablePostProcessing());
    EXPECT_FALSE(mDynaRes->IsEnabled());
    ASSERT_NE(mManager->ParticleSystem(), nullptr);
    EXPECT_FALSE(mManager->ParticleSystem()->GetGameObject()->IsActiveSelf());
    mManager->SetMode(Mode::StartPosition);
    EXPECT_TRUE(mManager->GetEnablePostProcessing());
    EXPECT_TRUE(mManager->ParticleSystem()->GetGameObject()->IsActiveSelf());

    // Without depth of field in the profile nothing is focused.
    mProfile->depthOfField.enabled = false;
    mManager->UpdateDofEffect(40.0f, 150.0f);
    EXPECT_FLOAT_EQ(mProfile->depthOfField.focusDistance, 12.0f);
}

TEST_F(CameraQualityTest, DynamicResolutionRunsOnlyOnACustomMobileSettingOtherThanHigh)
{
    struct Case
    {
        bool desktop;
        ConfigData::EQualityLevel level;
        ConfigData::EResolution resolution;
        bool enabled;
        bool dynamic;
    };
    using Q = ConfigData::EQualityLevel;
    using R = ConfigData::EResolution;
    const Case cases[] = {
        {true, Q::Custom, R::Auto, false, false},  {false, Q::High, R::Auto, false, false},
        {false, Q::Custom, R::Auto, true, true},   {false, Q::Custom, R::Low, true, false},
        {false, Q::Custom, R::High, false, false},
    };
    Config().TargetFrameRate = ConfigData::ETargetFrameRate::Target30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "desktop " << c.desktop << " level " << static_cast<int>(c.level)
                                          << " resolution " << static_cast<int>(c.resolution));
        Config().IsDesktop = c.desktop;
        Config().QualityLevel = c.level;
        Config().MobileResolution = c.resolution;
        mDynaRes->SetEnabled(!c.enabled);
        mDynaRes->Dynamic = !c.dynamic;
        mManager->RefreshQualitySettings();
        EXPECT_EQ(mDynaRes->IsEnabled(), c.enabled);
        if (c.enabled)
        {
            EXPECT_EQ(mDynaRes->Dynamic, c.dynamic);
            ASSERT_NE(mDynaRes->Config(), nullptr);
            EXPECT_FLOAT_EQ(mDynaRes->Config()->GetScale(), 0.5f);
            EXPECT_FLOAT_EQ(mDynaRes->TargetFrameTime(), 1000.0f / 30.0f) << "the settings' frame rate";
        }
    }
}

} // namespace
} // namespace korveld
