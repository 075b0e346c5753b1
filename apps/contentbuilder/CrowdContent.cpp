/*
 * Builds the scene's spectators in code: each outfit becomes a template object with four pose
 * meshes, and its standing pose is also painted into a tile of a billboard atlas. Spectator()
 * stacks a figure from simple shapes and calls Arm() for the arms, the one part that differs
 * between poses. AddCrowdRepo() loops over the outfits, and the loop index ties together the
 * template's name, its place in the prefab list and its atlas tile. The repo it returns is what
 * AddCrowdArea() needs to set up a polygon of crowd and place its spectators.
 */
#include "apps/contentbuilder/CrowdContent.h"

#include "apps/contentbuilder/BillboardAtlas.h"
#include "apps/contentbuilder/ProceduralMesh.h"
#include "engine/anim/Animation.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/world/CrowdArea.h"
#include "game/world/CrowdAreaRenderer.h"
#include "game/world/CrowdRepo.h"
#include "game/world/SpectatorPose.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace
{

/// Atlas layout of the far spectators: one tile per template.
constexpr int ATLAS_COLUMNS = 4;
constexpr int ATLAS_ROWS = 2;
constexpr int VIEW_WIDTH = 64;
constexpr int VIEW_HEIGHT = 128;
/// The billboard of one spectator, metres.
const Vector2 BILLBOARD_SIZE(0.8f, 1.85f);

// The number of a value goes into the mesh name: "spectator 0 pose 0" is the first outfit with its
// arms down.
enum class EArms
{
    Down,
    Up,
    Clap,
    Wave,
};

// The field order is the order of the values in each OUTFITS row, so swapping two fields recolours
// the figures without a compile error.
struct Outfit
{
    Color jacket;
    Color trousers;
    Color hat;
    Color skin;
};

const Color SKIN_LIGHT(0.93f, 0.76f, 0.64f, 1.0f);
const Color SKIN_MEDIUM(0.78f, 0.58f, 0.42f, 1.0f);
const Color SKIN_DARK(0.45f, 0.31f, 0.22f, 1.0f);
const Color NAVY(0.12f, 0.14f, 0.24f, 1.0f);
const Color BLACK(0.09f, 0.09f, 0.10f, 1.0f);
const Color GREY(0.35f, 0.36f, 0.40f, 1.0f);
const Color BOOTS(0.16f, 0.12f, 0.10f, 1.0f);

// The length is 4 * 2 = 8, one entry per atlas tile, so a further outfit needs a larger grid too.
const std::array<Outfit, ATLAS_COLUMNS* ATLAS_ROWS> OUTFITS = {{
    {Color(0.85f, 0.12f, 0.10f, 1.0f), NAVY, Color(0.95f, 0.95f, 0.95f, 1.0f), SKIN_LIGHT},
    {Color(0.10f, 0.32f, 0.80f, 1.0f), BLACK, Color(0.95f, 0.78f, 0.10f, 1.0f), SKIN_MEDIUM},
    {Color(0.98f, 0.80f, 0.12f, 1.0f), GREY, Color(0.10f, 0.30f, 0.75f, 1.0f), SKIN_LIGHT},
    {Color(0.12f, 0.55f, 0.25f, 1.0f), NAVY, Color(0.85f, 0.15f, 0.12f, 1.0f), SKIN_DARK},
    {Color(0.95f, 0.45f, 0.08f, 1.0f), BLACK, Color(0.15f, 0.15f, 0.18f, 1.0f), SKIN_MEDIUM},
    {Color(0.50f, 0.18f, 0.60f, 1.0f), GREY, Color(0.95f, 0.95f, 0.95f, 1.0f), SKIN_LIGHT},
    {Color(0.92f, 0.93f, 0.95f, 1.0f), NAVY, Color(0.85f, 0.12f, 0.10f, 1.0f), SKIN_DARK},
    {Color(0.14f, 0.15f, 0.18f, 1.0f), GREY, Color(0.10f, 0.65f, 0.70f, 1.0f), SKIN_MEDIUM},
}};

/// One arm from the shoulder, hanging (0°) or lifted forward or sideways by `degrees` about the axis given.
void Arm(ProceduralMesh& mesh, const Vector3& shoulder, const engine::Quaternion& turn)
{
    // The arm as a box hanging from the shoulder: 0.6 m long.
    const Vector3 half(0.06f, 0.3f, 0.065f);
    // The centre lies half an arm's length from the shoulder along the turned arm, which makes the
    // shoulder the pivot. For the right arm at 160° about z it moves from (0.28, 1.42) by 0.3 *
    // (0.34, 0.94) to about (0.38, 1.70).
    const Vector3 centre = shoulder + turn * Vector3(0.0f, -half.y, 0.0f);
    // Box() only yaws; build the tilted box by hand from its corners.
    const Vector3 ax = turn * Vector3(half.x, 0.0f, 0.0f);
    const Vector3 ay = turn * Vector3(0.0f, half.y, 0.0f);
    const Vector3 az = turn * Vector3(0.0f, 0.0f, half.z);
    // Maps a corner given as signs to its place on the turned box: c(-1, 1, -1) is the left,
    // upper, back corner before the turn.
    auto c = [&](float x, float y, float z) { return centre + ax * x + ay * y + az * z; };
    // The faces follow as -z, +z, -x, +x, +y, -y. In each, the cross product of the first two
    // edges points out of the box; reordering the corners of one face could turn it inside out.
    mesh.Quad(0, c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1), c(1, -1, -1));
    mesh.Quad(0, c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1), c(-1, -1, 1));
    mesh.Quad(0, c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1), c(-1, -1, -1));
    mesh.Quad(0, c(1, -1, -1), c(1, 1, -1), c(1, 1, 1), c(1, -1, 1));
    mesh.Quad(0, c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1));
    mesh.Quad(0, c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1), c(-1, -1, 1));
}

/// A spectator facing +z, feet at the origin, in one pose: a single mesh with vertex colours.
ProceduralMesh Spectator(const Outfit& outfit, EArms arms)
{
    // One part for the whole figure: all shapes go into part 0, so a single material can draw it
    // and the colours come from the vertices.
    ProceduralMesh mesh(1);
    mesh.SetColor(BOOTS);
    mesh.Box(0, Vector3(-0.1f, 0.06f, 0.03f), Vector3(0.08f, 0.06f, 0.13f));
    mesh.Box(0, Vector3(0.1f, 0.06f, 0.03f), Vector3(0.08f, 0.06f, 0.13f));
    mesh.SetColor(outfit.trousers);
    // Centre and half size: the legs span 0.11 to 0.89 m, overlapping the boots (up to 0.12) and
    // the jacket (from 0.86), so no gap shows between them.
    mesh.Box(0, Vector3(-0.1f, 0.5f, 0.0f), Vector3(0.085f, 0.39f, 0.1f));
    mesh.Box(0, Vector3(0.1f, 0.5f, 0.0f), Vector3(0.085f, 0.39f, 0.1f));
    mesh.SetColor(outfit.jacket);
    mesh.Box(0, Vector3(0.0f, 1.16f, 0.0f), Vector3(0.22f, 0.3f, 0.14f));
    mesh.SetColor(outfit.skin);
    mesh.Ellipsoid(0, Vector3(0.0f, 1.6f, 0.0f), Vector3(0.11f, 0.13f, 0.12f), 4, 6);
    mesh.SetColor(outfit.hat);
    mesh.Frustum(0, Vector3(0.0f, 1.64f, 0.0f), 6, 0.0f, 0.125f, 0.15f, 0.05f, true);
    // The colour applies to the shapes added after it, so the jacket colour has to be set again
    // after the skin and the hat.
    mesh.SetColor(outfit.jacket);
    const Vector3 left(-0.28f, 1.42f, 0.0f);
    const Vector3 right(0.28f, 1.42f, 0.0f);
    using engine::Quaternion;
    // About z, a negative angle swings an arm towards -x and a positive one towards +x, so
    // mirrored signs move both arms away from the body.
    switch (arms)
    {
    case EArms::Down:
        Arm(mesh, left, Quaternion::Euler(0.0f, 0.0f, -6.0f));
        Arm(mesh, right, Quaternion::Euler(0.0f, 0.0f, 6.0f));
        break;
    case EArms::Up:
        Arm(mesh, left, Quaternion::Euler(0.0f, 0.0f, -160.0f));
        Arm(mesh, right, Quaternion::Euler(0.0f, 0.0f, 160.0f));
        break;
    case EArms::Clap:
        // Both arms share the pitch that lifts them, while the yaw is mirrored between left and
        // right.
        Arm(mesh, left, Quaternion::Euler(-75.0f, 28.0f, 0.0f));
        Arm(mesh, right, Quaternion::Euler(-75.0f, -28.0f, 0.0f));
        break;
    case EArms::Wave:
        Arm(mesh, left, Quaternion::Euler(0.0f, 0.0f, -6.0f));
        Arm(mesh, right, Quaternion::Euler(0.0f, 0.0f, 145.0f));
        break;
    }
    return mesh;
}

/// The same mesh turned half round (the atlas painter looks at the figure's back side otherwise).
std::shared_ptr<engine::Mesh> TurnedAround(const engine::Mesh& mesh)
{
    // Works on a copy, because the mesh passed in is also the one shown by the template's standing
    // pose.
    auto turned = std::make_shared<engine::Mesh>(mesh);
    std::vector<Vector3> vertices = mesh.GetVertices();
    for (Vector3& v : vertices)
    {
        // Negating both x and z is a half turn about the vertical axis, not a mirroring, so the
        // triangles keep their winding.
        v = Vector3(-v.x, v.y, -v.z);
    }
    turned->SetVertices(std::move(vertices));
    return turned;
}

// Adds a clip that has only a name, a length in seconds and a play-once mode; no curves are put
// into it.
void AddClip(engine::Animation& animation, const char* name, float length)
{
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->wrapMode = engine::WrapMode::Once;
    animation.AddClip(clip);
}

} // namespace

CrowdRepo* AddCrowdRepo(engine::Scene& scene)
{
    GameObject* root = scene.CreateGameObject("Crowds");
    auto* repo = root->AddComponent<CrowdRepo>();
    GameObject* templates = root->CreateChild("SpectatorTemplates");
    // Switched off before the spectators are created below it, so the templates themselves stay
    // out of the visible scene.
    templates->SetActive(false);
    // One material serves all 8 * 4 pose renderers, since the outfits differ only in their vertex
    // colours.
    auto material = std::make_shared<engine::Material>("Vertex Lit");
    material->SetName("spectators");
    BillboardAtlas atlas(ATLAS_COLUMNS, ATLAS_ROWS, VIEW_WIDTH, VIEW_HEIGHT);
    for (std::size_t i = 0; i < OUTFITS.size(); ++i)
    {
        const std::string name = "spectator " + std::to_string(i);
        GameObject* spectator = templates->CreateChild(name);
        GameObject* body = spectator->CreateChild("Body");
        auto* pose = spectator->AddComponent<SpectatorPose>();
        pose->Figure = body->GetTransform();
        std::shared_ptr<engine::Mesh> standing;
        // Pairs each pose with the address of the SpectatorPose field that receives its object, so
        // the loop can fill all four fields alike.
        const std::pair<EArms, GameObject**> poses[] = {{EArms::Down, &pose->ArmsDown},
                                                        {EArms::Up, &pose->ArmsUp},
                                                        {EArms::Clap, &pose->Clapping},
                                                        {EArms::Wave, &pose->Waving}};
        for (const auto& [arms, slot] : poses)
        {
            auto mesh = Spectator(OUTFITS[i], arms).Build(name + " pose " + std::to_string(static_cast<int>(arms)));
            GameObject* poseObject = body->CreateChild(mesh->GetName());
            poseObject->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
            auto* renderer = poseObject->AddComponent<engine::MeshRenderer>();
            renderer->SetSharedMaterial(material);
            renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
            poseObject->SetActive(arms == EArms::Down);
            *slot = poseObject;
            // The table holds Down exactly once, so `standing` is set by the time the atlas tile
            // is painted from it.
            if (arms == EArms::Down)
            {
                standing = mesh;
            }
        }
        auto* animation = spectator->AddComponent<engine::Animation>();
        animation->SetPlayAutomatically(false);
        AddClip(*animation, "Idle", 3.0f);
        AddClip(*animation, "Clap", 2.4f);
        AddClip(*animation, "Cheer", 2.0f);
        AddClip(*animation, "Wave", 2.6f);
        // Row r of the atlas is read from the band at 1 - r / rows (see CrowdAreaRenderer).
        const int column = static_cast<int>(i) % ATLAS_COLUMNS;
        const int row = static_cast<int>(i) / ATLAS_COLUMNS;
        // The modulo wraps row 0 from band ATLAS_ROWS back to 0. With two rows the band equals the
        // row, so outfit 5 (column 1, row 1) goes to tile 1 * 4 + 1 = 5; with four rows, row 1
        // would go to band 3.
        const int band = (ATLAS_ROWS - row) % ATLAS_ROWS;
        atlas.PaintTile(band * ATLAS_COLUMNS + column, *TurnedAround(*standing),
                        Vector3(BILLBOARD_SIZE.x, BILLBOARD_SIZE.y, BILLBOARD_SIZE.x));
        // Appended in outfit order, so a prefab's index also gives its column and row in the
        // atlas.
        repo->CrowdPrefabs.push_back(spectator);
    }
    auto billboards = std::make_shared<engine::Material>("Cutout");
    billboards->SetName("spectator billboards");
    // Finished only after the loop has painted all the tiles.
    billboards->SetMainTexture(atlas.Finish("spectator billboards"));
    billboards->SetFloat("_Cutoff", 0.5f);
    repo->BillboardMaterial = billboards;
    // Has to match the grid the atlas was painted with, hence the same constants.
    repo->Tiling = Vector2(ATLAS_COLUMNS, ATLAS_ROWS);
    repo->BillboardSize = BILLBOARD_SIZE;
    repo->BillboardYOffset = 0.0f;
    return repo;
}

CrowdArea* AddCrowdArea(GameObject& object, CrowdRepo& repo, std::vector<Vector2> outline, float density,
                        float viewDirection)
{
    auto* area = object.AddComponent<CrowdArea>();
    area->Points = std::move(outline);
    area->Density = density;
    area->ViewDirectionAngle = viewDirection;
    // The area refers to the repo without owning it, so the repo has to outlive the area.
    area->CrowdRepo = &repo;
    auto* renderer = object.AddComponent<CrowdAreaRenderer>();
    renderer->Root3d = object.CreateChild("Figures");
    renderer->RootBillboards = object.CreateChild("Billboards");
    // Comes last, once the outline, density, direction, repo and both renderer roots are set.
    area->PlaceInstances();
    return area;
}

} // namespace korveld::content
