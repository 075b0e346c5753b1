#include "apps/contentbuilder/EditorSceneContent.h"

#include "apps/contentbuilder/BundleBuilder.h"
#include "apps/contentbuilder/CourseContent.h"
#include "apps/contentbuilder/PreviewContent.h"
#include "apps/contentbuilder/ProceduralMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/EditorSceneSetup.h"
#include "game/editor/EditorMarkers.h"
#include "game/editor/LabelText.h"
#include "game/editor/SlalomEditorRenderer.h"
#include "game/editor/SpeedEditorRenderer.h"
#include "game/editor/TrackEditorTool.h"

#include <cmath>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Result;
using engine::Vector3;

namespace
{
/// The course on the editor map: dark blue where it lies on the ski area clear of other pieces, red where not; the
/// marker lightens it (bends of a downhill, the inside of a turn at the gates), orange after a split time, pale
/// where it is icy along the race line.
constexpr Color COURSE_VALID{0.04f, 0.16f, 0.52f, 1.0f};
/// A crimson with some blue in it, so that an invalid stretch never looks like a red gate pole.
constexpr Color COURSE_INVALID{0.95f, 0.08f, 0.38f, 1.0f};
constexpr Color COURSE_MARKER{0.45f, 0.80f, 1.00f, 0.45f};
constexpr Color COURSE_SPLIT{1.00f, 0.55f, 0.05f, 1.0f};
constexpr Color COURSE_ICE{0.85f, 0.95f, 1.00f, 0.7f};
constexpr Color GATE_RED{0.86f, 0.10f, 0.08f, 1.0f};
/// Blue poles are brighter than the course, so that they stand out beside it.
constexpr Color GATE_BLUE{0.20f, 0.55f, 1.00f, 1.0f};
constexpr Color GATE_GREY{0.55f, 0.57f, 0.60f, 1.0f};
/// Gate poles: cones, three times this size once placed (the renderers scale them), metres. Downhill and super-G
/// maps span kilometres, slalom maps a few hundred metres.
constexpr float SPEED_POLE_RADIUS = 1.5f;
constexpr float SPEED_POLE_HEIGHT = 3.0f;
constexpr float SLALOM_POLE_RADIUS = 0.5f;
constexpr float SLALOM_POLE_HEIGHT = 1.8f;
/// Drawing order on the map: the slope overlay (blended at the default queue, lifted towards the camera as ground
/// decals are), then the course over it, the gate poles and the symbols on top.
constexpr int COURSE_QUEUE = Material::TRANSPARENT_RENDER_QUEUE + 100;
constexpr int POLE_QUEUE = Material::TRANSPARENT_RENDER_QUEUE + 150;
constexpr int SYMBOL_QUEUE = Material::TRANSPARENT_RENDER_QUEUE + 200;
/// Start and finish symbols' side in symbol scales.
constexpr float LOCATION_SYMBOL_SIZE = 3.0f;

/// A gate pole template, drawn over the course.
Flag* Pole(GameObject& parent, const std::string& name, Flag::EFlagColor flagColor, const Color& color, float radius,
           float height)
{
    Flag* pole = MakeMarker(parent, name, flagColor, color, radius, height);
    if (auto* renderer = pole->GetComponent<engine::MeshRenderer>())
        renderer->GetSharedMaterial()->SetRenderQueue(POLE_QUEUE);
    return pole;
}

/// A symbol made by MakeSymbol, drawn over the course.
SymbolElement* OverCourse(GameObject& object)
{
    if (auto* renderer = object.GetComponent<engine::MeshRenderer>())
        renderer->GetSharedMaterial()->SetRenderQueue(SYMBOL_QUEUE);
    return object.AddComponent<SymbolElement>();
}

/// Control-point symbol, deselected: a ring with a dot in the middle (the tool tints it); the course shows through
/// the rest, so that an invalid bend at a gate stays in sight.
Color RingPixel(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    if (r > 1.0f || (r <= 0.72f && r >= 0.2f))
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    return Color(1.0f, 1.0f, 1.0f, 1.0f);
}

/// Selected: a filled disc with a dark core, so the picked point stands out.
Color SelectedPixel(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    if (r > 1.0f)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (r < 0.3f)
        return Color(0.1f, 0.1f, 0.1f, 1.0f);
    return Color(1.0f, 1.0f, 1.0f, 1.0f);
}

/// About to be deleted: the ring with a cross.
Color DeletePixel(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    if (r > 1.0f)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    const bool cross = std::fabs(std::fabs(u) - std::fabs(v)) < 0.16f && r < 0.72f;
    if (r > 0.72f || cross)
        return Color(1.0f, 1.0f, 1.0f, 1.0f);
    return Color(0.0f, 0.0f, 0.0f, 0.0f);
}

/// The control-point symbol template: flat on the slope (the tool turns it), one picture per state.
SymbolElement* MakeControlPointSymbol(GameObject& parent)
{
    GameObject* object = MakeSymbol(parent, "EditorControlPoint", RingPixel, "Korveld/Unlit Transparent");
    auto* symbol = OverCourse(*object);
    symbol->States = {SymbolPicture("EditorControlPointDeselected", RingPixel),
                      SymbolPicture("EditorControlPointSelected", SelectedPixel),
                      SymbolPicture("EditorControlPointDelete", DeletePixel)};
    return symbol;
}

/// A start or finish symbol template: it floats above the location, always faces the camera and is three times the
/// symbol scale wide, so that a player finds the locations on the map of the whole area.
SymbolElement* MakeLocationSymbol(GameObject& parent, const std::string& name, Color (*pixel)(float, float))
{
    GameObject* object = MakeSymbol(parent, name, pixel, "Korveld/Unlit Transparent Billboard");
    if (auto* filter = object->GetComponent<engine::MeshFilter>())
    {
        auto mesh = filter->GetSharedMesh();
        std::vector<Vector3> corners = mesh->GetVertices();
        for (Vector3& corner : corners)
            corner = corner * LOCATION_SYMBOL_SIZE;
        mesh->SetVertices(corners);
        mesh->RecalculateBounds();
    }
    return OverCourse(*object);
}

/// Location labels, in label units (the tool scales a label by 2 to 5): a thin arrow up from the location, on its
/// top a marker disc, the name over it and a row of discipline icons over the name.
constexpr float LABEL_ARROW_WIDTH = 0.8f;
constexpr float LABEL_MARKER_SIZE = 6.0f;
constexpr float LABEL_NAME_SIZE = 6.0f;
constexpr float LABEL_NAME_BASELINE = 7.5f;
constexpr float LABEL_ICON_SIZE = 4.0f;
constexpr float LABEL_ICON_BASELINE = 15.0f;
constexpr float LABEL_ICON_SPACING = 9.0f;
/// Icon of the course's discipline, and of the other disciplines a start hut suits.
constexpr Color ICON_ACTIVE{1.0f, 0.62f, 0.10f, 1.0f};
constexpr Color ICON_INACTIVE{0.62f, 0.64f, 0.68f, 1.0f};
constexpr const char* LABEL_FONT = "DejaVuSans-Bold";

/// The marker on top of a label's arrow: a filled disc (the tool tints it).
Color DiscPixel(float u, float v)
{
    return u * u + v * v <= 1.0f ? Color(1.0f, 1.0f, 1.0f, 1.0f) : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

LabelText* AddLabelText(GameObject& parent, const std::string& name, const std::string& text, float size,
                        const Vector3& at, const Color& color)
{
    GameObject* object = parent.CreateChild(name);
    object->GetTransform()->SetLocalPosition(at);
    auto* label = object->AddComponent<LabelText>();
    label->Text = text;
    label->FontName = LABEL_FONT;
    label->Size = size;
    label->TextColor = color;
    label->Material = MakeMaterial("EditorLabelText", "Korveld/Unlit Transparent", Color::White());
    label->Material->SetRenderQueue(SYMBOL_QUEUE);
    return label;
}

/// The location label template, drawn in the world: the tool places it at a start, finish or point of interest,
/// turns it to the camera, scales it with the zoom and sets the arrow's length. Its pick box sits on the head on the
/// "UI" layer, which the ground rays of the editor leave out.
PoiElement* MakeLocationLabel(GameObject& parent)
{
    GameObject* root = parent.CreateChild("EditorLocationLabel");
    auto* label = root->AddComponent<PoiElement>();

    GameObject* arrow = root->CreateChild("Arrow");
    ProceduralMesh stem(1);
    const float w = LABEL_ARROW_WIDTH * 0.5f;
    stem.TexturedQuad(0, Vector3(-w, 0.0f, 0.0f), Vector3(-w, 1.0f, 0.0f), Vector3(w, 1.0f, 0.0f),
                      Vector3(w, 0.0f, 0.0f));
    auto stemMaterial = MakeMaterial("EditorLabelArrow", "Korveld/Unlit Transparent", Color::White());
    stemMaterial->SetRenderQueue(SYMBOL_QUEUE);
    AddMesh(*arrow, stem.Build("EditorLabelArrow"), stemMaterial);
    label->ArrowRenderer = arrow->GetComponent<engine::MeshRenderer>();

    GameObject* head = root->CreateChild("Head");
    head->GetTransform()->SetLocalPosition(Vector3(0.0f, TrackEditorTool::POI_DEFAULT_HEIGHT, 0.0f));
    label->Head = head->GetTransform();
    GameObject* marker = MakeSymbol(*head, "Marker", DiscPixel, "Korveld/Unlit Transparent");
    marker->GetTransform()->SetLocalPosition(Vector3(0.0f, LABEL_MARKER_SIZE * 0.5f, 0.0f));
    marker->GetTransform()->SetLocalScale(Vector3(LABEL_MARKER_SIZE, LABEL_MARKER_SIZE, 1.0f));
    label->MarkerRenderer = marker->GetComponent<engine::MeshRenderer>();
    label->MarkerRenderer->GetSharedMaterial()->SetRenderQueue(SYMBOL_QUEUE);
    label->NameText =
        AddLabelText(*head, "Name", "", LABEL_NAME_SIZE, Vector3(0.0f, LABEL_NAME_BASELINE, 0.0f), Color::White());

    const struct
    {
        const char* text;
        GameObject** active;
        GameObject** inactive;
    } icons[] = {{"DH", &label->DownhillActive, &label->DownhillInactive},
                 {"SG", &label->SuperGActive, &label->SuperGInactive},
                 {"SL", &label->SlalomActive, &label->SlalomInactive}};
    for (std::size_t i = 0; i < std::size(icons); ++i)
    {
        const Vector3 at((static_cast<float>(i) - 1.0f) * LABEL_ICON_SPACING, LABEL_ICON_BASELINE, 0.0f);
        const std::string name = icons[i].text;
        *icons[i].active = AddLabelText(*head, name + "Active", name, LABEL_ICON_SIZE, at, ICON_ACTIVE)->GetGameObject();
        *icons[i].inactive =
            AddLabelText(*head, name + "Inactive", name, LABEL_ICON_SIZE, at, ICON_INACTIVE)->GetGameObject();
    }

    GameObject* pick = head->CreateChild("Pick");
    pick->SetLayer(LOCATION_LABEL_LAYER);
    auto* box = pick->AddComponent<engine::BoxCollider>();
    box->SetCenter(Vector3(0.0f, (LABEL_ICON_BASELINE + LABEL_ICON_SIZE) * 0.5f, 0.0f));
    box->SetSize(Vector3(LABEL_ICON_SPACING * 4.0f, LABEL_ICON_BASELINE + LABEL_ICON_SIZE, 1.0f));
    return label;
}

template <class R> R* AddRenderer(GameObject& parent, const char* name, const CourseLayers& layers,
                                  const std::shared_ptr<Material>& material)
{
    auto* renderer = parent.CreateChild(name)->AddComponent<R>();
    renderer->TerrainLayer = layers.terrainMask;
    renderer->TrackLayer = layers.trackLayer;
    renderer->Material = material;
    return renderer;
}
} // namespace

Result<std::string> BuildEditorScene(const std::filesystem::path& courseSource, const std::filesystem::path& bundles)
{
    auto layers = ReadCourseLayers(courseSource);
    if (!layers)
        return Result<std::string>::Fail(layers.Error());
    engine::Scene scene("Editor");
    GameObject* setupObject = scene.CreateGameObject("EditorSceneSetup");
    auto* setup = setupObject->AddComponent<EditorSceneSetup>();

    GameObject* renderers = setupObject->CreateChild("EditorRenderers");
    renderers->SetActive(false);
    GameObject* parts = renderers->CreateChild("Parts");
    auto course = MakeMaterial("EditorCourse", "Korveld/Unlit EditorCourse Decal", Color::White());
    course->SetColor("_ValidColor", COURSE_VALID);
    course->SetColor("_InvalidColor", COURSE_INVALID);
    course->SetColor("_MarkerColor", COURSE_MARKER);
    course->SetColor("_SplitColor", COURSE_SPLIT);
    course->SetColor("_IceColor", COURSE_ICE);
    course->SetRenderQueue(COURSE_QUEUE);
    Flag* speedRed =
        Pole(*parts, "EditorGateRed", Flag::EFlagColor::Red, GATE_RED, SPEED_POLE_RADIUS, SPEED_POLE_HEIGHT);
    Flag* speedBlue = Pole(*parts, "EditorGateBlue", Flag::EFlagColor::Blue, GATE_BLUE, SPEED_POLE_RADIUS,
                                 SPEED_POLE_HEIGHT);
    Flag* slalomRed = Pole(*parts, "EditorSlalomRed", Flag::EFlagColor::Red, GATE_RED, SLALOM_POLE_RADIUS,
                                 SLALOM_POLE_HEIGHT);
    Flag* slalomBlue = Pole(*parts, "EditorSlalomBlue", Flag::EFlagColor::Blue, GATE_BLUE,
                                  SLALOM_POLE_RADIUS, SLALOM_POLE_HEIGHT);
    Flag* slalomGrey = Pole(*parts, "EditorSlalomGrey", Flag::EFlagColor::None, GATE_GREY,
                                  SLALOM_POLE_RADIUS, SLALOM_POLE_HEIGHT);

    auto* downhill = AddRenderer<DownhillEditorRenderer>(*renderers, "DownhillEditorRenderer", layers.Value(), course);
    downhill->FlagPrefab = speedRed;
    auto* superG = AddRenderer<SuperGEditorRenderer>(*renderers, "SuperGEditorRenderer", layers.Value(), course);
    superG->FlagPrefabRed = speedRed;
    superG->FlagPrefabBlue = speedBlue;
    auto* slalom = AddRenderer<SlalomEditorRenderer>(*renderers, "SlalomEditorRenderer", layers.Value(), course);
    slalom->FlagPrefabRed = slalomRed;
    slalom->FlagPrefabBlue = slalomBlue;
    slalom->FlagPrefabGrey = slalomGrey;
    setup->TrackEditorRendererPrefabs = {downhill->GetGameObject(), superG->GetGameObject(),
                                         slalom->GetGameObject()};

    auto* tool = scene.CreateGameObject("TrackEditorTool")->AddComponent<TrackEditorTool>();
    GameObject* symbols = tool->GetGameObject()->CreateChild("Templates");
    symbols->SetActive(false);
    tool->SymbolControlPoint = MakeControlPointSymbol(*symbols);
    tool->SymbolStart = MakeLocationSymbol(*symbols, "EditorStart", StartPixel);
    tool->SymbolFinish = MakeLocationSymbol(*symbols, "EditorFinish", FinishPixel);
    tool->SymbolPoi = MakeLocationLabel(*symbols);

    BundleBuilder builder("editor");
    builder.AddScene(scene);
    return builder.Write(bundles);
}

} // namespace korveld::content
