/*
 * Feeds JSON templates to the skier template loader and checks what it builds or why it refuses.
 * Build reads a template text, adds the components to the given object and returns the physics or
 * an error text; Describe reads the race type and name without needing an object. The refusal
 * tests take a template that works, change one thing and look for a piece of the expected message.
 * Templates of code versions 1 and 2 have their own sections and are tested separately from the
 * newer form.
 */
#include "game/physics/SkierTemplateLoader.h"

#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/AttachedSDM.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/GroundConstantsV2.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierPhysicsV1.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace korveld
{
namespace
{

using Json = nlohmann::json;

TEST(SkierTemplateLoader, BuildsTheSkierWithEveryConstantOfItsFile)
{
    engine::Scene scene("templates");
    engine::GameObject* object = scene.CreateGameObject("skier");
    Json tmpl = test::TestSkierTemplate({{"SkierMass", 80.0}, {"Interpolate", true}});
    // The version number is stored as given and does not pick the class: 7 still builds a
    // SkierPhysics4, which comes from the template's implementation entry.
    tmpl["physicsVersion"] = 7;
    auto built = SkierTemplateLoader::Build(tmpl.dump(), *object);
    ASSERT_TRUE(built) << built.Error();

    auto* physics = dynamic_cast<SkierPhysics4*>(built.Value());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->PhysicsVersion, 7);
    // The physics must point at the very component on this object, not at a copy or at another
    // skier's table.
    EXPECT_EQ(physics->GroundConstants, object->GetComponent<GroundConstants>());
    EXPECT_NE(object->GetComponent<SkierBalancer3>(), nullptr);
    const auto* constants = object->GetComponent<SkierConstants>();
    EXPECT_EQ(constants->SkierMass, 80.0f);
    EXPECT_TRUE(constants->Interpolate);
    EXPECT_EQ(constants->FullRotationControlSpeed, 10.0f);
    // The template's layers arrive as one bit mask, with a bit for the terrain layer and a bit for
    // the track layer.
    EXPECT_EQ(constants->GroundLayer, (1u << test::SKIER_TERRAIN_LAYER) | (1u << test::SKIER_TRACK_LAYER));
    EXPECT_EQ(constants->UpperBodyMass, 30.0f) << "fields the file leaves out keep their defaults";

    // Takes the same text as Build, so a skier's race type and name can be read before any object
    // exists.
    auto description = SkierTemplateLoader::Describe(tmpl.dump());
    ASSERT_TRUE(description);
    EXPECT_EQ(description.Value().RaceType, TrackRaceType::Downhill);
    EXPECT_EQ(description.Value().Name, "TestSkier");
}

TEST(SkierTemplateLoader, CurveTablesLoadAsTheSecondForm)
{
    engine::Scene scene("templates");
    Json tmpl = test::TestSkierTemplate();
    // In nlohmann::json a brace list becomes an object only if each element is a pair that starts
    // with a string; the number lists inside stay arrays. Curve keys appear here with two numbers
    // and with four, and both lengths have to load.
    tmpl["groundTable"] = {{"form", "V2"},
                           {"TurnFactors", {{0.0, 1.0}}},
                           {"EdgeFactors", {{0.0, 1.0, 0.0, 0.0}, {1.0, 0.3, 0.0, 0.0}}},
                           {"SnowRemovalFactors", {{0.0, 10.0}}},
                           {"GlideCoefficientCurve", {{0.0, 0.04}, {1.0, 0.02}}}};
    engine::GameObject* object = scene.CreateGameObject("skier");
    auto built = SkierTemplateLoader::Build(tmpl.dump(), *object);
    ASSERT_TRUE(built) << built.Error();
    const auto* ground = object->GetComponent<GroundConstantsV2>();
    ASSERT_NE(ground, nullptr);
    // Reads the curve at its last key, {1.0, 0.3, ...}, so the result is that key's value without
    // any interpolation.
    EXPECT_FLOAT_EQ(ground->EdgeFactor(1.0f), 0.3f);
}

TEST(SkierTemplateLoader, RefusesTemplatesThatWouldMakeTheForcesNonFinite)
{
    struct Case
    {
        const char* what;
        std::function<void(Json&)> change;
        const char* error;
    };
    // The expected text is only part of the message, so wording around it may change. The misspelt
    // constant must be refused because ignoring it would silently leave the default in force.
    // 1e300 is a valid double, but it exceeds the largest float, about 3.4e38, and would turn into
    // infinity.
    const Case cases[] = {
        {"zero ground edge entry",
         [](Json& t) {
             // One zero among three entries is enough to be refused, even with valid values on
             // both sides of it.
             t["groundTable"]["MaxEdgeForces"] = {1.0, 0.0, 0.3};
         },
         "ground edge factor must be positive"},
        {"zero ski edge at share 0",
         [](Json& t) {
             t["skiTable"]["EdgeFactors"] = {0.0, 1.0};
         },
         "ski edge factor must be positive"},
        {"curve dipping to zero",
         [](Json& t)
         {
             // Both ends of the edge curve are 1 and only the middle key is 0, so a check of the
             // end points alone would let it through. The other curves are valid, which leaves the
             // edge factor as the one reason to refuse.
             t["groundTable"] = {{"form", "V2"},
                                 {"TurnFactors", {{0.0, 1.0}}},
                                 {"EdgeFactors", {{0.0, 1.0}, {0.5, 0.0}, {1.0, 1.0}}},
                                 {"SnowRemovalFactors", {{0.0, 10.0}}},
                                 {"GlideCoefficientCurve", {{0.0, 0.04}}}};
         },
         "ground edge factor must be positive"},
        {"zero full-rotation speed", [](Json& t) { t["constants"]["FullRotationControlSpeed"] = 0.0; },
         "FullRotationControlSpeed must be positive"},
        {"unknown constant", [](Json& t) { t["constants"]["LegsMaxLenghtHocke"] = 1.0; },
         "unknown skier constant \"LegsMaxLenghtHocke\""},
        {"not a number", [](Json& t) { t["constants"]["SkierMass"] = "heavy"; }, "constants.SkierMass is not a number"},
        {"too large for a float", [](Json& t) { t["constants"]["SkierMass"] = 1e300; }, "not a finite float"},
        {"unknown implementation", [](Json& t) { t["implementation"] = "SkierPhysics9"; }, "is not available"},
        {"short vector",
         [](Json& t) {
             // Two numbers where three are needed: a short vector is refused and not filled up.
             t["groundTable"]["TurnFactors"] = {1.0, 1.0};
         },
         "groundTable.TurnFactors must be an array of 3 numbers"},
        {"no race type", [](Json& t) { t.erase("raceType"); }, "has no valid \"raceType\""},
    };
    for (const Case& c : cases)
    {
        // A new scene and template for each case, so no component or change from an earlier case
        // can affect the next.
        engine::Scene scene("templates");
        Json tmpl = test::TestSkierTemplate();
        c.change(tmpl);
        auto built = SkierTemplateLoader::Build(tmpl.dump(), *scene.CreateGameObject("skier"));
        // Has to stop the test here, because Error() below is only meaningful for a failed result.
        ASSERT_FALSE(built) << c.what;
        EXPECT_NE(built.Error().find(c.error), std::string::npos) << c.what << ": " << built.Error();
    }
    engine::Scene scene("templates");
    // Text that does not parse has to come back as a failed result. The JSON parser reports it
    // with an exception by default, and one escaping from Build would fail this test.
    EXPECT_FALSE(SkierTemplateLoader::Build("{not json", *scene.CreateGameObject("skier")));
}

/// A code-version-2 template: the test template's legs and V1 tables with the physics', balancer's and body's own
/// values.
Json Version2Template()
{
    Json t = test::TestSkierTemplate();
    t["implementation"] = "SkierPhysics2";
    t["physicsVersion"] = 2;
    t["rigidBody"] = {{"Mass", 72.0}};
    // FullRotationControlSpeed sits under "physics" in this version, whereas the newer templates
    // keep it under "constants". The constants section of the test template stays in place, since
    // the legs still read it.
    t["physics"] = {
        {"MaxRotationNeutralPose", 55.0}, {"FullRotationControlSpeed", 10.0}, {"PoseInterpolationSpeed", 0.08}};
    t["balancer"] = {{"LegsMaxLengthNeutral", 1.1}, {"LegLength", 1.0}, {"Interpolate", true}};
    return t;
}

Json Version1Template()
{
    // The least that version 1 builds from: it has no constants and no ground or ski tables, but
    // the body needs both a mass and a collider radius.
    return Json{{"name", "TestSkier1"},
                {"raceType", "Downhill"},
                {"implementation", "SkierPhysicsV1"},
                {"physicsVersion", 1},
                {"rigidBody", {{"Mass", 1.0}, {"ColliderRadius", 0.2}}}};
}

TEST(SkierTemplateLoader, LegacyVersionsTakeTheirOwnValuesFromTheirSections)
{
    engine::Scene scene("templates");
    // The three skiers share a scene but have an object each, so GetComponent finds only the parts
    // built for that template.
    engine::GameObject* object2 = scene.CreateGameObject("skier v2");
    auto built2 = SkierTemplateLoader::Build(Version2Template().dump(), *object2);
    ASSERT_TRUE(built2) << built2.Error();
    auto* physics2 = dynamic_cast<SkierPhysics2*>(built2.Value());
    ASSERT_NE(physics2, nullptr);
    EXPECT_EQ(physics2->PhysicsVersion, 2);
    EXPECT_EQ(physics2->MaxRotationNeutralPose, 55.0f);
    EXPECT_EQ(physics2->PoseInterpolationSpeed, 0.08f);
    EXPECT_EQ(physics2->SkierDragCoefficient, 1.4f) << "values the file leaves out keep this version's defaults";
    const auto* balancer = object2->GetComponent<SkierBalancer>();
    ASSERT_NE(balancer, nullptr);
    EXPECT_EQ(balancer->LegsMaxLengthNeutral, 1.1f);
    EXPECT_TRUE(balancer->Interpolate);
    // Not in the template's balancer section, so this is the balancer's own default; the two
    // values above come from the file.
    EXPECT_EQ(balancer->DirectionLeanFactor, 0.3f);
    EXPECT_EQ(object2->GetComponent<engine::Rigidbody>()->GetMass(), 72.0f);
    EXPECT_NE(object2->GetComponent<GroundConstants>(), nullptr);
    EXPECT_NE(object2->GetComponent<SkierConstants>(), nullptr) << "the legs read the constants";

    engine::GameObject* object1 = scene.CreateGameObject("skier v1");
    auto built1 = SkierTemplateLoader::Build(Version1Template().dump(), *object1);
    ASSERT_TRUE(built1) << built1.Error();
    EXPECT_EQ(built1.Value()->GetCodeVersion(), 1);
    EXPECT_EQ(built1.Value()->PhysicsVersion, 1);
    const auto* body = object1->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMass(), 1.0f);
    // Rotation about Y is the one left free, which is the axis the steering turns.
    EXPECT_EQ(body->GetConstraints(),
              engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ)
        << "only the steering turns the body, so its forward axis stays the heading";
    const auto* sphere = object1->GetComponent<engine::SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetRadius(), 0.2f);
    ASSERT_NE(sphere->GetSharedMaterial(), nullptr);
    EXPECT_EQ(sphere->GetSharedMaterial()->dynamicFriction, 0.0f) << "the physics applies the glide itself";
    EXPECT_EQ(object1->GetComponent<AttachedSDM>(), nullptr) << "the spring-damper mass only where the file has one";

    // The same template with the optional section added. DampenValue is left out on purpose and
    // has to come out as its default of 100, while SpringValue takes the 400 from the file.
    Json withSpring = Version1Template();
    withSpring["attachedSDM"] = {{"Mass", 30.0}, {"SpringValue", 400.0}};
    engine::GameObject* sprung = scene.CreateGameObject("skier v1 with spring");
    ASSERT_TRUE(SkierTemplateLoader::Build(withSpring.dump(), *sprung));
    ASSERT_NE(sprung->GetComponent<AttachedSDM>(), nullptr);
    EXPECT_EQ(sprung->GetComponent<AttachedSDM>()->SpringValue, 400.0f);
    EXPECT_EQ(sprung->GetComponent<AttachedSDM>()->DampenValue, 100.0f);
}

TEST(SkierTemplateLoader, RefusesLegacyTemplatesTheirPhysicsCannotRunOn)
{
    struct Case
    {
        const char* what;
        // A function pointer, because the cases start from two different templates; calling it per
        // case gives each a fresh copy to change.
        Json (*base)();
        std::function<void(Json&)> change;
        const char* error;
    };
    // Sections differ in how missing parts are treated. Without "rigidBody" the message names the
    // missing mass, while a section that is a plain number is refused for its type. A flag has to
    // be a real boolean, so 1 is not taken as true. Curve tables load for the newer physics, but
    // SkierPhysics2 refuses them because it needs the V1 form.
    const Case cases[] = {
        {"no body mass", &Version2Template, [](Json& t) { t.erase("rigidBody"); }, "rigidBody.Mass must be positive"},
        {"zero turn speed", &Version2Template, [](Json& t) { t["physics"]["FullRotationControlSpeed"] = 0.0; },
         "FullRotationControlSpeed must be positive"},
        {"misspelt physics value", &Version2Template, [](Json& t) { t["physics"]["AirDensty"] = 1.0; },
         "unknown physics value \"AirDensty\""},
        {"misspelt balancer value", &Version2Template, [](Json& t) { t["balancer"]["LegLenght"] = 1.0; },
         "unknown balancer value \"LegLenght\""},
        {"balancer flag not a flag", &Version2Template, [](Json& t) { t["balancer"]["Interpolate"] = 1; },
         "balancer.Interpolate must be true or false"},
        {"zero ski edge", &Version2Template,
         [](Json& t) {
             // Only the first entry is zero; the second, 1.0, does not make up for it.
             t["skiTable"]["EdgeFactors"] = {0.0, 1.0};
         },
         "ski edge factor must be positive"},
        {"curve tables", &Version2Template, [](Json& t) { t["groundTable"] = test::CurveGroundTable(); },
         "SkierPhysics2 needs V1 ground and ski tables"},
        {"no tables", &Version2Template, [](Json& t) { t.erase("groundTable"); }, "needs \"constants\""},
        {"no sphere", &Version1Template, [](Json& t) { t["rigidBody"].erase("ColliderRadius"); },
         "rigidBody.ColliderRadius must be positive"},
        {"weightless spring mass", &Version1Template,
         [](Json& t) {
             // The section itself is optional, but once present it must give a mass: leaving Mass
             // out is refused and not replaced by a default.
             t["attachedSDM"] = {{"SpringValue", 500.0}};
         },
         "attachedSDM.Mass must be positive"},
        {"body section not an object", &Version1Template, [](Json& t) { t["rigidBody"] = 1.0; },
         "\"rigidBody\" must be an object"},
    };
    for (const Case& c : cases)
    {
        engine::Scene scene("templates");
        Json tmpl = c.base();
        c.change(tmpl);
        auto built = SkierTemplateLoader::Build(tmpl.dump(), *scene.CreateGameObject("skier"));
        ASSERT_FALSE(built) << c.what;
        // Also prints the case name and the actual message, since a failure in this loop would
        // otherwise not say which template caused it.
        EXPECT_NE(built.Error().find(c.error), std::string::npos) << c.what << ": " << built.Error();
    }
}

} // namespace
} // namespace korveld
