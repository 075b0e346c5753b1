// How finely the GL renderer draws a camera's view, off screen. Dynamic resolution: the view drawn at half the
// screen size into the off-screen texture and stretched over the whole screen, beside the same view at full size
// (both pictures go to build/<preset>/artifacts/render_scale/ for people to look at). Anti-aliasing: the camera's
// post-processing layer decides whether the quality's multisampling smooths its edges.

#include "engine/null/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/DynaRes.h"
#include "game/core/DynaResConfig.h"
#include "game/core/FrameTimer.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/render/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korveld
{
namespace
{

using engine::Color;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 180;
const Color BACKGROUND(0.1f, 0.1f, 0.3f, 1.0f);

bool Near(const Color& a, const Color& b)
{
    return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

/// What a picture shows: the box around the red pixels, and the pixels that are neither red nor background (the
/// blend along the edges).
struct Shape
{
    int minX = WIDTH, minY = HEIGHT, maxX = -1, maxY = -1;
    int blended = 0;
};

Shape ShapeOf(const std::vector<Color>& pixels)
{
    Shape shape;
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            const Color& c = pixels[static_cast<std::size_t>(y * WIDTH + x)];
            if (Near(c, Color(1, 0, 0, 1)))
            {
                shape.minX = std::min(shape.minX, x);
                shape.maxX = std::max(shape.maxX, x);
                shape.minY = std::min(shape.minY, y);
                shape.maxY = std::max(shape.maxY, y);
            }
            else if (!Near(c, BACKGROUND))
            {
                ++shape.blended;
            }
        }
    }
    return shape;
}

/// A red diamond in front of a camera with a frame timer and a disabled dynamic resolution, in an off-screen
/// window: the diamond's slanted edges show how finely they were drawn.
class CameraResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto window = test_support::OpenOffscreenWindow("korveld-camera-resolution", WIDTH, HEIGHT, mHost.GetLoop());
        if (!window)
        {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << window.Error();
        }
        mWindow = std::move(window).Value();
        engine::Scene& scene = mHost.GetScenes().CreateScene("S");
        engine::GameObject* diamond = scene.CreateGameObject("Diamond");
        diamond->AddComponent<engine::MeshFilter>()->SetSharedMesh(
            engine::gltest::MakeQuad(4.0f, 4.0f, Color::White()));
        auto red = std::make_shared<engine::Material>("Unlit/Color");
        red->SetMainColor(Color(1, 0, 0, 1));
        diamond->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(red);
        diamond->GetTransform()->SetPosition(engine::Vector3(0.0f, 0.0f, 10.0f));
        diamond->GetTransform()->SetRotation(engine::Quaternion::Euler(0.0f, 0.0f, 45.0f));
        mCameraObject = scene.CreateGameObject("Camera");
        mCamera = mCameraObject->AddComponent<engine::Camera>();
        mCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
        mCamera->SetBackgroundColor(BACKGROUND);
        auto* timer = mCameraObject->AddComponent<FrameTimer>();
        mScale = mCameraObject->AddComponent<DynaRes>();
        mScale->Timer = timer;
        mScale->SetEnabled(false);
    }

    /// One frame's picture of the screen; written to artifacts/render_scale/`name` when named.
    std::vector<Color> Picture(const char* name = nullptr)
    {
        mHost.Step(0.02);
        std::vector<Color> pixels = mWindow->Renderer()->ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT);
        if (name != nullptr)
        {
            const std::filesystem::path folder = engine::gltest::ArtifactDir() / "render_scale";
            std::filesystem::create_directories(folder);
            EXPECT_EQ(engine::gltest::WritePng(folder / name, pixels, WIDTH, HEIGHT), "");
        }
        return pixels;
    }

    engine::HeadlessHost mHost;
    std::unique_ptr<engine::ApplicationWindow> mWindow;
    engine::GameObject* mCameraObject = nullptr;
    engine::Camera* mCamera = nullptr;
    DynaRes* mScale = nullptr;
};

TEST_F(CameraResolutionTest, AHalfScaleViewIsDrawnSmallerAndStretchedOverTheWholeScreen)
{
    const std::vector<Color> full = Picture("full.png");
    mScale->SetEnabled(true);
    mScale->Config()->Scale(0.5f);
    const std::vector<Color> half = Picture("half.png");
    ASSERT_EQ(full.size(), half.size());

    ASSERT_NE(mScale->Config()->Texture(), nullptr);
    EXPECT_EQ(mScale->Config()->Texture()->GetWidth(), WIDTH / 2);
    EXPECT_EQ(mScale->Config()->Texture()->GetHeight(), HEIGHT / 2);
    EXPECT_EQ(mCamera->GetTargetTexture(), nullptr) << "between frames the camera's target is the screen";
    // The diamond stands where it stood at full size, the background fills the corners: the smaller image covers
    // the whole screen.
    const Shape a = ShapeOf(full);
    const Shape b = ShapeOf(half);
    ASSERT_GE(a.maxX, 0);
    ASSERT_GE(b.maxX, 0) << "nothing red at half scale";
    EXPECT_NEAR(b.minX, a.minX, 3);
    EXPECT_NEAR(b.maxX, a.maxX, 3);
    EXPECT_NEAR(b.minY, a.minY, 3);
    EXPECT_NEAR(b.maxY, a.maxY, 3);
    for (const std::size_t corner : {std::size_t{0}, std::size_t{WIDTH - 1}, full.size() - 1})
    {
        EXPECT_TRUE(Near(half[corner], BACKGROUND)) << corner;
    }
    // Stretched from half the pixels, the edges are blended over about twice the width.
    EXPECT_GT(b.blended, a.blended + a.blended / 2) << "full " << a.blended << ", half " << b.blended;
}

TEST_F(CameraResolutionTest, TheLayersAntialiasingChoosesTheQualitysMultisampling)
{
    engine::QualitySettings& quality = engine::QualitySettings::Get();
    const int samples = quality.GetAntiAliasing();
    quality.SetAntiAliasing(4);
    mWindow->Renderer()->SetScreenMsaa(4);
    const int plain = ShapeOf(Picture()).blended;
    EXPECT_GT(plain, 0) << "a camera without a layer is multisampled as the quality says";
    auto* layer = mCameraObject->AddComponent<engine::PostProcessLayer>();
    const struct
    {
        bool running;
        engine::AntialiasingMode mode;
        bool smooth;
    } cases[] = {{true, engine::AntialiasingMode::FastApproximateAntialiasing, true},
                 {true, engine::AntialiasingMode::None, false},
                 {false, engine::AntialiasingMode::FastApproximateAntialiasing, false}};
    for (const auto& c : cases)
    {
        layer->SetEnabled(c.running);
        layer->SetAntialiasingMode(c.mode);
        const int blended = ShapeOf(Picture()).blended;
        if (c.smooth)
        {
            EXPECT_EQ(blended, plain) << "mode " << static_cast<int>(c.mode);
        }
        else
        {
            EXPECT_EQ(blended, 0) << "mode " << static_cast<int>(c.mode) << " running " << c.running;
        }
    }
    quality.SetAntiAliasing(samples);
}

} // namespace
} // namespace korveld
