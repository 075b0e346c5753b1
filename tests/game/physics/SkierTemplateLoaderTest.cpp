#include "game/physics/SkierTemplateLoader.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/GroundConstantsV2.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics4.h"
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
    tmpl["physicsVersion"] = 7;
    auto built = SkierTemplateLoader::Build(tmpl.dump(), *object);
    ASSERT_TRUE(built) << built.Error();

    auto* physics = dynamic_cast<SkierPhysics4*>(built.Value());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->PhysicsVersion, 7);
    EXPECT_EQ(physics->GroundConstants, object->GetComponent<GroundConstants>());
    EXPECT_NE(object->GetComponent<SkierBalancer3>(), nullptr);
    const auto* constants = object->GetComponent<SkierConstants>();
    EXPECT_EQ(constants->SkierMass, 80.0f);
    EXPECT_TRUE(constants->Interpolate);
    EXPECT_EQ(constants->FullRotationControlSpeed, 10.0f);
    EXPECT_EQ(constants->GroundLayer, (1u << test::SKIER_TERRAIN_LAYER) | (1u << test::SKIER_TRACK_LAYER));
    EXPECT_EQ(constants->UpperBodyMass, 30.0f) << "fields the file leaves out keep their defaults";

    auto description = SkierTemplateLoader::Describe(tmpl.dump());
    ASSERT_TRUE(description);
    EXPECT_EQ(description.Value().RaceType, TrackRaceType::Downhill);
    EXPECT_EQ(description.Value().Name, "TestSkier");
}

TEST(SkierTemplateLoader, CurveTablesLoadAsTheSecondForm)
{
    engine::Scene scene("templates");
    Json tmpl = test::TestSkierTemplate();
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
    const Case cases[] = {
        {"zero ground edge entry",
         [](Json& t) {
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
             t["groundTable"]["TurnFactors"] = {1.0, 1.0};
         },
         "groundTable.TurnFactors must be an array of 3 numbers"},
        {"no race type", [](Json& t) { t.erase("raceType"); }, "has no valid \"raceType\""},
    };
    for (const Case& c : cases)
    {
        engine::Scene scene("templates");
        Json tmpl = test::TestSkierTemplate();
        c.change(tmpl);
        auto built = SkierTemplateLoader::Build(tmpl.dump(), *scene.CreateGameObject("skier"));
        ASSERT_FALSE(built) << c.what;
        EXPECT_NE(built.Error().find(c.error), std::string::npos) << c.what << ": " << built.Error();
    }
    engine::Scene scene("templates");
    EXPECT_FALSE(SkierTemplateLoader::Build("{not json", *scene.CreateGameObject("skier")));
}

} // namespace
} // namespace korveld
