/*
 * Renders a small UI scene into textures and checks the pixels as well as the state left on the
 * camera, the canvas and the active render target. SetUp builds that scene afresh for each test: a
 * root with the renderer, a camera, and a canvas carrying the logo. The tests then call one of two
 * RenderToTexture overloads, one returning a new texture and one filling a given texture. The last
 * test goes through TextureRenderTester, which uses the same renderer and logo and writes PNG
 * files.
 */
#include "game/model/TextureRenderer.h"

#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderTester.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korveld
{
namespace
{

class TextureRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The render system is reached through a global accessor, so state left by an earlier test
        // would carry over without this reset.
        engine::RenderSystem::Get().Reset();
        mScenes.MakeCurrent();
        engine::GameObject* root = mScenes.CreateScene("ui").CreateGameObject("TextureRenderer");
        mRenderer = root->AddComponent<TextureRenderer>();
        mCamera = root->CreateChild("RtCamera")->AddComponent<engine::Camera>();
        mRenderer->RtCamera = mCamera;
        engine::GameObject* canvasObject = root->CreateChild("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        mRenderer->RenderCanvasRoot = canvasObject->GetTransform();
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        // In this mode the canvas is drawn by mCamera, so whatever target that camera gets also
        // receives the logo.
        canvas->SetRenderMode(engine::CanvasRenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(mCamera);
        // The logo: a flag across the top half, the number and the name below.
        engine::GameObject* logo = canvasObject->CreateChild("Logo");
        logo->AddComponent<engine::RectTransform>()->Stretch();
        mLogo = logo->AddComponent<RtDressLogo>();
        // Anchors are fractions of the logo, with y counted upwards. At 128 pixels high the flag
        // takes y 64 to 128, the number 25.6 to 64 and the name 0 to 25.6, which the pixel checks
        // below rely on.
        mLogo->FlagImage = Widget<engine::Image>(*logo, "Flag", {0.0f, 0.5f}, {1.0f, 1.0f});
        mLogo->StartnumberText = Widget<engine::Text>(*logo, "Number", {0.0f, 0.2f}, {1.0f, 0.5f});
        mLogo->StartnumberText->SetFontSize(24);
        mLogo->StartnumberText->SetColor(engine::Color::Black());
        mLogo->PlayernameText = Widget<engine::Text>(*logo, "Name", {0.0f, 0.0f}, {1.0f, 0.2f});
    }

    template <class T>
    T* Widget(engine::GameObject& parent, const std::string& name, engine::Vector2 min, engine::Vector2 max)
    {
        engine::GameObject* object = parent.CreateChild(name);
        auto* rt = object->AddComponent<engine::RectTransform>();
        rt->SetAnchors(min, max);
        // With a zero size delta the rectangle is exactly its anchor range, with no extra margin.
        rt->SetSizeDelta(engine::Vector2());
        return object->AddComponent<T>();
    }

    static std::shared_ptr<engine::Sprite> SolidSprite(const engine::Color& color)
    {
        auto texture = std::make_shared<engine::Texture2D>(6, 4);
        texture->Fill(color);
        texture->Apply(false, false);
        return engine::Sprite::FromTexture(texture);
    }

    engine::SceneManager mScenes;
    TextureRenderer* mRenderer = nullptr;
    engine::Camera* mCamera = nullptr;
    RtDressLogo* mLogo = nullptr;
};

TEST_F(TextureRendererTest, RendersIntoANewTextureAndResetsTheCamera)
{
    struct Case
    {
        bool readable, compress;
        bool expectReadable;
    };
    // Compression without a request for readability still yields a readable texture, so the
    // expected value is not simply the requested one.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.readable << c.compress);
        auto texture = mRenderer->RenderToTexture(128, 64, true, c.readable, c.compress);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 128);
        EXPECT_EQ(texture->GetHeight(), 64);
        EXPECT_GT(texture->GetMipmapCount(), 1);
        EXPECT_EQ(texture->GetWrapMode(), engine::TextureWrapMode::Clamp);
        EXPECT_EQ(texture->IsReadable(), c.expectReadable);
        EXPECT_TRUE(mCamera->IsOrthographic());
        // For 128 by 64 this overload leaves 64 on the camera, while the overload for an existing
        // texture keeps the size it finds.
        EXPECT_EQ(mCamera->GetOrthographicSize(), 64.0f);
        EXPECT_EQ(mCamera->GetBackgroundColor(), engine::Color::Clear());
        // Both targets must be released, or later drawing would go on landing in this texture.
        EXPECT_EQ(mCamera->GetTargetTexture(), nullptr);
        EXPECT_EQ(engine::RenderTexture::GetActive(), nullptr);
        EXPECT_EQ(mRenderer->CanvasSize(), engine::Vector2(128.0f, 64.0f));
    }
}

TEST_F(TextureRendererTest, RendersIntoAnExistingTextureKeepingItsSettings)
{
    // 3 differs from the size the other overload sets, so an unwanted camera setup would show.
    mCamera->SetOrthographicSize(3.0f);
    engine::Texture2D texture(32, 32, engine::TextureFormat::ARGB32, false);
    texture.SetWrapMode(engine::TextureWrapMode::Repeat);
    EXPECT_TRUE(mRenderer->RenderToTexture(texture));
    EXPECT_EQ(mCamera->GetOrthographicSize(), 3.0f);
    EXPECT_EQ(texture.GetWrapMode(), engine::TextureWrapMode::Repeat);
    EXPECT_TRUE(texture.IsReadable());
    EXPECT_FALSE(texture.IsCompressed());
}

TEST_F(TextureRendererTest, WithoutCameraNothingIsRendered)
{
    mRenderer->RtCamera = nullptr;
    engine::LogCapture log;
    EXPECT_EQ(mRenderer->RenderToTexture(16, 16, false, false, false), nullptr);
    engine::Texture2D texture(8, 8);
    EXPECT_FALSE(mRenderer->RenderToTexture(texture));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(TextureRendererTest, DressLogoDrawsItsFlagNumberAndNameIntoTheTexture)
{
    const auto red = SolidSprite(engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    mLogo->Set(7, "Anna", red.get());
    EXPECT_EQ(mLogo->StartnumberText->GetText(), "7");
    EXPECT_EQ(mLogo->PlayernameText->GetText(), "Anna");
    // Readable, because GetPixel needs the pixels on the CPU side, and uncompressed, so that lossy
    // compression does not shift the colours compared below.
    auto texture = mRenderer->RenderToTexture(128, 128, false, true, false);
    ASSERT_NE(texture, nullptr);
    // The flag fills the top half; the texture starts transparent, so the corners of the lower half stay so.
    const engine::Color flag = texture->GetPixel(64, 100);
    EXPECT_NEAR(flag.r, 1.0f, 0.02f);
    EXPECT_NEAR(flag.g, 0.0f, 0.02f);
    EXPECT_NEAR(flag.a, 1.0f, 0.02f);
    EXPECT_EQ(texture->GetPixel(2, 2).a, 0.0f);
    // The number is drawn in black, with anti-aliased edges that keep their colour (straight alpha).
    int dark = 0;
    // Rows 26 to 63 stay inside the number's band, so neither red flag pixels nor the name are
    // counted.
    for (int y = 26; y < 64; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const engine::Color c = texture->GetPixel(x, y);
            // The empty background and very faint edge pixels are skipped; the rest must be black
            // even where partly transparent.
            if (c.a > 0.2f)
            {
                EXPECT_LT(c.r, 0.05f);
                ++dark;
            }
        }
    }
    // Guards against an empty band, in which the loop would check no colour at all.
    EXPECT_GT(dark, 20);

    // No new flag: the image keeps the old one.
    mLogo->Set(42, "Bo", nullptr);
    EXPECT_EQ(mLogo->StartnumberText->GetText(), "42");
    EXPECT_EQ(mLogo->FlagImage->GetSprite(), red);
}

TEST_F(TextureRendererTest, TesterRendersAndSavesFourSamples)
{
    auto* tester = mRenderer->GetGameObject()->AddComponent<TextureRenderTester>();
    tester->Renderer = mRenderer;
    tester->Logo = mLogo;
    tester->RenderSamples();
    ASSERT_EQ(tester->Results().size(), 4u);
    EXPECT_EQ(tester->Shown()->GetWidth(), TextureRenderTester::LOGO_SIZE);
    EXPECT_EQ(mLogo->StartnumberText->GetText(), "99");

    const std::filesystem::path dir = std::filesystem::path(KORVELD_ARTIFACT_DIR) / "modelrecords" / "dresslogos";
    ASSERT_TRUE(tester->SaveAsPng(dir));
    // With four results counted from 0, suffix 3 belongs to the last.
    EXPECT_TRUE(std::filesystem::exists(dir / "dresslogo_3.png"));
}

} // namespace
} // namespace korveld
