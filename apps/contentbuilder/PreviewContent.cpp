/*
 * Builds the templates that draw a course on the map and wires them, with the scene's managers and
 * roots, into one setup component. AddCoreSceneSetup first looks for the camera and the terrain,
 * then equips the camera, creates the roots and builds three preview renderers under an inactive
 * object. The markers and symbols those renderers refer to are separate objects in the same
 * inactive branch. MakeMarker and MakeSymbol shape them with ProceduralMesh and finish through
 * MakeMaterial and AddMesh. Symbol pictures are not loaded but computed, by a function that turns
 * a coordinate into a colour.
 */
#include "apps/contentbuilder/PreviewContent.h"

#include "apps/contentbuilder/EditorSceneContent.h"
#include "apps/contentbuilder/ProceduralMesh.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DynaRes.h"
#include "game/core/FrameTimer.h"
#include "game/course/Flag.h"
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/PreviewFreeTrackRenderer.h"
#include "game/editor/PreviewSlalomTrackRenderer.h"
#include "game/editor/SegmentRenderer.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"

#include <cmath>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Scene;
using engine::Vector3;

namespace
{
/// The course ribbon on the map: a clear blue against the snow, dark edges, orange where a split time starts.
constexpr Color COURSE_INNER{0.10f, 0.38f, 0.92f, 1.0f};
constexpr Color COURSE_OUTER{0.04f, 0.10f, 0.32f, 1.0f};
constexpr Color COURSE_SPLITTIME{1.00f, 0.55f, 0.05f, 1.0f};
/// The slalom line is dark grey, so that its red and blue gates stand out along it.
constexpr Color SLALOM_INNER{0.30f, 0.32f, 0.38f, 1.0f};
constexpr Color SLALOM_OUTER{0.12f, 0.13f, 0.16f, 1.0f};
constexpr Color MARKER_RED{0.86f, 0.10f, 0.08f, 1.0f};
constexpr Color MARKER_BLUE{0.08f, 0.25f, 0.86f, 1.0f};
/// Gate markers: flat cones seen from above as discs, metres. A downhill map spans about 2 km on 512 pixels, so a
/// marker needs some 15 m to show; slalom maps span a few hundred metres and are drawn at half scale.
constexpr float SPEED_MARKER_RADIUS = 8.0f;
constexpr float SLALOM_MARKER_RADIUS = 5.0f;
constexpr float MARKER_HEIGHT = 2.0f;
// Twelve sides put a corner every 30 degrees, enough to pass for a round disc at map size.
constexpr int MARKER_SIDES = 12;
/// Border band of the editor's slope overlay, metres: wide enough to show on the map of a whole area.
constexpr float EDITOR_OVERLAY_BORDER = 4.0f;
/// Side of the symbol pictures, pixels.
constexpr int SYMBOL_PIXELS = 64;
} // namespace

// Each call makes a separate material. Renderers share one only when the caller hands the same
// pointer to several, as the downhill and slalom ribbons do.
std::shared_ptr<Material> MakeMaterial(const std::string& name, const std::string& shader, const Color& color)
{
    auto material = std::make_shared<Material>(shader);
    material->SetName(name);
    material->SetMainColor(color);
    return material;
}

// Adds its components without looking for existing ones, so call it once per object.
void AddMesh(GameObject& object, const std::shared_ptr<engine::Mesh>& mesh, const std::shared_ptr<Material>& material)
{
    object.AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    auto* renderer = object.AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(material);
    renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    renderer->SetReceiveShadows(false);
}

// Nothing ties `flagColor`, which the Flag component carries, to `color`, which is what gets
// drawn; the caller has to pass a matching pair.
Flag* MakeMarker(GameObject& parent, const std::string& name, Flag::EFlagColor flagColor, const Color& color,
                 float radius, float height)
{
    GameObject* object = parent.CreateChild(name);
    auto* flag = object->AddComponent<Flag>();
    flag->FlagColor = flagColor;
    ProceduralMesh cone(1);
    cone.SetColor(color);
    // The base lies at height 0 around the object's origin and the tip at `height`. The upper
    // radius of 0 selects the cone form: 12 side triangles plus 12 for the base, 72 vertices in
    // all.
    cone.Frustum(0, Vector3::Zero(), MARKER_SIDES, 0.0f, radius, height, 0.0f, true);
    AddMesh(*object, cone.Build(name), MakeMaterial(name, "Korveld/Unlit", color));
    return flag;
}

std::shared_ptr<engine::Texture2D> SymbolPicture(const std::string& name, Color (*pixel)(float, float))
{
    auto texture = std::make_shared<engine::Texture2D>(SYMBOL_PIXELS, SYMBOL_PIXELS);
    texture->SetName(name);
    for (int y = 0; y < SYMBOL_PIXELS; ++y)
    {
        for (int x = 0; x < SYMBOL_PIXELS; ++x)
        {
            // The half pixel samples pixel centres, which keeps the picture symmetric: x = 0 gives
            // -0.984 and x = 63 gives +0.984, so the edges -1 and 1 themselves are never asked
            // for.
            const float u = (static_cast<float>(x) + 0.5f) / SYMBOL_PIXELS * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / SYMBOL_PIXELS * 2.0f - 1.0f;
            texture->SetPixel(x, y, pixel(u, v));
        }
    }
    texture->Apply();
    return texture;
}

// The tests run from the outside in and the first match wins: clear beyond the unit circle, white
// ring down to 0.82, then arrow or green ground.
Color StartPixel(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    if (r > 1.0f)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (r > 0.82f)
        return Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The arrow's half width shrinks evenly towards its tip: 0.55 at the base (v = -0.45), about
    // 0.30 at v = 0 and nothing at v = 0.55. The base corners lie about 0.71 from the centre, so
    // they stay clear of the ring at 0.82.
    const bool arrow = v < 0.55f && v > -0.45f && std::fabs(u) < (0.55f - v) * 0.55f;
    return arrow ? Color(1.0f, 1.0f, 1.0f, 1.0f) : Color(0.10f, 0.62f, 0.18f, 1.0f);
}

Color FinishPixel(float u, float v)
{
    // On a 64 pixel picture this leaves a clear rim two pixels wide, so the white frame does not
    // touch the texture's edge.
    if (std::fabs(u) > 0.95f || std::fabs(v) > 0.95f)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (std::fabs(u) > 0.80f || std::fabs(v) > 0.80f)
        return Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The field inside the frame runs from -0.8 to 0.8, which makes four cells of 0.4 each way,
    // numbered 0 to 3. For u = -0.7 and v = 0.1 the cell is (0, 2); the sum 2 is even, so it is
    // black.
    const int cx = static_cast<int>(std::floor((u + 0.8f) / 0.4f));
    const int cy = static_cast<int>(std::floor((v + 0.8f) / 0.4f));
    return (cx + cy) % 2 == 0 ? Color(0.05f, 0.05f, 0.05f, 1.0f) : Color(1.0f, 1.0f, 1.0f, 1.0f);
}

GameObject* MakeSymbol(GameObject& parent, const std::string& name, Color (*pixel)(float, float),
                       const std::string& shader)
{
    GameObject* object = parent.CreateChild(name);
    ProceduralMesh quad(1);
    // The corners go bottom left, top left, top right, bottom right, the order TexturedQuad
    // expects. This also makes the normal point to -z; another order would turn or mirror the
    // picture.
    quad.TexturedQuad(0, Vector3(-0.5f, -0.5f, 0.0f), Vector3(-0.5f, 0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.0f),
                      Vector3(0.5f, -0.5f, 0.0f));
    auto material = MakeMaterial(name, shader, Color::White());
    material->SetMainTexture(SymbolPicture(name, pixel));
    AddMesh(*object, quad.Build(name), material);
    return object;
}

namespace
{
// R has to offer both layer fields. They differ in kind: the terrain value is a bit mask, the
// track value a plain number, so layer 3 would be 8 in the first and 3 in the second.
template <class R> R* AddRenderer(GameObject& parent, const char* name, const PreviewLayers& layers)
{
    auto* renderer = parent.CreateChild(name)->AddComponent<R>();
    renderer->TerrainLayer = layers.terrainMask;
    renderer->TrackLayer = layers.trackLayer;
    return renderer;
}

// For the two ribbon renderers only; the free ride renderer has its material set through its
// `Look` instead. The split-time colour is the same for both ribbons.
template <class R>
void SetRibbonLook(R& renderer, const std::shared_ptr<Material>& material, const Color& inner, const Color& outer)
{
    renderer.Material = material;
    renderer.ColorInner = inner;
    renderer.ColorOuter = outer;
    renderer.ColorSplittime = COURSE_SPLITTIME;
}

/// The game camera's frame timer, post-processing and render scale.
void AddCameraPost(GameObject& camera, const WeatherSetting& look)
{
    // A timer already on the camera is reused, so that DynaRes below reads the same one as the
    // camera's other users.
    auto* timer = camera.GetComponent<FrameTimer>();
    if (timer == nullptr)
    {
        timer = camera.AddComponent<FrameTimer>();
    }
    // The settings' defaults (post-processing on) until the camera applies the player's own.
    auto* volume = camera.AddComponent<engine::PostProcessVolume>();
    volume->SetProfile(look.PostProcessingProfile);
    camera.AddComponent<engine::PostProcessLayer>()->SetAntialiasingMode(
        engine::AntialiasingMode::FastApproximateAntialiasing);
    // Off until the quality settings ask for it: desktops always draw at full resolution.
    auto* scale = camera.AddComponent<DynaRes>();
    scale->Timer = timer;
    scale->checkForScreenSizeChange = true;
    scale->SetEnabled(false);
}
} // namespace

// Run it once per scene: it creates its objects and components without checking for those of an
// earlier call.
engine::Result<void> AddCoreSceneSetup(Scene& scene, const WeatherSetting& look, const PreviewLayers& layers)
{
    GameObject* cameraObject = scene.FindRoot("Main Camera");
    auto* terrain = scene.FindFirst<TerrainManager>(true);
    // Both are checked before anything is created, so a failure leaves the scene as it was. A
    // segment manager is not demanded here.
    if (cameraObject == nullptr || terrain == nullptr)
    {
        return engine::Result<void>::Fail("core scene " + scene.GetName() + " needs its camera and terrain first");
    }
    AddCameraPost(*cameraObject, look);
    GameObject* setupObject = scene.CreateGameObject("CoreSceneSetup");
    auto* setup = setupObject->AddComponent<CoreSceneSetup>();
    setup->CameraManager = cameraObject->AddComponent<CameraManager>();
    // Sets every bit except the label layer's, so location labels do not count as ground. If that
    // layer were 5, the mask would be 0xFFFFFFDF.
    setup->CameraManager->GroundLayerMask = ~(1u << LOCATION_LABEL_LAYER);
    // May be null; the overlay step at the end tests for it.
    setup->SegmentManager = scene.FindFirst<SegmentManager>(true);
    setup->TerrainManager = terrain;
    setup->TrackRoot = scene.CreateGameObject("TrackRoot")->GetTransform();
    setup->GameplayRoot = scene.CreateGameObject("GameplayRoot");
    setup->WeatherSetting = look;

    GameObject* templates = setupObject->CreateChild("PreviewRenderers");
    // Switched off before any child is added, so the renderers created below are never active in
    // the scene.
    templates->SetActive(false);
    // Markers and symbols are kept apart from the renderers that refer to them, but under the same
    // inactive parent.
    GameObject* parts = templates->CreateChild("Parts");
    // Shared by the downhill and slalom ribbons, which differ only in the colours set on their
    // renderers. A change to this material shows in both.
    const auto ribbon = MakeMaterial("PreviewCourse", "Korveld/Unlit Vertex Decal", Color::White());

    auto* speed = AddRenderer<PreviewDefaultTrackRenderer>(*templates, "PreviewDefaultTrackRenderer", layers);
    SetRibbonLook(*speed, ribbon, COURSE_INNER, COURSE_OUTER);
    speed->FlagPrefab = MakeMarker(*parts, "PreviewGateRed", Flag::EFlagColor::Red, MARKER_RED, SPEED_MARKER_RADIUS,
                                  MARKER_HEIGHT);
    // The setup keeps the whole template object, not just its renderer component.
    setup->PreviewRendererDefaultPrefab = speed->GetGameObject();

    auto* slalom = AddRenderer<PreviewSlalomTrackRenderer>(*templates, "PreviewSlalomTrackRenderer", layers);
    SetRibbonLook(*slalom, ribbon, SLALOM_INNER, SLALOM_OUTER);
    slalom->FlagPrefabRed =
        MakeMarker(*parts, "PreviewSlalomRed", Flag::EFlagColor::Red, MARKER_RED, SLALOM_MARKER_RADIUS, MARKER_HEIGHT);
    slalom->FlagPrefabBlue =
        MakeMarker(*parts, "PreviewSlalomBlue", Flag::EFlagColor::Blue, MARKER_BLUE, SLALOM_MARKER_RADIUS,
                   MARKER_HEIGHT);
    setup->PreviewRendererSlalomPrefab = slalom->GetGameObject();

    auto* free = AddRenderer<PreviewFreeTrackRenderer>(*templates, "PreviewFreeTrackRenderer", layers);
    // Only the material is set, so the rest of the look keeps its defaults.
    free->Look.Material = MakeMaterial("PreviewSegments", "Korveld/Unlit Vertex Transparent Decal", Color::White());
    free->StartPrefab = MakeSymbol(*parts, "PreviewStart", StartPixel, "Korveld/Unlit Transparent");
    free->FinishPrefab = MakeSymbol(*parts, "PreviewFinish", FinishPixel, "Korveld/Unlit Transparent");
    setup->PreviewRendererFreePrefab = free->GetGameObject();

    // The track editor's slope overlay sits beside the segment manager; it draws nothing until the editor opens.
    if (setup->SegmentManager != nullptr)
    {
        // Without a segment manager this step is skipped and the setup still succeeds.
        auto* overlay = setup->SegmentManager->GetGameObject()->AddComponent<SegmentRenderer>();
        overlay->SegmentManager = setup->SegmentManager;
        // A material of its own, because the editor overlay uses a different shader from the free
        // ride preview.
        overlay->Look.Material =
            MakeMaterial("EditorSegments", "Korveld/Unlit Vertex Transparent Decal Focus", Color::White());
        overlay->Look.BorderWidth = EDITOR_OVERLAY_BORDER;
    }
    return engine::Result<void>::Ok();
}

} // namespace korveld::content
