/*
 * Sets up a small physics scene in which tests can drive a skier step by step. The template
 * functions produce the JSON that MakeSkier builds a skier from, AddGround and AddQuad put
 * colliders under it, and Tick advances it. The scene host, the physics world and the race state
 * belong together: the constructor links them, and Race keeps plain pointers into the other two.
 */
#include "tests/support/skier/SkierTestWorld.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierTemplateLoader.h"

namespace korveld::test
{

using Json = nlohmann::json;

// A ground table in the "V2" form, with number pairs where the "V1" table in TestSkierTemplate has
// plain lists.
Json CurveGroundTable()
{
    return Json{{"form", "V2"},
                {"TurnFactors", {{0.0, 1.0}}},
                {"EdgeFactors", {{0.0, 1.0}}},
                {"SnowRemovalFactors", {{0.0, 10.0}}},
                {"GlideCoefficientCurve", {{0.0, 0.04}}}};
}

Json TestSkierTemplate(const Json& constants)
{
    Json root = {
        {"name", "TestSkier"},
        {"raceType", "Downhill"},
        {"implementation", "SkierPhysics4"},
        {"physicsVersion", 5},
        {"constants",
         {{"GroundLayers", {SKIER_TERRAIN_LAYER, SKIER_TRACK_LAYER}},
          {"LegsMaxLengthHocke", 1.0},
          {"LegsMaxLengthNeutral", 1.1},
          {"LegsMaxLengthBreak", 1.2},
          {"MaxRotationStandingPose", 70.0},
          {"MaxRotationNeutralPose", 55.0},
          {"MaxRotationHockePose", 25.0},
          {"MaxBalanceAccelStandingPose", 0.05},
          {"MaxBalanceAccelHockePose", 0.03},
          {"MaxBalanceSpeedStandingPose", 0.15},
          {"MaxBalanceSpeedHockePose", 0.1},
          {"FullRotationControlSpeed", 10.0},
          {"PoseMaxInterpolationSpeed", 0.08},
          {"PoseVelocityChangeSpeed", 0.1},
          {"MinSteepness", 0.0}}},
        {"groundTable",
         {{"form", "V1"},
          {"TurnFactors", {1.0, 1.0, 1.0}},
          {"MaxEdgeForces", {1.0, 0.8, 0.3}},
          {"GlideCoefficients", {0.045, 0.035, 0.02}},
          {"SnowRemovalResistances", {20.0, 12.0, 5.0}}}},
        {"skiTable",
         {{"form", "V1"}, {"TurnFactors", {0.8, 1.2}}, {"EdgeFactors", {0.6, 1.2}}, {"GlideFactors", {0.012, 0.0}}}},
    };
    // Runs last, so a caller's constant replaces the default of the same name and an unknown name
    // is added: {"MinSteepness", 5.0} takes the place of 0.0.
    for (const auto& [key, value] : constants.items())
    {
        root["constants"][key] = value;
    }
    return root;
}

// Zeroes air density, glide and snow removal after the caller's constants are merged, so an
// "AirDensity" passed in has no effect. Turn and edge values stay as they were, and the lists keep
// their lengths.
Json FrictionlessSkierTemplate(const Json& constants)
{
    Json root = TestSkierTemplate(constants);
    root["constants"]["AirDensity"] = 0.0;
    root["groundTable"]["GlideCoefficients"] = {0.0, 0.0, 0.0};
    root["groundTable"]["SnowRemovalResistances"] = {0.0, 0.0, 0.0};
    root["skiTable"]["GlideFactors"] = {0.0, 0.0};
    return root;
}

// Resets the layer table first, as it is global and may hold another test's changes. The clock and
// the race get the same fixed step, so that both count time alike.
SkierTestWorld::SkierTestWorld()
{
    engine::LayerMask::Reset();
    Scene = &Host.GetScenes().CreateScene("skier world");
    mWorld = std::make_unique<engine::BulletPhysicsWorld>();
    mWorld->BindScenes(Host.GetScenes());
    mWorld->MakeCurrent();
    Host.GetTime().SetFixedDeltaTime(SkierWorld::RACE_FIXED_STEP);
    Race.Skiers.FixedStep = SkierWorld::RACE_FIXED_STEP;
    Race.Skiers.Physics = mWorld.get();
    Race.Skiers.FrameClock = &Host.GetTime();
}

SkierTestWorld::~SkierTestWorld()
{
    // The scenes go first, so that their colliders are destroyed while the physics world still
    // exists.
    Host.GetScenes().UnloadAllButPersistent();
    mWorld.reset();
}

// A plane through the origin that falls towards +z when `grade` is positive, with y = -grade * z.
// It begins 100 units behind the origin: grade 0.5 and length 200 run from y = 50 at z = -100 down
// to y = -100 at z = 200.
engine::GameObject* SkierTestWorld::AddGround(float grade, float length, float halfWidth)
{
    auto mesh = std::make_shared<engine::Mesh>("ground");
    const float z0 = -100.0f;
    mesh->SetVertices(
        {engine::Vector3(-halfWidth, -grade * z0, z0), engine::Vector3(-halfWidth, -grade * length, length),
         engine::Vector3(halfWidth, -grade * z0, z0), engine::Vector3(halfWidth, -grade * length, length)});
    (void)mesh->SetTriangles({0, 1, 2, 2, 1, 3});
    engine::GameObject* object = Scene->CreateGameObject("ground");
    object->SetLayer(SKIER_TERRAIN_LAYER);
    object->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
    return object;
}

// A level rectangle at height `y`. `alphas` must hold four values, in the order of the vertices:
// (x0, z0), (x0, z1), (x1, z0), (x1, z1).
engine::GameObject* SkierTestWorld::AddQuad(float x0, float x1, float z0, float z1, float y, int layer,
                                            const float alphas[4])
{
    auto mesh = std::make_shared<engine::Mesh>("quad");
    mesh->SetVertices({engine::Vector3(x0, y, z0), engine::Vector3(x0, y, z1), engine::Vector3(x1, y, z0),
                       engine::Vector3(x1, y, z1)});
    (void)mesh->SetTriangles({0, 1, 2, 2, 1, 3});
    (void)mesh->SetColors({engine::Color(1, 1, 1, alphas[0]), engine::Color(1, 1, 1, alphas[1]),
                           engine::Color(1, 1, 1, alphas[2]), engine::Color(1, 1, 1, alphas[3])});
    engine::GameObject* object = Scene->CreateGameObject("quad");
    object->SetLayer(layer);
    object->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
    return object;
}

// Answers null, with the reason in the log, when the loader refuses the template; the new object
// then stays in the scene. The template has to name SkierPhysics4 as its implementation, because
// the cast result is used without a check.
SkierPhysics4* SkierTestWorld::MakeSkier(const Json& templateJson, InputStream* stream, const std::string& name,
                                         ISkierRacer* racer)
{
    engine::GameObject* object = Scene->CreateGameObject(name);
    object->AddComponent<CountingVisuals>();
    auto built = SkierTemplateLoader::Build(templateJson.dump(), *object);
    if (!built)
    {
        engine::Log::Error("test skier template refused: " + built.Error());
        return nullptr;
    }
    auto* physics = dynamic_cast<SkierPhysics4*>(built.Value());
    physics->Init(&Race, racer, stream);
    return physics;
}

// Calls the skier's update directly and leaves the physics world unstepped. The frame number rises
// after each update, so three ticks from frame 0 run as frames 0, 1 and 2 and leave it at 3. The
// counter belongs to the race, so ticking a second skier moves it on as well.
void SkierTestWorld::Tick(SkierPhysics4& physics, int count)
{
    for (int i = 0; i < count; ++i)
    {
        physics.PhysicsUpdate();
        ++Race.CurrentFrame;
    }
}

} // namespace korveld::test
