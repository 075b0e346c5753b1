/*
 * Renders small canvases through the UI system and checks what comes out: batch counts, pixels,
 * raycast order, meshes and log lines. The helpers create solid sprites and coloured images and
 * read single pixels back. A frame has to run before pixels, statistics or draw lists are read,
 * whereas image meshes are requested directly from the component. Canvases keep the default scale,
 * so a position relative to the canvas centre converts to pixels by adding half the screen size.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Log.h"

#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiDriver;
using korveld::uitest::UiTestHost;

namespace
{
// One colour fills the whole texture, so a pixel check does not depend on which part of the sprite
// is sampled.
std::shared_ptr<Sprite> SolidSprite(const Color& color, int size = 8)
{
    auto texture = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32, false);
    texture->Fill(color);
    texture->Apply(false, false);
    return Sprite::FromTexture(texture, "solid");
}

// The returned image belongs to its game object; callers keep the reference for checks while the
// host is alive. The sprite may be null, as in the fill test.
Image& AddImage(UiTestHost& host, GameObject& parent, const std::string& name, const Vector2& size,
                const Vector2& position, const std::shared_ptr<Sprite>& sprite, const Color& color = Color::White())
{
    RectTransform& rt = host.MakeRect(parent, name, size, position);
    Image* image = rt.GetGameObject()->AddComponent<Image>();
    image->SetSprite(sprite);
    image->SetColor(color);
    return *image;
}

// Reads one pixel of what the last frame drew; fractional coordinates are cut off.
Color PixelAt(const Vector2& p)
{
    return RenderSystem::Get().GetBackend().ReadPixels(nullptr, static_cast<int>(p.x), static_cast<int>(p.y), 1, 1)[0];
}

// The tolerance covers rounding to 8-bit channels, where one step is about 0.004.
void ExpectColor(const Color& actual, const Color& expected, float tolerance = 0.02f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
} // namespace

TEST(UiSystem, NeighboursWithOneTextureBatchWhileOverlapsKeepTheirOrder)
{
    UiTestHost host(400, 300);
    Canvas& canvas = host.MakeCanvas();
    const auto sheet = SolidSprite(Color::White());
    // Four buttons in a row, each a background and a label: two batches, backgrounds then labels.
    for (int i = 0; i < 4; ++i)
    {
        // The centres are 100 apart and the buttons 80 wide, so neighbours never overlap and their
        // backgrounds may be drawn together ahead of the labels.
        Image& background = AddImage(host, *canvas.GetGameObject(), "Button" + std::to_string(i), Vector2(80.0f, 30.0f),
                                     Vector2(-150.0f + 100.0f * static_cast<float>(i), 0.0f), sheet);
        RectTransform& label = host.MakeRect(*background.GetGameObject(), "Label", Vector2(80.0f, 30.0f));
        Text* text = label.GetGameObject()->AddComponent<Text>();
        text->SetText("Go");
        text->SetAlignment(TextAnchor::MiddleCenter);
    }
    host.Frame();
    EXPECT_EQ(UiSystem::Get().GetStats().graphics, 8);
    // The labels sample the font's texture and the backgrounds the sheet, so the two kinds cannot
    // share a batch.
    EXPECT_EQ(UiSystem::Get().GetStats().batches, 2);

    // An image over the first label must come after it, and so may not join the first batch.
    AddImage(host, *canvas.GetGameObject(), "Cover", Vector2(40.0f, 40.0f), Vector2(-150.0f, 0.0f), sheet,
             Color(1.0f, 0.0f, 0.0f, 1.0f));
    host.Frame();
    // The cover uses the same sheet as the backgrounds, but joining them would put it beneath the
    // first label. It needs a third batch.
    EXPECT_EQ(UiSystem::Get().GetStats().batches, 3);
    // The cover's centre is at 200 - 150 = 50, 150 on screen, and red there shows that it was
    // drawn last.
    ExpectColor(PixelAt(Vector2(50.0f, 150.0f)), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST(UiSystem, MasksClipAndCullAndGroupsFade)
{
    UiTestHost host(400, 300);
    Canvas& canvas = host.MakeCanvas();
    const auto white = SolidSprite(Color::White());
    RectTransform& viewport = host.MakeRect(*canvas.GetGameObject(), "Viewport", Vector2(100.0f, 100.0f));
    viewport.GetGameObject()->AddComponent<RectMask2D>();
    // Its centre is at x = 200 + 60 = 260, so it spans 210 to 310 and straddles the viewport's
    // right edge at 250.
    Image& inside = AddImage(host, *viewport.GetGameObject(), "Half", Vector2(100.0f, 40.0f), Vector2(60.0f, 0.0f), white,
                             Color(0.0f, 0.0f, 1.0f, 1.0f));
    // This one spans 390 to 410, wholly outside the viewport, so it is dropped instead of being
    // clipped to nothing.
    Image& outside = AddImage(host, *viewport.GetGameObject(), "Gone", Vector2(20.0f, 20.0f), Vector2(200.0f, 0.0f), white);
    host.Frame();
    EXPECT_TRUE(UiSystem::Get().WasDrawn(inside));
    EXPECT_FALSE(UiSystem::Get().WasDrawn(outside));
    // The viewport spans 150..250 x 100..200; the image reaches x = 310 but is cut at 250.
    ExpectColor(PixelAt(Vector2(240.0f, 150.0f)), Color(0.0f, 0.0f, 1.0f, 1.0f));
    // x = 260 lies within the image but past the mask, so the background must show.
    ExpectColor(PixelAt(Vector2(260.0f, 150.0f)), Color::Clear());
    const auto* list = RenderSystem::Get().GetNullBackend()->GetLastUiDrawList(0);
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->batches.empty());
    // The pixels show the effect of the mask; this shows that the clip reached the renderer as
    // part of the batch.
    EXPECT_TRUE(list->batches.front().clipped);

    // A group at half alpha over a fully transparent screen leaves premultiplied half blue.
    viewport.GetGameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    host.Frame();
    ExpectColor(PixelAt(Vector2(240.0f, 150.0f)), Color(0.0f, 0.0f, 0.5f, 0.5f));
}

TEST(UiSystem, OverridingCanvasesDrawAboveAndHitFirst)
{
    UiTestHost host(400, 300);
    Canvas& canvas = host.MakeCanvas();
    const auto white = SolidSprite(Color::White());
    RectTransform& popupRoot = host.MakeRect(*canvas.GetGameObject(), "Popup", Vector2(200.0f, 200.0f));
    Canvas* popup = popupRoot.GetGameObject()->AddComponent<Canvas>();
    // Without the override the nested canvas would take its place in hierarchy order, and the
    // later sibling would cover it.
    popup->SetOverrideSorting(true);
    popup->SetSortingOrder(10);
    Image& front = AddImage(host, *popupRoot.GetGameObject(), "Front", Vector2(50.0f, 50.0f), Vector2(), white,
                            Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Drawn later in hierarchy order, but below the popup's sorting order.
    Image& back = AddImage(host, *canvas.GetGameObject(), "Back", Vector2(50.0f, 50.0f), Vector2(), white,
                           Color(1.0f, 0.0f, 0.0f, 1.0f));
    host.Frame();
    ExpectColor(PixelAt(Vector2(200.0f, 150.0f)), Color(0.0f, 1.0f, 0.0f, 1.0f));
    std::vector<UiHit> hits;
    // Both images are centred on this point. The hits must come topmost first, matching the order
    // seen on screen.
    UiSystem::Get().Raycast(nullptr, Vector2(200.0f, 150.0f), hits);
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(hits[0].graphic, &front);
    EXPECT_EQ(hits[1].graphic, &back);
}

TEST(UiSystem, SlicedAndFilledImagesCutTheirSprite)
{
    UiTestHost host(400, 300);
    Canvas& canvas = host.MakeCanvas();
    auto texture = std::make_shared<Texture2D>(30, 30, TextureFormat::RGBA32, false);
    texture->Fill(Color::White());
    // The border is 10 on all four sides of a 30 x 30 sprite, which cuts it into a grid of nine
    // equal parts.
    auto sliced = Sprite::Create(texture, Rect(0, 0, 30, 30), Vector2(0.5f, 0.5f), 100.0f, Vector4(10, 10, 10, 10));
    Image& panel = AddImage(host, *canvas.GetGameObject(), "Panel", Vector2(200.0f, 100.0f), Vector2(), sliced);
    panel.SetType(ImageType::Sliced);
    UiPopulateContext context{panel.GetRectTransform()->GetRect(), 1.0f};
    const UiMesh& mesh = panel.GetMesh(context);
    // Nine parts with four vertices each, not shared between neighbours.
    EXPECT_EQ(mesh.vertices.size(), 9u * 4u);
    // Corners keep 10 units: the second column starts 10 in from the left edge.
    EXPECT_NEAR(mesh.vertices[4].position.x, -90.0f, 1e-4f);
    // Leaving out the middle part drops one of the nine quads, and the mesh has to be built anew
    // for it.
    panel.SetFillCenter(false);
    EXPECT_EQ(panel.GetMesh(context).vertices.size(), 8u * 4u);

    struct FillCase
    {
        FillMethod method;
        int origin;
        float amount;
        float expectedArea; // share of the rectangle covered
    };
    const FillCase fills[] = {
        {FillMethod::Horizontal, 0, 0.25f, 0.25f}, {FillMethod::Vertical, 1, 0.5f, 0.5f},
        {FillMethod::Radial360, 0, 0.5f, 0.5f},    {FillMethod::Radial360, 2, 0.25f, 0.25f},
        {FillMethod::Radial90, 0, 1.0f, 1.0f},     {FillMethod::Radial180, 0, 0.5f, 0.5f},
        {FillMethod::Radial360, 0, 0.0f, 0.0f},
    };
    // No sprite is set: a filled image must still cut its plain rectangle to shape. At 100 x 100
    // its full area is 10000.
    Image& bar = AddImage(host, *canvas.GetGameObject(), "Bar", Vector2(100.0f, 100.0f), Vector2(), nullptr);
    bar.SetType(ImageType::Filled);
    for (const FillCase& c : fills)
    {
        SCOPED_TRACE(static_cast<int>(c.method) * 100 + static_cast<int>(c.amount * 100));
        bar.SetFillMethod(c.method);
        bar.SetFillOrigin(c.origin);
        bar.SetFillAmount(c.amount);
        const UiMesh& fill = bar.GetMesh(UiPopulateContext{bar.GetRectTransform()->GetRect(), 1.0f});
        float area = 0.0f;
        // Adds up the triangle areas, half the cross product of two edges each. The absolute value
        // makes the winding irrelevant, and an empty index list gives area 0, as the last case
        // expects.
        for (std::size_t i = 0; i + 2 < fill.indices.size(); i += 3)
        {
            const Vector2 a = fill.vertices[fill.indices[i]].position;
            const Vector2 b = fill.vertices[fill.indices[i + 1]].position;
            const Vector2 d = fill.vertices[fill.indices[i + 2]].position;
            area += std::fabs(Vector2::Cross(b - a, d - a)) * 0.5f;
        }
        // Area shows how much is covered, not where: a quarter turn from origin 2 must cover 0.25
        // just as it would from any other origin.
        EXPECT_NEAR(area / 10000.0f, c.expectedArea, 0.01f);
    }
}

TEST(UiSystem, MissingSpriteOrFontFallsBackWithOneLogLine)
{
    UiTestHost host(200, 100);
    Canvas& canvas = host.MakeCanvas();
    // The capture has to exist before the names are set, since the warnings may come from the
    // setters themselves.
    LogCapture log;
    RectTransform& rt = host.MakeRect(*canvas.GetGameObject(), "Icon");
    Image* image = rt.GetGameObject()->AddComponent<Image>();
    image->SetSpritePath("ui/icons/does-not-exist");
    // The same missing path is set twice on purpose: the repeat must not log again.
    image->SetSpritePath("ui/icons/does-not-exist");
    ASSERT_NE(image->GetSprite(), nullptr); // the white sprite
    Text* text = host.MakeRect(*canvas.GetGameObject(), "Label").GetGameObject()->AddComponent<Text>();
    text->SetFontName("NoSuchFont");
    text->SetFontName("NoSuchFont");
    text->SetText("Hallo");
    host.Frame();
    // One warning for the sprite and one for the font. The count is taken after the frame, so
    // drawing with the fallbacks must not add more.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log.Contains("does-not-exist"));
    EXPECT_TRUE(log.Contains("NoSuchFont"));
    // The text must still be drawn, in a fallback font, and not vanish with the unknown one.
    EXPECT_TRUE(UiSystem::Get().WasDrawn(*text));
}
