/*
 * Checks how the ground and ski tables turn a parameter into a factor, and which values a new
 * SkierConstants holds before a template fills it. Three-value tables interpolate in two halves
 * that meet at 0.5, curve tables evaluate a curve, and ski tables blend two values by a clamped
 * share. Each test builds its own scene and sets the tables directly.
 */
#include "game/physics/GroundConstants.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/GroundConstantsV2.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkiParametersV2.h"
#include "game/physics/SkierConstants.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(GroundConstants, UpperHalfOfTheTurnTableStaysOnTheMiddleValueWhileTheOthersReachTheThird)
{
    engine::Scene scene("tables");
    auto* ground = scene.CreateGameObject("ground")->AddComponent<GroundConstants>();
    // The steps 2 to 4 and 4 to 8 differ, so a single line from first to last value would fail. At
    // t = 0.75 the upper half gives 4 + 0.5 * 4 = 6, while the turn table stays at 4.
    const engine::Vector3 values(2.0f, 4.0f, 8.0f);
    ground->TurnFactors = values;
    ground->MaxEdgeForces = values;
    ground->GlideCoefficients = values;
    ground->SnowRemovalResistances = values;
    struct Case
    {
        float t;
        float turn;
        float other;
    };
    for (const Case& c : {Case{0.0f, 2.0f, 2.0f}, Case{0.25f, 3.0f, 3.0f}, Case{0.5f, 4.0f, 4.0f},
                          Case{0.75f, 4.0f, 6.0f}, Case{1.0f, 4.0f, 8.0f}})
    {
        EXPECT_FLOAT_EQ(ground->TurnFactor(c.t), c.turn) << c.t;
        EXPECT_FLOAT_EQ(ground->EdgeFactor(c.t), c.other) << c.t;
        EXPECT_FLOAT_EQ(ground->GlideFactor(c.t), c.other) << c.t;
        EXPECT_FLOAT_EQ(ground->SnowRemovalFactor(c.t), c.other) << c.t;
    }
}

TEST(GroundConstants, CurveTablesAndSkiTablesEvaluateAtTheirParameter)
{
    engine::Scene scene("tables");
    engine::GameObject* object = scene.CreateGameObject("tables");
    auto* ground = object->AddComponent<GroundConstantsV2>();
    // The line falls from 1 at 0 to 0.2 at 1, so half-way it gives 0.6.
    ground->EdgeFactors = engine::FloatCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    ground->GlideCoefficientCurve = engine::FloatCurve::Constant(0.03f);
    EXPECT_FLOAT_EQ(ground->EdgeFactor(0.5f), 0.6f);
    EXPECT_FLOAT_EQ(ground->GlideFactor(0.7f), 0.03f);

    auto* ski = object->AddComponent<SkiParameters>();
    // A share of 0.25 gives 0.5 + 0.25 * (1.5 - 0.5) = 0.75. Shares outside 0 to 1 end on the
    // nearer table value.
    ski->EdgeFactors = engine::Vector2(0.5f, 1.5f);
    EXPECT_FLOAT_EQ(ski->EdgeFactor(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(ski->EdgeFactor(1.3f), 1.5f) << "the share is clamped";
    EXPECT_FLOAT_EQ(ski->EdgeFactor(-1.0f), 0.5f);

    auto* constants = object->AddComponent<SkierConstants>();
    EXPECT_EQ(constants->MaxRotationNeutralPose, 0.0f) << "turn rates are template data";
    EXPECT_EQ(constants->LegsMaxLengthNeutral, 0.0f);
    EXPECT_EQ(constants->PoseMaxInterpolationSpeed, 0.0f);
    EXPECT_EQ(constants->SkierMass, 70.0f);
}

} // namespace
} // namespace korveld
