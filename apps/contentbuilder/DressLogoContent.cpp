/*
 * Builds the picture of a racer's bib: an orthographic camera with its own canvas, and on that
 * canvas a plate with flag, start number and name. BuildDressLogo() joins the two halves, which
 * can also be built separately: the renderer half publishes its canvas as RenderCanvasRoot, and
 * the plate half fills whatever rectangle it is given. The RtDressLogo component holds the
 * references through which the contents can be changed later.
 */
#include "apps/contentbuilder/DressLogoContent.h"

#include "apps/contentbuilder/UiLayout.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
/// The texture the skier set-up renders, pixels.
constexpr float LOGO_SIZE = 128.0f;
/// The bib is printed cloth, the same in every interface look: a white plate with dark print.
const Color PLATE(0.96f, 0.96f, 0.94f, 1.0f);
const Color PRINT(0.08f, 0.08f, 0.1f, 1.0f);
} // namespace

TextureRenderer& BuildDressLogoRenderer(GameObject& root)
{
    auto* renderer = root.AddComponent<TextureRenderer>();
    GameObject* cameraObject = root.CreateChild("RtCamera");
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->SetOrthographic(true);
    // The orthographic size is half the view height: 64 units up and down cover the 128 units of
    // the canvas.
    camera->SetOrthographicSize(LOGO_SIZE * 0.5f);
    // A mask of 0 selects no layer, which keeps the scene's objects out of the picture.
    camera->SetCullingMask(0);
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color::Clear());
    // It renders only when the renderer asks, never as part of the frame.
    camera->SetEnabled(false);
    renderer->RtCamera = camera;

    GameObject* canvasObject = root.CreateChild("Canvas");
    RectTransform* canvasRect = canvasObject->AddComponent<RectTransform>();
    canvasRect->SetSizeDelta(Vector2(LOGO_SIZE, LOGO_SIZE));
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetRenderMode(CanvasRenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetScaleMode(CanvasScaleMode::ConstantPixelSize);
    // With constant pixel size and factor 1, one canvas unit is one pixel of the texture.
    canvas->SetScaleFactor(1.0f);
    renderer->RenderCanvasRoot = canvasRect->GetTransform();
    return *renderer;
}

RtDressLogo& BuildDressLogoPlate(RectTransform& parent, UiLayout& ui)
{
    RectTransform& logo = UiLayout::Rect(parent, "RtDressLogo");
    UiLayout::Fill(logo);
    auto* dressLogo = logo.GetGameObject()->AddComponent<RtDressLogo>();
    Image& plate = ui.Background(logo, "Plate", "ui/widgets/panel", "text.primary");
    // Replaces the theme colour named in the call above, as the print colour does for the two
    // labels.
    plate.SetColor(PLATE);
    UiLayout::Fill(*plate.GetRectTransform(), 4.0f);
    RectTransform& flagRect = UiLayout::Rect(logo, "Flag");
    UiLayout::Place(flagRect, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -12.0f),
                    Vector2(48.0f, 32.0f));
    Image* flag = flagRect.GetGameObject()->AddComponent<Image>();
    // Flags of other proportions are fitted into the 48 x 32 box instead of being stretched.
    flag->SetPreserveAspect(true);
    // Hidden until a flag is given.
    flag->SetEnabled(false);
    Text& number = ui.Label(logo, "Startnumber", "0", "title", "background.page", TextAnchor::MiddleCenter, "bold");
    // On a 128 unit plate, measured from the top, the flag takes 12 to 44, this row 44 to 96 and
    // the name 94 to 116. The width follows the parent: 128 - 16 = 112.
    UiLayout::Place(*number.GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.5f, 0.5f),
                    Vector2(0.0f, -6.0f), Vector2(-16.0f, 52.0f));
    number.SetFontSize(48);
    number.SetColor(PRINT);
    Text& name = ui.Label(logo, "Playername", "", "small", "background.page", TextAnchor::MiddleCenter, "condensedBold");
    UiLayout::Place(*name.GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f),
                    Vector2(0.0f, 12.0f), Vector2(-20.0f, 22.0f));
    name.SetColor(PRINT);
    name.SetBestFit(true);
    // Long names shrink to size 9 at the least, and short ones grow no larger than 18.
    name.SetBestFitSizes(9, 18);
    dressLogo->FlagImage = flag;
    dressLogo->StartnumberText = &number;
    dressLogo->PlayernameText = &name;
    return *dressLogo;
}

void BuildDressLogo(Scene& scene, UiLayout& ui)
{
    GameObject* root = scene.CreateGameObject("DressLogo");
    TextureRenderer& renderer = BuildDressLogoRenderer(*root);
    // Needs the renderer built first, since the plate is placed on the canvas that it created.
    BuildDressLogoPlate(*RectTransform::Of(*renderer.RenderCanvasRoot->GetGameObject()), ui);
}

} // namespace korveld::content
