#include "apps/contentbuilder/AdvertContent.h"

#include "apps/contentbuilder/ProceduralMesh.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/RaceSceneSetup.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/TextureRenderer.h"
#include "game/world/AdSceneManager.h"
#include "game/world/LocalAdController.h"
#include "game/world/RtCompositeTemplate.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Result;
using engine::Vector2;
using engine::Vector3;

namespace
{

/// Layer of the advert canvas: only its camera sees it.
constexpr int CANVAS_LAYER = 5;
/// Where the canvas waits, out of every view, metres.
const Vector3 CANVAS_PLACE(0.0f, -5000.0f, 0.0f);
/// Size of the composed board textures, pixels; the canvas spans as many units across and up (see
/// TextureRenderer: its camera keeps a square view).
constexpr int RESOLUTION_X = 512;
constexpr int RESOLUTION_Y = 128;
constexpr float CANVAS = static_cast<float>(RESOLUTION_X);
/// Size of one advert picture, pixels.
constexpr int PICTURE_WIDTH = 256;
constexpr int PICTURE_HEIGHT = 128;

/// 5 × 7 capitals for the advert texts, one row of 5 bits per line from the top.
const std::map<char, std::array<std::uint8_t, 7>> GLYPHS = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

/// One advert picture: background, an emblem and a word.
struct Advert
{
    std::int32_t slot;
    const char* word;
    Color background;
    Color ink;
    Color emblem;
};

const Advert ADVERTS[] = {
    {1, "KORVELD", Color(0.06f, 0.20f, 0.55f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.95f, 0.75f, 0.10f, 1.0f)},
    {2, "SUMMIT", Color(0.85f, 0.10f, 0.12f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {3, "PISTE", Color(0.98f, 0.80f, 0.10f, 1.0f), Color(0.10f, 0.10f, 0.12f, 1.0f), Color(0.85f, 0.15f, 0.10f, 1.0f)},
    {4, "GLACIER", Color(0.85f, 0.93f, 1.0f, 1.0f), Color(0.05f, 0.25f, 0.55f, 1.0f), Color(0.30f, 0.65f, 0.95f, 1.0f)},
    {5, "FINISH", Color(0.10f, 0.10f, 0.12f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.85f, 0.10f, 0.12f, 1.0f)},
    {6, "SNOWBIRD", Color(0.10f, 0.50f, 0.30f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.95f, 0.95f, 0.95f, 1.0f)},
};

std::shared_ptr<engine::Texture2D> Picture(const Advert& advert)
{
    auto texture = std::make_shared<engine::Texture2D>(PICTURE_WIDTH, PICTURE_HEIGHT);
    texture->SetName(std::string("advert ") + advert.word);
    texture->Fill(advert.background);
    // The emblem: a mountain with a snow cap at the left.
    const float baseY = 26.0f;
    const float peakY = 102.0f;
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
    {
        for (int x = 0; x < 84; ++x)
        {
            const float fy = static_cast<float>(y);
            const float half = (peakY - fy) / (peakY - baseY) * 36.0f;
            if (fy >= baseY && fy <= peakY && std::fabs(static_cast<float>(x) - 44.0f) <= half)
            {
                texture->SetPixel(x, y, fy > 80.0f ? Color(1.0f, 1.0f, 1.0f, 1.0f) : advert.emblem);
            }
        }
    }
    // The word in 5 × 7 capitals, as large as fits beside the emblem.
    const std::string word = advert.word;
    const int cell = std::min(5, 160 / (6 * static_cast<int>(word.size())));
    const int startX = 90;
    const int startY = (PICTURE_HEIGHT - 7 * cell) / 2;
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        const auto glyph = GLYPHS.find(word[i]);
        if (glyph == GLYPHS.end())
        {
            continue;
        }
        for (int row = 0; row < 7; ++row)
        {
            for (int column = 0; column < 5; ++column)
            {
                if ((glyph->second[static_cast<std::size_t>(row)] & (0x10 >> column)) == 0)
                {
                    continue;
                }
                for (int dy = 0; dy < cell; ++dy)
                {
                    for (int dx = 0; dx < cell; ++dx)
                    {
                        // Rows of the glyph run downwards; pixel rows upwards.
                        texture->SetPixel(startX + (static_cast<int>(i) * 6 + column) * cell + dx,
                                          startY + (6 - row) * cell + dy, advert.ink);
                    }
                }
            }
        }
    }
    texture->Apply();
    return texture;
}

/// A unit quad in the x-y plane facing -z (the canvas camera), texture coordinates 0..1.
std::shared_ptr<engine::Mesh> CellQuad()
{
    auto mesh = std::make_shared<engine::Mesh>("advert cell");
    mesh->SetVertices({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}});
    (void)mesh->SetNormals(std::vector<Vector3>(4, Vector3(0.0f, 0.0f, -1.0f)));
    (void)mesh->SetUVs(0, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}});
    (void)mesh->SetTriangles({0, 2, 1, 2, 3, 1});
    mesh->RecalculateBounds();
    return mesh;
}

void SetLayerTree(GameObject& object, int layer)
{
    object.VisitSubtree([layer](GameObject& o) { o.SetLayer(layer); });
}

/// A layout of `slots` cells side by side over the whole canvas.
GameObject* Layout(GameObject& parent, const std::string& name, const std::vector<std::int32_t>& slots)
{
    GameObject* layout = parent.CreateChild(name);
    auto* composite = layout->AddComponent<RtCompositeTemplate>();
    const float width = CANVAS / static_cast<float>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        GameObject* cell = layout->CreateChild("slot " + std::to_string(slots[i]));
        cell->GetTransform()->SetLocalPosition(
            Vector3(-CANVAS / 2.0f + width * (static_cast<float>(i) + 0.5f), 0.0f, 0.0f));
        cell->GetTransform()->SetLocalScale(Vector3(width, CANVAS, 1.0f));
        composite->Roots.push_back(cell->GetTransform());
        composite->Ids.push_back(slots[i]);
    }
    SetLayerTree(*layout, CANVAS_LAYER);
    return layout;
}

/// Boards in a row beside the course: each a framed panel of `length` × `height` metres raised `lift` above the
/// ground, its face towards `facing` (a ground direction).
struct BoardRow
{
    Vector2 from;
    Vector2 to;
    int boards;
    Vector2 facing;
};

void AddBoards(const AreaTerrainSettings& settings, const std::vector<BoardRow>& rows, ProceduralMesh& faces,
               ProceduralMesh& frames)
{
    constexpr float LENGTH = 4.0f;
    constexpr float HEIGHT = 1.0f;
    constexpr float LIFT = 0.3f;
    constexpr float FRAME = 0.06f;
    const Vector3 up = Vector3::Up();
    for (const BoardRow& row : rows)
    {
        const Vector2 along2 = (row.to - row.from).Normalized();
        const Vector3 along(along2.x, 0.0f, along2.y);
        const Vector3 out(row.facing.x, 0.0f, row.facing.y);
        for (int b = 0; b < row.boards; ++b)
        {
            const float t = row.boards == 1 ? 0.5f : static_cast<float>(b) / static_cast<float>(row.boards - 1);
            const Vector2 c = row.from + (row.to - row.from) * t;
            const Vector2 a2 = c - along2 * (LENGTH / 2.0f);
            const Vector2 b2 = c + along2 * (LENGTH / 2.0f);
            // Standing on the lower of its two ends, so no end floats.
            const float ground = std::min(AreaHeight(settings, a2.x, a2.y), AreaHeight(settings, b2.x, b2.y));
            const Vector3 base(c.x, ground + LIFT, c.y);
            const Vector3 p0 = base - along * (LENGTH / 2.0f);
            const Vector3 p1 = base + along * (LENGTH / 2.0f);
            // The face, towards the course: texture left to right as seen from in front.
            const bool flip = Vector3::Dot(Vector3::Cross(along, up), out) > 0.0f;
            const Vector3 left = flip ? p1 : p0;
            const Vector3 right = flip ? p0 : p1;
            faces.TexturedQuad(0, left + out * (FRAME + 0.01f), left + out * (FRAME + 0.01f) + up * HEIGHT,
                               right + out * (FRAME + 0.01f) + up * HEIGHT, right + out * (FRAME + 0.01f));
            // The frame: a slim box behind the face, and two posts down to the snow.
            frames.Box(0, base + up * (HEIGHT / 2.0f), Vector3(LENGTH / 2.0f + FRAME, HEIGHT / 2.0f + FRAME, FRAME),
                       std::atan2(along.x, along.z) * 57.29578f - 90.0f);
            for (const Vector3& end : {p0 + along * 0.3f, p1 - along * 0.3f})
            {
                frames.Box(0, end - up * (LIFT / 2.0f), Vector3(0.05f, LIFT / 2.0f + 0.2f, 0.05f));
            }
        }
    }
}

std::shared_ptr<engine::Material> Plain(const std::string& name, const std::string& shader, const Color& colour)
{
    auto material = std::make_shared<engine::Material>(shader);
    material->SetName(name);
    material->SetMainColor(colour);
    return material;
}

GameObject* MeshObject(GameObject& parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                       std::shared_ptr<engine::Material> material)
{
    GameObject* object = parent.CreateChild(name);
    object->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    object->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return object;
}

} // namespace

Result<void> AddAdvertBoards(const AreaTerrainSettings& settings, engine::Scene& scene, RaceSceneSetup& setup)
{
    GameObject* root = scene.CreateGameObject("AdvertBoards");
    auto* manager = root->AddComponent<AdSceneManager>();
    auto* images = root->AddComponent<LocalAdImages>();
    for (const Advert& advert : ADVERTS)
    {
        images->SlotIds.push_back(advert.slot);
        images->Images.push_back(Picture(advert));
    }
    manager->ResolutionX = RESOLUTION_X;
    manager->ResolutionY = RESOLUTION_Y;
    setup.AdSceneManager = manager;

    // Templates the manager instantiates: the canvas with its camera, the image cell and the layouts.
    GameObject* templates = root->CreateChild("AdTemplates");
    templates->SetActive(false);
    GameObject* canvasObject = templates->CreateChild("AdTextureRenderer");
    canvasObject->GetTransform()->SetLocalPosition(CANVAS_PLACE);
    GameObject* cameraObject = canvasObject->CreateChild("Camera");
    cameraObject->GetTransform()->SetLocalPosition(Vector3(0.0f, 0.0f, -10.0f));
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetOrthographic(true);
    camera->SetNearClipPlane(0.1f);
    camera->SetFarClipPlane(100.0f);
    camera->SetCullingMask(1 << CANVAS_LAYER);
    // Rendered only on request: a running camera would draw the canvas over the screen every frame.
    camera->SetEnabled(false);
    GameObject* canvas = canvasObject->CreateChild("Canvas");
    auto* renderer = canvasObject->AddComponent<TextureRenderer>();
    renderer->RtCamera = camera;
    renderer->RenderCanvasRoot = canvas->GetTransform();
    SetLayerTree(*canvasObject, CANVAS_LAYER);
    manager->TextureRenderer = canvasObject;

    GameObject* item = templates->CreateChild("AdImageItem");
    auto* cell = item->AddComponent<RtItemTemplate>();
    cell->Image = MeshObject(*item, "Image", CellQuad(), Plain("advert cell", "UI/Unlit/Texture", Color::White()))
                      ->GetComponent<engine::MeshRenderer>();
    SetLayerTree(*item, CANVAS_LAYER);
    manager->ImageItemTemplate = item;

    // Banners beside the last metres before the finish, and the arch over the finish line.
    auto banners = Plain("advert banners", "Standard", Color::White());
    auto arch = Plain("advert finish arch", "Standard", Color::White());
    manager->AdCompositeTextures.push_back({"Banners", {banners}, Layout(*templates, "BannerLayout", {1, 2})});
    manager->AdCompositeTextures.push_back({"FinishArch", {arch}, Layout(*templates, "ArchLayout", {3, 4, 5, 6})});

    ProceduralMesh faces(1);
    ProceduralMesh frames(1);
    frames.SetColor(Color(0.2f, 0.21f, 0.24f, 1.0f));
    // The main finish: the course comes down the fall line at x = 1000 and crosses the line at z = 340.
    AddBoards(settings,
              {{{988.0f, 352.0f}, {987.0f, 440.0f}, 12, {1.0f, 0.0f}},
               {{1012.0f, 352.0f}, {1013.0f, 440.0f}, 12, {-1.0f, 0.0f}},
               {{948.0f, 338.0f}, {984.0f, 338.0f}, 6, {0.0f, 1.0f}},
               {{1018.0f, 338.0f}, {1058.0f, 338.0f}, 7, {0.0f, 1.0f}}},
              faces, frames);
    MeshObject(*root, "Banner faces", faces.Build("advert banner faces"), banners);
    MeshObject(*root, "Banner frames", frames.Build("advert banner frames"),
               Plain("advert frames", "Vertex Lit", Color::White()));

    // The arch: two towers and a banner across the finish line, its picture towards the racers.
    const float lineZ = 340.0f;
    const float ground = std::min(AreaHeight(settings, 986.0f, lineZ), AreaHeight(settings, 1014.0f, lineZ));
    ProceduralMesh towers(1);
    towers.SetColor(Color(0.85f, 0.1f, 0.12f, 1.0f));
    for (const float x : {986.0f, 1014.0f})
    {
        towers.Box(0, Vector3(x, ground + 3.0f, lineZ), Vector3(0.45f, 3.4f, 0.45f));
    }
    towers.SetColor(Color(0.2f, 0.21f, 0.24f, 1.0f));
    towers.Box(0, Vector3(1000.0f, ground + 6.05f, lineZ), Vector3(14.4f, 0.95f, 0.12f));
    MeshObject(*root, "Finish arch", towers.Build("finish arch"), Plain("finish arch", "Vertex Lit", Color::White()));
    ProceduralMesh banner(1);
    const float y0 = ground + 5.2f;
    const float y1 = ground + 6.9f;
    // Both faces, so the arch reads the same from the run-out.
    for (const float z : {lineZ + 0.14f, lineZ - 0.14f})
    {
        const float sign = z > lineZ ? 1.0f : -1.0f;
        banner.TexturedQuad(0, Vector3(1000.0f + 13.9f * sign, y0, z), Vector3(1000.0f + 13.9f * sign, y1, z),
                            Vector3(1000.0f - 13.9f * sign, y1, z), Vector3(1000.0f - 13.9f * sign, y0, z));
    }
    MeshObject(*root, "Finish arch banner", banner.Build("finish arch banner"), arch);
    return Result<void>::Ok();
}

Result<void> AddAdvertPlacements(const std::filesystem::path& builtin, AdDefinitionDB& table)
{
    std::error_code ec;
    std::filesystem::create_directories(builtin / "adverts", ec);
    if (ec)
        return Result<void>::Fail("cannot create " + (builtin / "adverts").string() + ": " + ec.message());
    for (const Advert& advert : ADVERTS)
    {
        const std::string resource = "adverts/slot" + std::to_string(advert.slot);
        auto png = Picture(advert)->EncodeToPNG();
        if (!png)
            return Result<void>::Fail("advert picture " + resource + ": " + png.Error());
        const std::vector<std::uint8_t>& bytes = png.Value();
        auto written =
            engine::AtomicFile::Write(builtin / (resource + ".png"), std::string(bytes.begin(), bytes.end()), 0644);
        if (!written)
            return Result<void>::Fail(written.Error());
        AdDefinitionDB::AdDefinitionItem item;
        item.SlotId = advert.slot;
        item.FileUrl = resource;
        table.Defaults.push_back(std::move(item));
    }
    return Result<void>::Ok();
}

} // namespace korveld::content
