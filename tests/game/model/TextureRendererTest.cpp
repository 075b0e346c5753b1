#include "game/model/TextureRenderer.h"

#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderTester.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SceneManager.h"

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
        engine::RenderSystem::Get().Reset();
        mScenes.MakeCurrent();
        engine::GameObject* root = mScenes.CreateScene("ui").CreateGameObject("TextureRenderer");
        mRenderer = root->AddComponent<TextureRenderer>();
        mCamera = root->CreateChild("RtCamera")->AddComponent<engine::Camera>();
        mRenderer->RtCamera = mCamera;
        mRenderer->RenderCanvasRoot = root->CreateChild("Canvas")->GetTransform();
        mLogo = mRenderer->RenderCanvasRoot->GetGameObject()->AddComponent<RtDressLogo>();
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
        EXPECT_EQ(mCamera->GetOrthographicSize(), 64.0f);
        EXPECT_EQ(mCamera->GetBackgroundColor(), engine::Color::Clear());
        EXPECT_EQ(mCamera->GetTargetTexture(), nullptr);
        EXPECT_EQ(engine::RenderTexture::GetActive(), nullptr);
        EXPECT_EQ(mRenderer->CanvasSize(), engine::Vector2(128.0f, 64.0f));
    }
}

TEST_F(TextureRendererTest, RendersIntoAnExistingTextureKeepingItsSettings)
{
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

TEST_F(TextureRendererTest, DressLogoKeepsItsFlagWithoutANewOne)
{
    auto* flag = reinterpret_cast<engine::Sprite*>(&mLogo); // only compared, never used
    mLogo->Set(7, "Anna", flag);
    EXPECT_EQ(mLogo->StartnumberText, "7");
    EXPECT_EQ(mLogo->PlayernameText, "Anna");
    mLogo->Set(42, "Bo", nullptr);
    EXPECT_EQ(mLogo->StartnumberText, "42");
    EXPECT_EQ(mLogo->FlagImage, flag);
}

TEST_F(TextureRendererTest, TesterRendersAndSavesFourSamples)
{
    auto* tester = mRenderer->GetGameObject()->AddComponent<TextureRenderTester>();
    tester->Renderer = mRenderer;
    tester->Logo = mLogo;
    tester->RenderSamples();
    ASSERT_EQ(tester->Results().size(), 4u);
    EXPECT_EQ(tester->Shown()->GetWidth(), TextureRenderTester::LOGO_SIZE);
    EXPECT_EQ(mLogo->StartnumberText, "99");

    const std::filesystem::path dir = std::filesystem::path(KORVELD_ARTIFACT_DIR) / "modelrecords" / "dresslogos";
    ASSERT_TRUE(tester->SaveAsPng(dir));
    EXPECT_TRUE(std::filesystem::exists(dir / "dresslogo_3.png"));
}

} // namespace
} // namespace korveld
