#include "apps/contentbuilder/VegetationContent.h"

#include "apps/contentbuilder/BillboardAtlas.h"
#include "apps/contentbuilder/GroundRayWorld.h"
#include "apps/contentbuilder/ProceduralMesh.h"
#include "apps/contentbuilder/SourceJson.h"
#include "engine/math/PerlinNoise.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/world/Instanced3dTreeRenderer2.h"
#include "game/world/TreeManager.h"
#include "game/world/TreeMeshTools.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"

#include <algorithm>
#include <limits>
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
using nlohmann::json;

namespace
{

/// Pixels of one view of a tree in the billboard atlas.
constexpr int TREE_VIEW_WIDTH = 128;
constexpr int TREE_VIEW_HEIGHT = 256;
/// Seed of the forest scatter: the same sources always give the same forests.
constexpr std::uint64_t FOREST_SEED = 0x5EED7EE5;
/// Most corners a forest outline may have.
constexpr std::size_t MAX_FOREST_CORNERS = 256;

/// Sub-meshes of a 3D tree.
enum TreePart
{
    TRUNK = 0,
    NEEDLES = 1,
    SNOW = 2,
    TREE_PARTS = 3,
};

enum class ESpeciesShape
{
    /// Stacked cones (spruce, fir).
    Tiers,
    /// A bare trunk carrying a few round clumps (pine).
    Clumps,
};

struct Species
{
    const char* name;
    ESpeciesShape shape;
    float height;
    float width;
    int tiers;
    Color needles;
    float heightMultMin;
    float heightMultMax;
    /// Width of the billboard's top edge as a share of its foot: the quads follow the crown's outline, so fewer
    /// empty pixels are shaded.
    float billboardTaper;
};

const Color BARK(0.30f, 0.21f, 0.15f, 1.0f);
const Color SNOW_ON_TREES(0.90f, 0.93f, 0.98f, 1.0f);

const Species SPECIES[] = {
    {"spruce", ESpeciesShape::Tiers, 17.0f, 6.2f, 5, Color(0.09f, 0.22f, 0.13f, 1.0f), 0.75f, 1.25f, 0.2f},
    {"fir", ESpeciesShape::Tiers, 12.0f, 6.0f, 4, Color(0.11f, 0.25f, 0.19f, 1.0f), 0.8f, 1.2f, 0.25f},
    {"pine", ESpeciesShape::Clumps, 14.0f, 6.5f, 0, Color(0.16f, 0.28f, 0.12f, 1.0f), 0.8f, 1.2f, 0.9f},
    {"young spruce", ESpeciesShape::Tiers, 6.0f, 3.0f, 3, Color(0.13f, 0.29f, 0.15f, 1.0f), 0.6f, 1.3f, 0.25f},
};

/// The 3D model of a species: trunk, needles and snow caps as three parts, foot at the origin.
ProceduralMesh TreeModel(const Species& s)
{
    ProceduralMesh model(TREE_PARTS);
    const Vector3 foot = Vector3::Zero();
    const float h = s.height;
    const float r = s.width * 0.5f;
    if (s.shape == ESpeciesShape::Tiers)
    {
        model.SetColor(BARK);
        model.Frustum(TRUNK, foot, 6, -0.3f, 0.07f * r + 0.1f, 0.3f * h, 0.04f * r + 0.06f, false);
        const float crownFoot = 0.1f * h;
        const float span = h - crownFoot;
        for (int k = 0; k < s.tiers; ++k)
        {
            const float f = static_cast<float>(k) / static_cast<float>(s.tiers);
            const float base = crownFoot + span * 0.8f * f;
            const float top = k + 1 == s.tiers ? h : base + span * 0.42f;
            const float radius = r * (1.0f - 0.72f * f);
            const float twist = k % 2 == 0 ? 0.0f : 22.5f;
            model.SetColor(s.needles);
            model.Frustum(NEEDLES, foot, 8, base, radius, top, 0.0f, true, twist);
            // Snow lies on the upper half of each tier, a hair outside the needles.
            const float from = 0.5f;
            model.SetColor(SNOW_ON_TREES);
            model.Frustum(SNOW, foot, 8, base + (top - base) * from, radius * (1.0f - from) * 1.05f,
                          top + 0.02f * (top - base), 0.0f, false, twist);
        }
    }
    else
    {
        model.SetColor(BARK);
        model.Frustum(TRUNK, foot, 6, -0.3f, 0.06f * r + 0.12f, 0.72f * h, 0.035f * r + 0.05f, false);
        struct Clump
        {
            Vector3 at;
            Vector3 radii;
        };
        const Clump clumps[] = {
            {Vector3(0.0f, 0.8f * h, 0.0f), Vector3(0.62f * r, 0.16f * h, 0.62f * r)},
            {Vector3(0.42f * r, 0.63f * h, 0.1f * r), Vector3(0.5f * r, 0.11f * h, 0.46f * r)},
            {Vector3(-0.38f * r, 0.58f * h, -0.2f * r), Vector3(0.48f * r, 0.1f * h, 0.5f * r)},
            {Vector3(-0.05f * r, 0.93f * h, 0.08f * r), Vector3(0.34f * r, 0.07f * h, 0.34f * r)},
        };
        for (const Clump& c : clumps)
        {
            model.SetColor(s.needles);
            model.Ellipsoid(NEEDLES, c.at, c.radii, 4, 7);
            model.SetColor(SNOW_ON_TREES);
            model.Ellipsoid(SNOW, c.at + Vector3(0.0f, 0.02f * c.radii.y, 0.0f), c.radii * 1.04f, 4, 7, 0.3f);
        }
    }
    return model;
}

/// A small tileable texture of `color` with a soft grain, so lit faces are not flat.
std::shared_ptr<engine::Texture2D> GrainTexture(const std::string& name, const Color& color, float grain)
{
    constexpr int SIZE = 32;
    auto texture = std::make_shared<engine::Texture2D>(SIZE, SIZE);
    texture->SetName(name);
    for (int y = 0; y < SIZE; ++y)
    {
        for (int x = 0; x < SIZE; ++x)
        {
            const float n = engine::PerlinNoise::Noise(static_cast<float>(x) * 0.37f, static_cast<float>(y) * 0.41f);
            const float k = 1.0f + grain * n;
            texture->SetPixel(x, y, Color(color.r * k, color.g * k, color.b * k, 1.0f));
        }
    }
    texture->Apply();
    return texture;
}

std::shared_ptr<engine::Material> TexturedMaterial(const std::string& name, const Color& color, float grain)
{
    auto material = std::make_shared<engine::Material>("Standard");
    material->SetName(name);
    material->SetMainColor(Color::White());
    material->SetMainTexture(GrainTexture(name, color, grain));
    return material;
}

/// The billboard of a template: the default crossed quads on its atlas tile, their top edges narrowed by `taper`
/// (texture coordinates follow the positions linearly, so the picture is the same), with normals turned up so the
/// billboards take the light the way the snow around them does.
std::shared_ptr<engine::Mesh> BillboardMesh(const std::string& name, const Vector3& size, int tile, int tilesX,
                                            float taper)
{
    TreeMeshTools::Billboard b = TreeMeshTools::DefaultBillboard(size, tile, tilesX, 1);
    // Top corners: 2, 3 of the first quad (x-y plane), 6, 7 of the second (z-y plane); each pair closes in on its
    // middle, and its texture coordinates close in by the same share on the middle of their half tile.
    for (const std::size_t left : {std::size_t{2}, std::size_t{6}})
    {
        const std::size_t right = left + 1;
        const Vector3 middle = (b.Vertices[left] + b.Vertices[right]) * 0.5f;
        const Vector2 uvMiddle = (b.Uvs[left] + b.Uvs[right]) * 0.5f;
        for (const std::size_t c : {left, right})
        {
            b.Vertices[c] = middle + (b.Vertices[c] - middle) * taper;
            b.Uvs[c] = uvMiddle + (b.Uvs[c] - uvMiddle) * taper;
        }
    }
    auto mesh = std::make_shared<engine::Mesh>(name + " billboard");
    mesh->SetVertices({b.Vertices.begin(), b.Vertices.end()});
    (void)mesh->SetNormals(std::vector<Vector3>(TreeMeshTools::BILLBOARD_VERTICES, Vector3::Up()));
    (void)mesh->SetUVs(0, {b.Uvs.begin(), b.Uvs.end()});
    (void)mesh->SetTriangles({b.Indices.begin(), b.Indices.end()});
    mesh->RecalculateBounds();
    return mesh;
}

/// Distance of a ground point from a polyline.
float DistanceToLine(const Vector2& p, const std::vector<Vector2>& line)
{
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
    {
        best = std::min(best, (PolyArea::ClosestPointOnLine(line[i], line[i + 1], p) - p).Magnitude());
    }
    return line.size() == 1 ? (line[0] - p).Magnitude() : best;
}

bool ReadOutline(const json& node, std::vector<Vector2>& out)
{
    if (!node.is_array() || node.size() < 3 || node.size() > MAX_FOREST_CORNERS)
    {
        return false;
    }
    for (const json& p : node)
    {
        float x = 0.0f, z = 0.0f;
        if (!p.is_array() || p.size() != 2 || !engine::JsonFields::As(p[0], x) || !engine::JsonFields::As(p[1], z))
        {
            return false;
        }
        out.emplace_back(x, z);
    }
    return true;
}

} // namespace

std::vector<std::string> TreeSpeciesNames()
{
    std::vector<std::string> names;
    for (const Species& s : SPECIES)
    {
        names.emplace_back(s.name);
    }
    return names;
}

Result<void> AddVegetation(const json& world, engine::Scene& scene)
{
    if (!world.contains("forests"))
    {
        return Result<void>::Ok();
    }
    const json& forests = world["forests"];
    if (!forests.is_object() || !forests.contains("layers") || !forests["layers"].is_array() ||
        !forests.contains("areas") || !forests["areas"].is_array())
    {
        return Result<void>::Fail("area forests need layers and areas");
    }
    SourceJson source("area forests");

    GameObject* root = scene.CreateGameObject("Trees");
    auto* manager = root->AddComponent<TreeManager>();
    auto* repo = root->AddComponent<TreeRepo>();
    manager->TreeRepo = repo;
    GameObject* templates = root->CreateChild("TreeTemplates");
    templates->SetActive(false);

    // Every species: its 3D template (trunk, needles, snow: a material each), its billboard and its atlas tile.
    const int tilesX = static_cast<int>(std::size(SPECIES));
    BillboardAtlas atlas(tilesX, 1, TREE_VIEW_WIDTH, TREE_VIEW_HEIGHT);
    const auto bark = TexturedMaterial("tree bark", BARK, 0.25f);
    const auto snow = TexturedMaterial("tree snow", SNOW_ON_TREES, 0.04f);
    struct Made
    {
        GameObject* prefab;
        std::shared_ptr<engine::Mesh> billboard;
        Vector3 size;
        const Species* species;
    };
    std::map<std::string, Made> made;
    for (int i = 0; i < tilesX; ++i)
    {
        const Species& s = SPECIES[i];
        const ProceduralMesh model = TreeModel(s);
        auto mesh = model.Build(s.name);
        const Vector3 size = mesh->GetBounds().Size();
        // The billboard spans the box from the ground up; the trunk's buried stub stays out of the picture.
        const Vector3 span(std::max(size.x, size.z), mesh->GetBounds().Max().y, std::max(size.x, size.z));
        atlas.PaintTile(i, *mesh, span);
        GameObject* prefab = templates->CreateChild(s.name);
        prefab->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        prefab->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(
            {bark, TexturedMaterial(std::string(s.name) + " needles", s.needles, 0.35f), snow});
        made[s.name] = {prefab, BillboardMesh(s.name, span, i, tilesX, s.billboardTaper), span, &s};
    }
    auto billboards = std::make_shared<engine::Material>("Cutout");
    billboards->SetName("tree billboards");
    billboards->SetMainTexture(atlas.Finish("tree billboards"));
    billboards->SetFloat("_Cutoff", 0.5f);
    auto fading = std::make_shared<engine::Material>("Cutout");
    fading->SetName("tree billboards near");
    fading->SetMainTexture(billboards->GetMainTexture());
    fading->SetFloat("_Cutoff", 0.5f);
    repo->BillboardMaterial = billboards;
    repo->BillboardFadeMaterial = fading;
    repo->BillboardsTilingX = tilesX;
    repo->BillboardsTilingY = 1;

    for (const json& node : forests["layers"])
    {
        TreeRepo::TreeLayer& layer = repo->TreeLayers.emplace_back();
        layer.Density = source.Value(node, "density", 1.0f);
        layer.RasterSize = source.Value(node, "raster", 10.0f);
        layer.BorderOnly = source.Value(node, "borderOnly", false);
        if (source.HasMistakes())
        {
            return source.Check();
        }
        for (const json& name : source.List(node, "species"))
        {
            const auto it = name.is_string() ? made.find(name.get<std::string>()) : made.end();
            if (it == made.end())
            {
                return Result<void>::Fail("area forests: unknown tree species " + name.dump());
            }
            TreeRepo::TreeTemplate& entry = layer.Templates.emplace_back();
            entry.Prefab = it->second.prefab;
            entry.BillboardPrefab = it->second.billboard;
            entry.BillboardOffset = static_cast<std::int32_t>(it->second.species - SPECIES);
            entry.Size = it->second.size;
            entry.HeightMultMin = it->second.species->heightMultMin;
            entry.HeightMultMax = it->second.species->heightMultMax;
        }
        if (layer.Templates.empty())
        {
            return Result<void>::Fail("area forests: a layer without species");
        }
    }
    root->AddComponent<Instanced3dTreeRenderer2>();

    for (const json& node : forests["areas"])
    {
        std::vector<Vector2> outline;
        const std::string name = source.Value(node, "name", std::string("forest"));
        if (!node.is_object() || !node.contains("outline") || !ReadOutline(node["outline"], outline))
        {
            return Result<void>::Fail("area forests: " + name + " needs an outline of 3 to 256 [x, z] corners");
        }
        auto* forest = root->CreateChild(name)->AddComponent<TreePolyArea>();
        forest->Points = std::move(outline);
        forest->Border = source.Value(node, "border", 20.0f);
        forest->Density = source.Value(node, "density", 1.0f);
        forest->DisableBorder = source.Value(node, "disableBorder", false);
        if (source.HasMistakes())
        {
            return source.Check();
        }
        forest->CalculateBounds();
        forest->RecreatePolys();
    }

    // Scatter on the terrain of this scene, then let each slope group list the forests near its segment.
    {
        GroundRayWorld ground(scene);
        manager->ReprojectAll(FOREST_SEED);
    }
    // Trees nearest the line the cameras mostly follow come first in their lists: drawn first, they hide the ones
    // behind them before those are shaded.
    std::vector<Vector2> viewLine;
    for (const json& p : forests.value("viewLine", json::array()))
    {
        if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
            viewLine.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    if (!viewLine.empty())
    {
        for (TreePolyArea* forest : manager->GetTreeAreas())
        {
            auto sortPart = [&viewLine](TreePolyArea::PolySegment& part)
            {
                std::stable_sort(part.TreeInstances.begin(), part.TreeInstances.end(),
                                 [&viewLine](const auto& a, const auto& b)
                                 {
                                     return DistanceToLine({a.Position.x, a.Position.z}, viewLine) <
                                            DistanceToLine({b.Position.x, b.Position.z}, viewLine);
                                 });
            };
            sortPart(forest->CenterSegment);
            for (auto& strip : forest->PolySegments)
                sortPart(strip);
        }
    }
    auto* segments = scene.FindFirst<SegmentManager>(true);
    std::vector<SegmentObjectGroup*> groups;
    scene.FindAll(groups, true);
    for (SegmentObjectGroup* group : groups)
    {
        if (segments != nullptr)
        {
            segments->RecreateLookup();
            group->RefreshNearbyTreeAreas(segments, manager);
        }
    }
    return Result<void>::Ok();
}

} // namespace korveld::content
