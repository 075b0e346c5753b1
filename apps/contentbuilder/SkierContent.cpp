/*
 * Builds the skier from code: bones, meshes, materials, animator, sounds, snow and ski tracks.
 * AddSkierPresentation puts the whole on a skier object and calls AddSkierModels for the two
 * bodies, which can also be used alone. A model starts from a table of bone offsets; the suit is
 * one skinned mesh over those bones, and the equipment is rigid meshes hung under head, hands and
 * feet. The part materials, the animator controller, the snow and track materials and the flag
 * list are made on first use and shared by later skiers, so a change to one of them shows on
 * whatever uses it.
 */
#include "apps/contentbuilder/SkierContent.h"

#include "apps/contentbuilder/DressLogoContent.h"
#include "apps/contentbuilder/ProceduralMesh.h"
#include "apps/contentbuilder/SoundContent.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Theme.h"
#include "game/menu/courses/AreaElement.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierRig.h"
#include "game/race/visuals/SkierParticles.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierSounds.h"
#include "game/race/visuals/TrackMarks.h"
#include "game/race/visuals/SkierVisuals.h"
#include "game/race/visuals/ThrownPart.h"

#include <array>
#include <map>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using Bone = SkierRig::Bone;

namespace
{

/// Vertex colours: alpha 0.5 takes the item's own colour, alpha 1 the outfit's colour (the accents), alpha 0 keeps
/// the vertex colour.
const Color OWN(1.0f, 1.0f, 1.0f, 0.5f);
const Color ACCENT(1.0f, 1.0f, 1.0f, 1.0f);
const Color SKIN(0.86f, 0.66f, 0.52f, 0.0f);
const Color BIB(0.96f, 0.96f, 0.94f, 0.0f);
const Color LENS(0.95f, 0.55f, 0.12f, 0.0f);
const Color METAL(0.75f, 0.76f, 0.8f, 0.0f);
const Color BLACK(0.08f, 0.08f, 0.09f, 0.0f);
/// Texture coordinate of everything but the bib: a corner of the overlay that the logo leaves clear.
const Vector2 CLEAR_UV(0.004f, 0.004f);

/// Body measures of one model, metres.
struct Build
{
    // Factor on heights and on most part sizes; 1 gives hips to feet of 0.92 m. Skis ignore it, so
    // both models ride the same length.
    float scale = 1.0f;
    // Factor on the width of the chest and on the sideways offsets of shoulders and upper arms,
    // separate from `scale`.
    float shoulders = 1.0f;
    // Factor on the pelvis width, the sideways offset of the legs and the upper radius of the
    // thighs.
    float hips = 1.0f;
    bool ponytail = false;
};

/// Bone placement in the model (relative to the character root) in the modelled pose; all rotations identity.
struct BoneDef
{
    Bone bone;
    Bone parent; // BoneCount: the character root
    // Offset from the parent bone: BuildModel sets it as the local position and adds it up along
    // the chain to get the place relative to the character root.
    Vector3 position;
};

// A parent must stand before its children, because BuildModel looks the parent up among the bones
// already made. With all factors 1 the head ends up at 0.12 + 0.22 + 0.22 + 0.08 = 0.64 above the
// hips, the left hand at x -0.08 - 0.12 = -0.2 and y 0.52 - 0.54 = -0.02, and the feet at -0.92.
std::array<BoneDef, SkierRig::BoneCount> Skeleton(const Build& b)
{
    const float s = b.scale;
    const float sx = b.shoulders;
    const float hx = b.hips;
    return {{
        {SkierRig::Hips, SkierRig::BoneCount, {0.0f, 0.0f, 0.0f}},
        {SkierRig::Spine, SkierRig::Hips, {0.0f, 0.12f * s, 0.0f}},
        {SkierRig::Chest, SkierRig::Spine, {0.0f, 0.22f * s, 0.0f}},
        {SkierRig::Neck, SkierRig::Chest, {0.0f, 0.22f * s, 0.0f}},
        {SkierRig::Head, SkierRig::Neck, {0.0f, 0.08f * s, 0.0f}},
        {SkierRig::LeftShoulder, SkierRig::Chest, {-0.08f * sx, 0.18f * s, 0.0f}},
        {SkierRig::LeftUpperArm, SkierRig::LeftShoulder, {-0.12f * sx, 0.0f, 0.0f}},
        {SkierRig::LeftLowerArm, SkierRig::LeftUpperArm, {0.0f, -0.28f * s, 0.0f}},
        {SkierRig::LeftHand, SkierRig::LeftLowerArm, {0.0f, -0.26f * s, 0.0f}},
        {SkierRig::RightShoulder, SkierRig::Chest, {0.08f * sx, 0.18f * s, 0.0f}},
        {SkierRig::RightUpperArm, SkierRig::RightShoulder, {0.12f * sx, 0.0f, 0.0f}},
        {SkierRig::RightLowerArm, SkierRig::RightUpperArm, {0.0f, -0.28f * s, 0.0f}},
        {SkierRig::RightHand, SkierRig::RightLowerArm, {0.0f, -0.26f * s, 0.0f}},
        {SkierRig::LeftUpperLeg, SkierRig::Hips, {-0.1f * hx, -0.04f * s, 0.0f}},
        {SkierRig::LeftLowerLeg, SkierRig::LeftUpperLeg, {0.0f, -0.44f * s, 0.0f}},
        {SkierRig::LeftFoot, SkierRig::LeftLowerLeg, {0.0f, -0.44f * s, 0.0f}},
        {SkierRig::RightUpperLeg, SkierRig::Hips, {0.1f * hx, -0.04f * s, 0.0f}},
        {SkierRig::RightLowerLeg, SkierRig::RightUpperLeg, {0.0f, -0.44f * s, 0.0f}},
        {SkierRig::RightFoot, SkierRig::RightLowerLeg, {0.0f, -0.44f * s, 0.0f}},
    }};
}

/// A part material of the skier shader: `own` is the part's own colour, `secondary` the colour of its accents (an
/// outfit replaces it with its own). A dress carries the slot of the start-number overlay.
std::shared_ptr<engine::Material> MakePartMaterial(EPlayerItemType part, const std::string& name, const Color& own,
                                                   const Color& secondary)
{
    // A new material is made on each call, so callers that want to share one have to keep it, as
    // PartMaterials does.
    auto material = std::make_shared<engine::Material>("Korveld/Skier");
    material->SetName(name);
    material->SetColor("_Color", own);
    material->SetColor("_SecondaryColor", secondary);
    material->SetFloat("_Alpha", 1.0f);
    if (part == EPlayerItemType::Dress)
    {
        material->SetTexture("_Overlay", nullptr);
    }
    return material;
}

// The map is filled on the first call and lives until the program ends. Both models and the thrown
// templates draw with these same objects, so recolouring one in place recolours that part on all
// of them.
const std::map<EPlayerItemType, std::shared_ptr<engine::Material>>& PartMaterials()
{
    static const auto materials = []
    {
        // Each part in one colour until an outfit colours its accents.
        const std::pair<EPlayerItemType, std::pair<const char*, Color>> looks[] = {
            {EPlayerItemType::Dress, {"Skier dress", Color(0.8f, 0.1f, 0.1f, 1.0f)}},
            {EPlayerItemType::Helmet, {"Skier helmet", Color(0.9f, 0.9f, 0.9f, 1.0f)}},
            {EPlayerItemType::Goggles, {"Skier goggles", Color(0.1f, 0.1f, 0.1f, 1.0f)}},
            {EPlayerItemType::Gloves, {"Skier gloves", Color(0.15f, 0.15f, 0.15f, 1.0f)}},
            {EPlayerItemType::Boots, {"Skier boots", Color(0.2f, 0.2f, 0.25f, 1.0f)}},
            {EPlayerItemType::Ski, {"Skier skis", Color(0.9f, 0.75f, 0.1f, 1.0f)}},
            {EPlayerItemType::Sticks, {"Skier poles", Color(0.2f, 0.2f, 0.2f, 1.0f)}},
        };
        std::map<EPlayerItemType, std::shared_ptr<engine::Material>> out;
        for (const auto& [part, look] : looks)
        {
            out[part] = MakePartMaterial(part, look.first, look.second, look.second);
        }
        return out;
    }();
    return materials;
}

/// The suit with face, neck and bib in the modelled pose, each piece moved by its bone.
std::shared_ptr<engine::Mesh> BodyMesh(const Build& b, const std::array<Vector3, SkierRig::BoneCount>& at)
{
    // `at` holds bone places relative to the character root, so the suit is modelled in one space
    // for all bones; the bind poses set in BuildModel later take it back to each bone.
    const float s = b.scale;
    ProceduralMesh mesh(1);
    mesh.SetFixedUv(CLEAR_UV);
    mesh.SetColor(OWN);
    // Bone, colour and fixed texture coordinate stay in force until they are set again, so they
    // have to be set before the shape they are meant for. The bib relies on this: it names no bone
    // and moves with the chest set just above it.
    auto piece = [&](Bone bone) { mesh.SetBone(bone); };
    piece(SkierRig::Hips);
    // Box takes a centre and half sizes, so the pelvis is 0.3 m wide at factor 1.
    mesh.Box(0, at[SkierRig::Hips] + Vector3(0.0f, 0.0f, 0.0f), Vector3(0.15f * b.hips, 0.09f * s, 0.1f * s));
    piece(SkierRig::Spine);
    mesh.Box(0, at[SkierRig::Spine] + Vector3(0.0f, 0.1f * s, 0.0f), Vector3(0.135f, 0.11f * s, 0.09f * s));
    piece(SkierRig::Chest);
    mesh.Box(0, at[SkierRig::Chest] + Vector3(0.0f, 0.1f * s, 0.0f),
             Vector3(0.17f * b.shoulders, 0.12f * s, 0.105f * s));
    // The bib, front and back, showing the overlay. The logo lies upside down in it, so each quad starts at its top
    // right corner as seen from outside: the texture's origin there turns the logo upright.
    mesh.SetColor(BIB);
    // With the fixed coordinate lifted the quads use their own texture coordinates and so show the
    // overlay.
    mesh.SetFixedUv(std::nullopt);
    const Vector3 chest = at[SkierRig::Chest] + Vector3(0.0f, 0.1f * s, 0.0f);
    const float bx = 0.11f;
    const float by = 0.09f * s;
    // The chest box reaches 0.105 * s to the front and back. The bib lies 0.001 * s outside it,
    // since two faces in one plane would flicker against each other.
    const float fz = 0.106f * s;
    mesh.TexturedQuad(0, chest + Vector3(-bx, by, fz), chest + Vector3(-bx, -by, fz), chest + Vector3(bx, -by, fz),
                      chest + Vector3(bx, by, fz));
    // This is the front quad turned half round the vertical axis: x and z both change sign, so it
    // still faces outwards and the logo is not mirrored.
    mesh.TexturedQuad(0, chest + Vector3(bx, by, -fz), chest + Vector3(bx, -by, -fz), chest + Vector3(-bx, -by, -fz),
                      chest + Vector3(-bx, by, -fz));
    // Back to the clear corner, or the pieces that follow could pick up parts of the logo.
    mesh.SetFixedUv(CLEAR_UV);
    // Neck and face (the helmet covers the rest of the head).
    mesh.SetColor(SKIN);
    piece(SkierRig::Neck);
    // After the number of sides come the lower height and radius, then the upper height and
    // radius, measured from the given point. The lower end dips 0.02 below the neck bone into the
    // chest, so no gap opens when the neck bends.
    mesh.Frustum(0, at[SkierRig::Neck], 8, -0.02f, 0.05f, 0.1f * s, 0.048f, false);
    piece(SkierRig::Head);
    mesh.Ellipsoid(0, at[SkierRig::Head] + Vector3(0.0f, 0.1f * s, 0.005f), Vector3(0.09f, 0.115f, 0.1f) * s, 6, 10);
    if (b.ponytail)
    {
        mesh.SetColor(Color(0.45f, 0.28f, 0.12f, 0.0f));
        // The ponytail hangs behind the head and belongs to the head bone set above. Its colour
        // has alpha 0, so no outfit changes it.
        mesh.Box(0, at[SkierRig::Head] + Vector3(0.0f, 0.02f * s, -0.11f * s), Vector3(0.03f, 0.09f, 0.03f) * s);
    }
    // Both sides use the same measures; left and right differ just in the bones, whose places
    // already carry the sign of x.
    for (int side = 0; side < 2; ++side)
    {
        const Bone shoulder = side == 0 ? SkierRig::LeftShoulder : SkierRig::RightShoulder;
        const Bone upper = side == 0 ? SkierRig::LeftUpperArm : SkierRig::RightUpperArm;
        const Bone lower = side == 0 ? SkierRig::LeftLowerArm : SkierRig::RightLowerArm;
        const Bone thigh = side == 0 ? SkierRig::LeftUpperLeg : SkierRig::RightUpperLeg;
        const Bone shin = side == 0 ? SkierRig::LeftLowerLeg : SkierRig::RightLowerLeg;
        // The suit in the item's colour with shoulders, forearms and shins in the outfit's.
        piece(shoulder);
        mesh.SetColor(ACCENT);
        // The pad is centred between shoulder and upper arm, at x -0.14 for bones at -0.08 and
        // -0.2. It follows the shoulder bone and not the arm, so it stays over the joint while the
        // arm swings.
        mesh.Ellipsoid(0, (at[shoulder] + at[upper]) * 0.5f + Vector3(0.0f, -0.01f, 0.0f),
                       Vector3(0.085f, 0.065f, 0.075f) * s, 4, 8);
        piece(upper);
        mesh.SetColor(OWN);
        // The arm starts 0.02 above its joint and ends at the elbow, 0.28 * s down. Limb pieces
        // overlap at the joints like this because each follows a single bone and would otherwise
        // show a gap when bent.
        mesh.Frustum(0, at[upper], 8, -0.28f * s, 0.045f, 0.02f, 0.055f, true);
        piece(lower);
        mesh.SetColor(ACCENT);
        // The forearm stops at 0.24 * s, short of the hand at 0.26 * s. The glove's cuff reaches
        // 0.06 * s up from the hand, to 0.2 * s, and covers the end.
        mesh.Frustum(0, at[lower], 8, -0.24f * s, 0.038f, 0.02f, 0.046f, true);
        piece(thigh);
        mesh.SetColor(OWN);
        mesh.Frustum(0, at[thigh], 8, -0.45f * s, 0.062f, 0.03f, 0.088f * b.hips, true);
        piece(shin);
        mesh.SetColor(ACCENT);
        // The shin ends at 0.3 * s although the foot is at 0.44 * s: the boot's shaft rises 0.2 *
        // s from the foot, to 0.24 * s, so the two overlap by 0.06 * s. Shortening the boot would
        // bare the gap.
        mesh.Frustum(0, at[shin], 8, -0.3f * s, 0.05f, 0.02f, 0.064f, true);
    }
    auto built = mesh.Build("skier body");
    // The pose bends the suit within about a metre of where it was modelled.
    engine::Bounds bounds = built->GetBounds();
    bounds.Expand(1.0f);
    built->SetBounds(bounds);
    return built;
}

// Modelled around the head bone as origin, since it hangs rigidly under that bone; the mesh needs
// no bone set. Its radii are larger than those of the face in BodyMesh and have to stay so, or the
// skin would come through.
std::shared_ptr<engine::Mesh> HelmetMesh(float s)
{
    ProceduralMesh mesh(1);
    mesh.SetColor(OWN);
    mesh.Ellipsoid(0, Vector3(0.0f, 0.115f * s, -0.005f), Vector3(0.112f, 0.125f, 0.122f) * s, 6, 12, -0.05f);
    mesh.SetColor(ACCENT);
    mesh.Box(0, Vector3(0.0f, 0.12f * s, -0.12f * s), Vector3(0.06f, 0.04f, 0.01f) * s);
    return mesh.Build("skier helmet");
}

// Shares the helmet's origin at the head bone, and its depths are set against each other. The
// frame ends at 0.098 + 0.018 = 0.116 and the lens, centred there, stands out by 0.004. The
// strap's half width of 0.114 is just more than the helmet's 0.112, so it shows at the sides.
std::shared_ptr<engine::Mesh> GogglesMesh(float s)
{
    ProceduralMesh mesh(1);
    mesh.SetColor(OWN);
    mesh.Box(0, Vector3(0.0f, 0.12f * s, 0.098f * s), Vector3(0.088f, 0.032f, 0.018f) * s);
    mesh.SetColor(LENS);
    mesh.Box(0, Vector3(0.0f, 0.12f * s, 0.116f * s), Vector3(0.078f, 0.024f, 0.004f) * s);
    mesh.SetColor(BLACK);
    mesh.Box(0, Vector3(0.0f, 0.12f * s, 0.0f), Vector3(0.114f, 0.012f, 0.09f) * s);
    return mesh.Build("skier goggles");
}

// Centred on x = 0, so one mesh serves both hands. The same holds for boot, ski and pole, which
// BuildModel also builds once and uses twice.
std::shared_ptr<engine::Mesh> GloveMesh(float s)
{
    ProceduralMesh mesh(1);
    mesh.SetColor(OWN);
    mesh.Box(0, Vector3(0.0f, -0.055f * s, 0.0f), Vector3(0.038f, 0.06f, 0.045f) * s);
    mesh.SetColor(ACCENT);
    mesh.Frustum(0, Vector3(0.0f, 0.0f, 0.0f), 8, -0.01f, 0.046f, 0.06f * s, 0.05f, false);
    return mesh.Build("skier glove");
}

// The sizes follow `s` but the offsets below the ankle do not, because the ski hangs at a fixed
// depth under the foot on both models. At scale 1 the sole's underside is at -0.09, just below the
// ski's upper face at -0.095 + 0.008 = -0.087, so the boot stands on the ski without a gap.
std::shared_ptr<engine::Mesh> BootMesh(float s)
{
    ProceduralMesh mesh(1);
    mesh.SetColor(ACCENT);
    mesh.Box(0, Vector3(0.0f, -0.035f, 0.035f), Vector3(0.055f, 0.05f, 0.15f) * s);
    mesh.SetColor(OWN);
    mesh.Frustum(0, Vector3(0.0f, 0.0f, 0.0f), 8, -0.02f, 0.062f, 0.2f * s, 0.066f, false);
    mesh.SetColor(BLACK);
    mesh.Box(0, Vector3(0.0f, -0.08f, 0.035f), Vector3(0.058f, 0.01f, 0.16f) * s);
    return mesh.Build("skier boot");
}

/// A ski lying along +z below the boot sole, with its tip bent up.
std::shared_ptr<engine::Mesh> SkiMesh()
{
    ProceduralMesh mesh(1);
    mesh.SetColor(OWN);
    mesh.Box(0, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.036f, 0.008f, 0.85f));
    // The front end of the box above, whose half length is 0.85. The tip starts there on the upper
    // face and climbs from 0.008 to 0.06 over 0.14, narrowing a little; a change of the ski's
    // length has to be made in both places.
    const float z = 0.85f;
    mesh.SetColor(ACCENT);
    mesh.Quad(0, Vector3(-0.036f, 0.008f, z), Vector3(-0.03f, 0.06f, z + 0.14f), Vector3(0.03f, 0.06f, z + 0.14f),
              Vector3(0.036f, 0.008f, z));
    mesh.SetColor(BLACK);
    mesh.Box(0, Vector3(0.0f, 0.012f, -0.05f), Vector3(0.03f, 0.006f, 0.18f));
    return mesh.Build("skier ski");
}

/// A pole hanging down from the grip in the hand.
std::shared_ptr<engine::Mesh> PoleMesh(float s)
{
    ProceduralMesh mesh(1);
    mesh.SetColor(OWN);
    // The grip has a fixed size, as has the hand's offset to it; only the shaft below it and the
    // height of the basket follow the model's scale.
    mesh.Frustum(0, Vector3(0.0f, 0.0f, 0.0f), 6, -0.02f, 0.02f, 0.1f, 0.022f, true);
    mesh.SetColor(METAL);
    mesh.Frustum(0, Vector3(0.0f, 0.0f, 0.0f), 5, -1.15f * s, 0.006f, -0.02f, 0.011f, false);
    mesh.SetColor(BLACK);
    // The basket sits 0.1 * s above the shaft's lower end: at scale 0.95 the shaft ends at -1.0925
    // and the basket is centred at -0.9975.
    mesh.Frustum(0, Vector3(0.0f, -1.05f * s, 0.0f), 8, -0.01f, 0.05f, 0.01f, 0.05f, true);
    return mesh.Build("skier pole");
}

// A skinned renderer holds its mesh itself, while a plain one draws the mesh of a filter on the
// same object, so the filter is added with it. The material comes from the shared set, and a type
// without an entry there gives a null material.
template <class R> R* AddPart(GameObject& object, const std::shared_ptr<engine::Mesh>& mesh, EPlayerItemType type)
{
    if constexpr (std::is_same_v<R, engine::SkinnedMeshRenderer>)
    {
        auto* renderer = object.AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh);
        renderer->SetSharedMaterial(SkierPartMaterial(type));
        return renderer;
    }
    else
    {
        object.AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto* renderer = object.AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(SkierPartMaterial(type));
        return renderer;
    }
}

// Made once and handed out as const, because the animators of both models and of later skiers
// share it. State of a single skier belongs in its animator and not here.
std::shared_ptr<const engine::AnimatorController> SkierController()
{
    static const auto controller = []
    {
        using Type = engine::AnimatorControllerParameterType;
        auto out = std::make_shared<engine::AnimatorController>();
        out->name = "Skier";
        // The transitions below test just the three triggers. The other parameters change no state
        // by themselves and are there to be set and read by name, so renaming one means renaming
        // it at its users as well.
        out->parameters = {{"forward", Type::Float}, {"direction", Type::Float}, {"push", Type::Bool},
                           {"start", Type::Trigger},  {"win", Type::Trigger},       {"loose", Type::Trigger}};
        engine::AnimatorLayer layer;
        layer.ikPass = true;
        layer.states = {{"Prepare", 2.0f, true, 1.0f}, {"Ride", 1.0f, true, 1.0f}, {"Win", 1.5f, true, 1.0f},
                        {"Loose", 1.5f, false, 1.0f}};
        using Mode = engine::AnimatorConditionMode;
        layer.transitions = {{"Prepare", "Ride", {{"start", Mode::If, 0.0f}}, false, 1.0f},
                             {"", "Win", {{"win", Mode::If, 0.0f}}, false, 1.0f},
                             {"", "Loose", {{"loose", Mode::If, 0.0f}}, false, 1.0f}};
        out->layers.push_back(std::move(layer));
        return out;
    }();
    return controller;
}

// Makes the bones first, then the suit, then the rigid parts, since both need finished bones, and
// finally the animator and the rig that refers to it. The returned set-up carries the references
// to the parts that outfits and visuals work with.
SkierSetup* BuildModel(GameObject& parent, const char* name, const Build& b)
{
    GameObject* root = parent.CreateChild(name);
    GameObject* character = root->CreateChild("CharacterRoot");
    const auto skeleton = Skeleton(b);
    std::array<Transform*, SkierRig::BoneCount> bones{};
    std::array<Vector3, SkierRig::BoneCount> at{};
    for (const BoneDef& def : skeleton)
    {
        // BoneCount as parent means the character root. For other bones the entry must already be
        // filled, which the order of the table in Skeleton ensures; a child listed too early would
        // find a null pointer here.
        Transform* parentBone = def.parent == SkierRig::BoneCount ? character->GetTransform() : bones[def.parent];
        GameObject* boneObject = parentBone->GetGameObject()->CreateChild(SkierRig::BoneName(def.bone));
        boneObject->GetTransform()->SetLocalPosition(def.position);
        bones[def.bone] = boneObject->GetTransform();
        // Plain addition is enough because no bone in the modelled pose is rotated. With a rotated
        // bone this sum, the bind poses and the suit's shapes would no longer agree.
        at[def.bone] = (def.parent == SkierRig::BoneCount ? Vector3::Zero() : at[def.parent]) + def.position;
    }

    auto* setup = root->AddComponent<SkierSetup>();
    setup->Root = root;
    setup->CharacterRoot = character->GetTransform();
    setup->HeadTransform = bones[SkierRig::Head];

    GameObject* bodyObject = character->CreateChild("Body");
    auto* body = AddPart<engine::SkinnedMeshRenderer>(*bodyObject, BodyMesh(b, at), EPlayerItemType::Dress);
    // The list is in the order of the Bone values, the same numbers BodyMesh gives its pieces.
    // Bones, bind poses and piece numbers must keep this one order, or pieces would follow the
    // wrong bone.
    body->SetBones({bones.begin(), bones.end()});
    body->SetRootBone(bones[SkierRig::Hips]);
    std::vector<engine::Matrix4x4> bindPoses;
    for (const Vector3& position : at)
    {
        // A bind pose takes a point from model space to its bone's space. Without rotation or
        // scale that is a shift by minus the bone's place: for the left hand at (-0.2, -0.02, 0)
        // it adds (0.2, 0.02, 0), which brings a point at the wrist to the origin.
        bindPoses.push_back(engine::Matrix4x4::TRS(-position, engine::Quaternion::Identity(), Vector3::One()));
    }
    // The bind poses go into a copy of the mesh, which then replaces the one attached by AddPart.
    // The copy keeps the widened bounds set in BodyMesh.
    auto mesh = std::make_shared<engine::Mesh>(*body->GetSharedMesh());
    mesh->SetBindPoses(std::move(bindPoses));
    body->SetSharedMesh(mesh);
    setup->Body = body;

    const float s = b.scale;
    setup->Helmet = AddPart<engine::MeshRenderer>(*bones[SkierRig::Head]->GetGameObject()->CreateChild("Helmet"),
                                                  HelmetMesh(s), EPlayerItemType::Helmet);
    setup->Goggles = AddPart<engine::MeshRenderer>(*bones[SkierRig::Head]->GetGameObject()->CreateChild("Goggles"),
                                                   GogglesMesh(s), EPlayerItemType::Goggles);
    // These four are built once per model and shared by its left and right side, so changing such
    // a mesh later changes both.
    const auto glove = GloveMesh(s);
    const auto boot = BootMesh(s);
    const auto ski = SkiMesh();
    const auto pole = PoleMesh(s);
    for (int side = 0; side < 2; ++side)
    {
        Transform* hand = bones[side == 0 ? SkierRig::LeftHand : SkierRig::RightHand];
        Transform* foot = bones[side == 0 ? SkierRig::LeftFoot : SkierRig::RightFoot];
        engine::Renderer* gloveRenderer =
            AddPart<engine::MeshRenderer>(*hand->GetGameObject()->CreateChild(side == 0 ? "LeftGlove" : "RightGlove"),
                                          glove, EPlayerItemType::Gloves);
        engine::Renderer* bootRenderer =
            AddPart<engine::MeshRenderer>(*foot->GetGameObject()->CreateChild(side == 0 ? "LeftBoot" : "RightBoot"),
                                          boot, EPlayerItemType::Boots);
        GameObject* skiObject = foot->GetGameObject()->CreateChild(side == 0 ? "SkiLeft" : "SkiRight");
        // The ski's middle lies 0.095 below the ankle and 0.06 ahead of it. The offset is not
        // scaled, to match the fixed sole offsets in BootMesh.
        skiObject->GetTransform()->SetLocalPosition(Vector3(0.0f, -0.095f, 0.06f));
        engine::Renderer* skiRenderer = AddPart<engine::MeshRenderer>(*skiObject, ski, EPlayerItemType::Ski);
        GameObject* poleObject = hand->GetGameObject()->CreateChild(side == 0 ? "StickLeft" : "StickRight");
        // Puts the pole's origin, and with it the grip, near the middle of the glove, whose box is
        // centred 0.055 * s below the hand.
        poleObject->GetTransform()->SetLocalPosition(Vector3(0.0f, -0.05f, 0.0f));
        engine::Renderer* poleRenderer = AddPart<engine::MeshRenderer>(*poleObject, pole, EPlayerItemType::Sticks);
        (side == 0 ? setup->LeftGlove : setup->RightGlove) = gloveRenderer;
        (side == 0 ? setup->LeftBoot : setup->RightBoot) = bootRenderer;
        (side == 0 ? setup->LeftSki : setup->RightSki) = skiRenderer;
        (side == 0 ? setup->SkiLeft : setup->SkiRight) = skiObject;
        (side == 0 ? setup->LeftStick : setup->RightStick) = poleRenderer;
        (side == 0 ? setup->StickLeft : setup->StickRight) = poleObject;
    }

    auto* animator = root->AddComponent<engine::Animator>();
    animator->SetController(SkierController());
    setup->Animator = animator;
    auto* rig = root->AddComponent<SkierRig>();
    rig->Animator = animator;
    // Indexed by Bone like the table, so the rig can pose a bone straight by its name in the enum.
    rig->Bones = bones;
    return setup;
}

// The template is left active itself, so keeping it out of sight is up to `parent`. It carries the
// same shared material as the part worn on the model.
GameObject* ThrownTemplate(GameObject& parent, const char* name, const std::shared_ptr<engine::Mesh>& mesh,
                           EPlayerItemType type)
{
    GameObject* object = parent.CreateChild(name);
    AddPart<engine::MeshRenderer>(*object, mesh, type);
    object->AddComponent<ThrownPart>();
    return object;
}

/// The glide, carving and wind loops, the landing and crash sounds and the skier's listener.
void AddSounds(GameObject& skier)
{
    GameObject* root = skier.CreateChild("Sounds");
    auto* sounds = skier.AddComponent<SkierSounds>();
    sounds->Listener = root->AddComponent<engine::AudioListener>();
    // Off from the start, because a scene can hold several skiers but should hear through one
    // listener; it has to be switched on for the skier being followed.
    sounds->Listener->SetEnabled(false);
    // The clip's name also names the child object, so each source sits on an object of its own.
    // Nothing plays on awake and the volume starts at 0, so a source stays silent until it is both
    // played and given a volume.
    auto source = [&](const char* clip, bool loop)
    {
        auto* s = root->CreateChild(clip)->AddComponent<engine::AudioSource>();
        s->SetClip(SkierSound(clip));
        s->SetLoop(loop);
        s->SetPlayOnAwake(false);
        s->SetVolume(0.0f);
        return s;
    };
    sounds->ForwardNormal = source("glide", true);
    sounds->Curve = source("carve", true);
    sounds->Wind = source("wind", true);
    sounds->Jump = source("landing", false);
    sounds->Crash = source("crash", false);
    // The crash is the exception to the silent start: playing it is enough. The landing sound
    // keeps volume 0 and needs one set before it is heard.
    sounds->Crash->SetVolume(1.0f);
}

/// The snow dust at both skis.
void AddSnow(GameObject& skier)
{
    static const auto snow = []
    {
        auto material = std::make_shared<engine::Material>("Particles/Standard Unlit");
        material->SetName("Ski snow");
        return material;
    }();
    auto* particles = skier.AddComponent<SkierParticles>();
    // The loop runs over the addresses of the two members, so one body creates, stores and sets up
    // both systems alike. Their emission rate is 0, so no dust appears until something raises it.
    for (engine::ParticleSystem** dust : {&particles->LeftDustParticles, &particles->RightDustParticles})
    {
        *dust = skier.CreateChild(dust == &particles->LeftDustParticles ? "LeftDust" : "RightDust")
                    ->AddComponent<engine::ParticleSystem>();
        auto& main = (*dust)->Main();
        // In world space the dust stays where it was thrown up; in local space the cloud would
        // travel along with the skier.
        main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
        // Caps the living particles per ski. With lifetimes averaging 0.65 s the cap is reached at
        // about 460 particles a second, and raising the rate further adds no more dust.
        main.maxParticles = 300;
        main.startLifetime = engine::MinMaxCurve(0.4f, 0.9f);
        main.startSize = engine::MinMaxCurve(0.15f, 0.35f);
        main.gravityModifier = 0.2f;
        (*dust)->Emission().rateOverTime = 0.0f;
        (*dust)->SetMaterial(snow);
    }
}

/// The country list of the dress logo: the built-in flag pictures, held here once looked up (the sprite library
/// keeps only the sprites someone holds).
class BuiltInCountryFlags final : public ICountryFlags
{
public:
    // Returns null for a country without a picture. Otherwise the pointer belongs to this list and
    // stays valid as long as the list does, so the caller must not free it.
    engine::Sprite* FlagFor(const std::string& countryCode) override
    {
        const std::string path = menu::AreaElement::FlagSprite(countryCode);
        if (path == UNKNOWN_FLAG)
        {
            return nullptr;
        }
        // The entry is created empty on first use. A lookup that finds nothing leaves it empty, so
        // the next call tries again instead of remembering the failure.
        std::shared_ptr<engine::Sprite>& flag = mFlags[path];
        if (flag == nullptr)
        {
            flag = engine::SpriteLibrary::Find(path);
        }
        return flag.get();
    }

private:
    // Has to match the path FlagSprite gives for a code it has no flag for, or the placeholder
    // would be returned as if it were a real flag.
    static constexpr const char* UNKNOWN_FLAG = "ui/flags/unknown";
    std::map<std::string, std::shared_ptr<engine::Sprite>> mFlags;
};

/// The two templates the set-up renders the dress logo with, made under `templates` (outside the skier): the
/// renderer with its empty canvas and the logo the set-up places into it.
void AddDressLogoTemplates(GameObject& templates, SkierSetup& male, SkierSetup& female)
{
    // Never destroyed: its flags may hold device textures, which must not be freed after the renderer at exit.
    static BuiltInCountryFlags* const flags = new BuiltInCountryFlags();
    GameObject* renderer = templates.CreateChild("Dress logo renderer");
    BuildDressLogoRenderer(*renderer);
    GameObject* logo = templates.CreateChild("Dress logo");
    // The plate is laid out in a rect transform, so the logo object needs one before anything is
    // built into it.
    engine::RectTransform* frame = logo->AddComponent<engine::RectTransform>();
    UiLayout ui(engine::Theme::Get());
    const GameObject* plate = BuildDressLogoPlate(*frame, ui).GetGameObject();
    for (SkierSetup* model : {&male, &female})
    {
        // Both models point to the same two templates and the same flag list, so the templates
        // must outlive both models.
        model->TextureRendererPrefab = renderer;
        model->DressLogoPrefab = plate;
        model->CountryFlags = flags;
    }
}

} // namespace

// Hands out the shared material itself, not a copy, and null for a part type that has no entry.
std::shared_ptr<engine::Material> SkierPartMaterial(EPlayerItemType part)
{
    const auto& materials = PartMaterials();
    const auto it = materials.find(part);
    return it != materials.end() ? it->second : nullptr;
}

// Unlike SkierPartMaterial this makes a new material on every call, so an item can have its own
// colour without touching the shared ones. The accents are white until an outfit sets its colour.
std::shared_ptr<engine::Material> SkierItemMaterial(EPlayerItemType part, const Color& colour, const std::string& name)
{
    return MakePartMaterial(part, name, colour, Color::White());
}

SkierAppearence* AddSkierModels(GameObject& visual, GameObject& thrownTemplates)
{
    auto* appearence = visual.AddComponent<SkierAppearence>();
    appearence->Male = BuildModel(visual, "Male", Build{});
    // Slightly smaller, with narrower shoulders and wider hips: the head is at 0.64 * 0.95 = 0.608
    // above the hips, the upper arms at x 0.2 * 0.9 = 0.18 and the legs at 0.1 * 1.08 = 0.108 to
    // either side.
    appearence->Female = BuildModel(visual, "Female", Build{0.95f, 0.9f, 1.08f, true});
    // One model is visible at a time; this agrees with the sex set below.
    appearence->Female->SetActive(false);
    AddDressLogoTemplates(thrownTemplates, *appearence->Male, *appearence->Female);
    appearence->SetSex(PlayerOutfitDefinition::ESex::Male);
    // Both models start as an applied outfit leaves them, fully shown, so that a ghost's first fade (hidden on the
    // watched racer at the start) is written even when the race applies no outfit.
    appearence->Male->SetAlpha(1.0f);
    appearence->Female->SetAlpha(1.0f);
    return appearence;
}

SkierVisuals* AddSkierPresentation(GameObject& skier, GameObject& thrownTemplates)
{
    // The visuals come first, so every frame they place the model before its animator poses it.
    auto* visuals = skier.AddComponent<SkierVisuals>();
    SkierAppearence* appearence = AddSkierModels(*skier.CreateChild("Visual"), thrownTemplates);

    visuals->Appearence = appearence;
    // The thrown parts are separate templates with meshes of their own, so the ones worn on the
    // model are not touched when a copy flies off. The pole has the length of the male model's for
    // both.
    visuals->SkiPrefab = ThrownTemplate(thrownTemplates, "Thrown ski", SkiMesh(), EPlayerItemType::Ski);
    visuals->StickPrefab = ThrownTemplate(thrownTemplates, "Thrown pole", PoleMesh(1.0f), EPlayerItemType::Sticks);
    AddSounds(skier);
    AddSnow(skier);
    auto* marks = skier.AddComponent<TrackMarks>();
    static const auto track = []
    {
        auto material = std::make_shared<engine::Material>("Korveld/Track Decal");
        material->SetName("Ski tracks");
        material->SetColor("_Color", Color(0.82f, 0.86f, 0.92f, 1.0f));
        return material;
    }();
    marks->BackRibbonMaterial = track;
    // The ankle sits above the ski's sole; the body's point is the hips.
    visuals->RigFootCorrection = Vector3(0.0f, 0.105f, 0.0f);
    // The model's origin is its hips bone, which has no offset in the skeleton, so nothing is
    // added here. The foot correction above corresponds to the ski's depth under the ankle: 0.095
    // to its middle and 0.008 half thickness, about 0.103. Moving the ski in BuildModel calls for
    // adjusting it.
    visuals->RigOffset = Vector3::Zero();
    return visuals;
}

} // namespace korveld::content
