/*
 * Sets up in code what the skier bench needs: a ground plane, a skier on it and the bench that
 * runs the experiments. Build creates them in that order and joins them by plain pointers. The
 * skier finds the plane through its layer, so the layer of the plane and the mask in the skier's
 * constants both come from SLOPE_LAYER. No experiment runs during the build; the first begins when
 * the bench's Start is called.
 */
#include "game/testtools/SkierBenchScene.h"

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics2.h"

#include <memory>
#include <utility>

namespace korveld::test
{

using engine::Vector2;
using engine::Vector3;

namespace
{

constexpr float SKIER_MASS = 70.0f;
/// Leg lengths of the bench skier, metres.
constexpr float LEGS_MIN = 0.4f;
constexpr float LEGS_MAX_BREAK = 1.2f;
constexpr float LEGS_MAX_NEUTRAL = 1.1f;
constexpr float LEGS_MAX_HOCKE = 1.0f;
constexpr float LEG_LENGTH = 1.0f;

engine::GameObject* BuildSlope(engine::Scene& scene)
{
    auto mesh = std::make_shared<engine::Mesh>("test slope");
    const float w = SkierBenchScene::HALF_WIDTH;
    // The origin lies inside the plane, so a tilt turns the slope about the point where the skier
    // is placed. At 10 degrees the 4000 m downhill side gives 4000 · sin 10° ≈ 695 m of height; a
    // larger height limit lies past the end of the slope.
    mesh->SetVertices({Vector3(-w, 0.0f, -SkierBenchScene::UPHILL), Vector3(-w, 0.0f, SkierBenchScene::DOWNHILL),
                       Vector3(w, 0.0f, -SkierBenchScene::UPHILL), Vector3(w, 0.0f, SkierBenchScene::DOWNHILL)});
    (void)mesh->SetTriangles({0, 1, 2, 2, 1, 3});
    // Both triangles wind the same way, with (v1 - v0) x (v2 - v0) pointing to +y, so they share
    // one upward side.
    mesh->RecalculateNormals();
    engine::GameObject* slope = scene.CreateGameObject("test slope");
    slope->SetLayer(SkierBenchScene::SLOPE_LAYER);
    slope->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
    return slope;
}

/// A version-2 skier with plausible template values: a kinematic body moved by its balancer's legs.
SkierPhysics2* BuildSkier(engine::Scene& scene)
{
    engine::GameObject* object = scene.CreateGameObject("test skier");
    object->AddComponent<engine::Rigidbody>()->SetMass(SKIER_MASS);
    auto* constants = object->AddComponent<SkierConstants>();
    // GroundLayer is a bit mask while SetLayer takes an index: layer 8 becomes 1 << 8 = 256.
    constants->GroundLayer = 1u << SkierBenchScene::SLOPE_LAYER;
    constants->LegsMinLength = LEGS_MIN;
    constants->LegsMaxLengthBreak = LEGS_MAX_BREAK;
    constants->LegsMaxLengthNeutral = LEGS_MAX_NEUTRAL;
    constants->LegsMaxLengthHocke = LEGS_MAX_HOCKE;
    auto* ground = object->AddComponent<GroundConstants>();
    ground->TurnFactors = Vector3(1.0f, 0.8f, 0.5f);
    ground->MaxEdgeForces = Vector3(1.0f, 0.8f, 0.3f);
    ground->GlideCoefficients = Vector3(0.035f, 0.028f, 0.018f);
    ground->SnowRemovalResistances = Vector3(20.0f, 12.0f, 5.0f);
    auto* ski = object->AddComponent<SkiParameters>();
    ski->TurnFactors = Vector2(0.8f, 1.2f);
    ski->EdgeFactors = Vector2(0.6f, 1.2f);
    ski->GlideFactors = Vector2(0.012f, 0.0f);
    auto* balancer = object->AddComponent<SkierBalancer>();
    // The balancer has its own leg fields beside those of the constants; both are filled from the
    // same values and must change together.
    balancer->LegsMinLength = LEGS_MIN;
    balancer->LegsMaxLengthBreak = LEGS_MAX_BREAK;
    balancer->LegsMaxLengthNeutral = LEGS_MAX_NEUTRAL;
    balancer->LegsMaxLengthHocke = LEGS_MAX_HOCKE;
    balancer->LegLength = LEG_LENGTH;
    auto* physics = object->AddComponent<SkierPhysics2>();
    physics->PhysicsVersion = 2;
    physics->MaxRotationStandingPose = 70.0f;
    physics->MaxRotationNeutralPose = 55.0f;
    physics->MaxRotationHockePose = 25.0f;
    physics->FullRotationControlSpeed = 10.0f;
    physics->PoseInterpolationSpeed = 0.1f;
    physics->MinSteepness = 0.02f;
    return physics;
}

} // namespace

SkierBenchScene SkierBenchScene::Build(engine::Scene& scene, std::vector<TestSetup> setups)
{
    SkierBenchScene built;
    built.Slope = BuildSlope(scene);
    // The skier before the bench: each fixed step the bench sees the tick just taken.
    built.Skier = BuildSkier(scene);
    engine::GameObject* benchObject = scene.CreateGameObject("skier tests");
    built.Bench = benchObject->AddComponent<SkierTests>();
    // The bench's Start reads the skier, the slope and the setups, so they are assigned before the
    // scene runs its next frame.
    built.Bench->SkierPhysics = built.Skier;
    built.Bench->GroundObject = built.Slope->GetTransform();
    built.Bench->TestSetups = std::move(setups);
    return built;
}

} // namespace korveld::test
