/*
 * Checks skiers whose template names "SkierPhysics3" as the implementation, with "SkierPhysics4"
 * as the contrast where the two differ: steering agility, the edge force limit and the height of
 * rest on the legs. A test adjusts the template JSON, has the skier built and placed, sets inputs
 * or velocity, ticks the world and compares the public state with numbers worked out by hand. Both
 * implementations are handled through a SkierPhysics4 pointer, so one loop can run the same
 * assertions on either. The template test at the end stops at the loader and looks at its error
 * text instead.
 */
#include "game/physics/SkierPhysics3.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/SkierBalancer2.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierTemplateLoader.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korveld
{
namespace
{

using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;
using Json = nlohmann::json;

constexpr float G = 9.81f;
constexpr float MASS = 70.0f;

// Callers may still overwrite "implementation" or the tables on the returned JSON, because nothing
// is built until it reaches MakeSkier or the loader. The physicsVersion argument picks the glide
// lookup: below 4 the vector, from 4 the curve.
Json Version4Template(int physicsVersion, const Json& constants = Json::object())
{
    Json t = test::TestSkierTemplate(constants);
    t["implementation"] = "SkierPhysics3";
    t["physicsVersion"] = physicsVersion;
    // A curve clearly apart from the glide vector, so the two lookups cannot be confused.
    t["groundTable"]["GlideCoefficientCurve"] = {{0.0, 0.1, 0.1, 0.1}, {1.0, 0.2, 0.1, 0.1}};
    return t;
}

// Returns null when the skier could not be built, so that the calling test can stop with its own
// assertion.
SkierPhysics4* Place(test::SkierTestWorld& world, const Json& t, Phase phase)
{
    SkierPhysics4* physics = world.MakeSkier(t);
    if (physics != nullptr)
    {
        physics->SetTo(Vector3::Zero(), Vector3::Forward());
        physics->SetSimulationPhase(phase);
    }
    return physics;
}

TEST(SkierPhysics3, GlidesByTheVectorBelowVersionFourAndByTheCurveFromIt)
{
    for (int version : {3, 4})
    {
        test::SkierTestWorld world;
        SkierPhysics4* physics = Place(world, Version4Template(version), Phase::Racing);
        ASSERT_NE(physics, nullptr);
        // The code version stays 4 for either physicsVersion; the glide lookup follows the
        // template's number, not this one.
        EXPECT_EQ(physics->GetCodeVersion(), 4);
        for (float gp : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            // The ski's part at the racer's glide share: lerp(0.012, 0, share).
            const float ski = 0.012f + (0.0f - 0.012f) * physics->PlayerSettings.Glide;
            // These three values have to match the glide vector of the test template. Its largest,
            // 0.045, lies below the curve's lowest value, 0.1, so a lookup in the wrong table
            // cannot pass by chance.
            const Vector3 vector(0.045f, 0.035f, 0.02f);
            // The curve rises from 0.1 at 0 to 0.2 at 1 in a straight line, so ground property 0.5
            // gives 0.15.
            const float ground = version == 3 ? GroundConstants::Interpolate3(vector, gp) : 0.1f + 0.1f * gp;
            EXPECT_NEAR(physics->GlideFactor(gp), ground + ski, 1e-6f) << "version " << version << " at " << gp;
        }
    }
}

TEST(SkierPhysics3, SteeringLimitsScaleByTheSkisTurnFactorAtTheTurningShare)
{
    struct Case
    {
        const char* implementation;
        float turning;
        // The expected factor is lerp(0.8, 1.2, turning), so 0.5 gives 1.0. The SkierPhysics4 row
        // expects 0.6 even at full turning, which shows that it does not take this route.
        float agility;
    };
    // Ski TurnFactors (0.8, 1.2) in the test template.
    for (const Case& c : {Case{"SkierPhysics3", 1.0f, 1.2f}, Case{"SkierPhysics3", 0.0f, 0.8f},
                          Case{"SkierPhysics3", 0.5f, 1.0f}, Case{"SkierPhysics4", 1.0f, 0.6f}})
    {
        test::SkierTestWorld world;
        world.AddGround(0.0f);
        Json t = Version4Template(4);
        t["implementation"] = c.implementation;
        SkierPhysics4* physics = Place(world, t, Phase::Racing);
        ASSERT_NE(physics, nullptr);
        TrackPlayerSettings settings;
        settings.SkiSettings.Turning = c.turning;
        physics->SetPlayerSettings(settings);
        EXPECT_FLOAT_EQ(physics->AgilityFactor(), c.agility);
        // The arguments are ground property, forward pose and steering, in that order. Full
        // steering keeps the acceleration limit in charge: agility 1.2 gives 0.04 * 1.2 = 0.048
        // after the tick.
        physics->SetTestingValues(0.0f, 0.0f, 1.0f);
        world.Tick(*physics);
        // First tick from rest at neutral pose: the steering moves by the acceleration limit, lerp(0.05, 0.03, 0.5)
        // times the agility (the rate limit lerp(0.15, 0.1, 0.5) x agility is larger).
        EXPECT_NEAR(physics->GetCurrentBalance(), 0.04f * c.agility, 1e-6f) << c.implementation << " " << c.turning;
    }
}

TEST(SkierPhysics3, TheEdgeLimitGrowsWithTheEdgeCoefficientWithoutACap)
{
    struct Case
    {
        const char* implementation;
        float groundEdge;
        float expectedLimit;
    };
    // Upright (forward input 0): lerp(3, 2, 0) = 3 times edge coefficient times the weight; ski edge factor at the
    // default share is lerp(0.6, 1.2, share). The live model caps at three times the weight.
    const float ski = 0.6f + 0.6f * SkiSettings().Edges;
    // Edge 4 is far above the cap: even a ski factor of 0.6 would give 7.2 times the weight. The
    // same ground therefore separates the two implementations, the last row stopping at 3 * 70 *
    // 9.81 = 2060.1 N.
    for (const Case& c :
         {Case{"SkierPhysics3", 1.0f, 3.0f * 1.0f * ski * MASS * G},
          Case{"SkierPhysics3", 4.0f, 3.0f * 4.0f * ski * MASS * G}, Case{"SkierPhysics4", 4.0f, 3.0f * MASS * G}})
    {
        test::SkierTestWorld world;
        world.AddGround(0.0f);
        Json t = Version4Template(4);
        t["implementation"] = c.implementation;
        t["groundTable"]["MaxEdgeForces"] = {c.groundEdge, c.groundEdge, c.groundEdge};
        SkierPhysics4* physics = Place(world, t, Phase::Racing);
        ASSERT_NE(physics, nullptr);
        world.Tick(*physics, 20); // onto the legs
        physics->SetTestingValues(0.0f, 0.0f, 0.0f);
        // The heading is +z, so the x component is the sideways slip that the edges must correct.
        physics->Velocity = Vector3(3.0f, 0.0f, 10.0f);
        world.Tick(*physics);
        ASSERT_TRUE(physics->Balancer()->GroundContact());
        // demand = (q + 1) lat^2 500 with q = 0.5 here and lat = 3 m/s; the tick reports demand / limit.
        const float demand = 1.5f * 9.0f * 500.0f;
        // The reported ratio carries a sign for the side, hence fabs. Dividing the demand of 6750
        // by it recovers the limit: a ratio of about 3.277 means 2060.1 N.
        const float limit = demand / std::fabs(physics->RelativeCorrectionForce);
        EXPECT_NEAR(limit, c.expectedLimit, c.expectedLimit * 1e-4f) << c.implementation << " " << c.groundEdge;
    }
}

TEST(SkierPhysics3, LegsRestByTheOlderOffsetsAndTheUnsupportedOperationsChangeNothing)
{
    // A longer standing offset lifts the settled skier on version 4's balancer, not on the live one.
    auto settledHeight = [](const char* implementation, float offset)
    {
        test::SkierTestWorld world;
        world.AddGround(0.0f);
        Json t = Version4Template(4, Json{{"OffsetStandingPose", offset}, {"OffsetHockePose", offset}});
        t["implementation"] = implementation;
        SkierPhysics4* physics = Place(world, t, Phase::Prewarm);
        // The skier needs time to come to rest, since a height read while the legs still swing
        // would not depend on the offset alone.
        world.Tick(*physics, 300);
        return physics->GetPosition().y;
    };
    // The offset grows by 0.2, and half of that is enough to prove the lift without fixing the
    // exact rest height.
    EXPECT_GT(settledHeight("SkierPhysics3", 1.2f), settledHeight("SkierPhysics3", 1.0f) + 0.1f);
    // Exact equality holds because the offset does not enter the live calculation at all, so both
    // runs compute the same floats.
    EXPECT_EQ(settledHeight("SkierPhysics4", 1.2f), settledHeight("SkierPhysics4", 1.0f));

    test::SkierTestWorld world;
    world.AddGround(0.0f);
    SkierPhysics4* physics = Place(world, Version4Template(4), Phase::Racing);
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->GetComponent<SkierBalancer2>(), nullptr);
    // The component being present is not enough: the physics must also use it as its balancer.
    EXPECT_EQ(physics->Balancer(), physics->GetComponent<SkierBalancer2>());
    world.Tick(*physics, 5);
    const Vector3 position = physics->GetPosition();
    const Vector3 velocity = physics->Velocity;
    // No tick runs between the saved state and the comparisons below, so any difference could come
    // only from the two calls.
    engine::LogCapture log;
    physics->ApplyForce(Vector3(100.0f, 0.0f, 0.0f));
    physics->LerpTowardsPosition(Vector3(50.0f, 0.0f, 50.0f), 1.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ApplyForce is not implemented"));
    EXPECT_EQ(physics->Velocity, velocity);
    EXPECT_EQ(physics->GetPosition(), position);

    // Placed back at the start after a crash, the skier keeps racing (the phase stays).
    physics->Crash();
    physics->SetToStart();
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Racing);
    EXPECT_FALSE(physics->IsCrashing());
}

TEST(SkierPhysics3, RunsWithoutARaceOnItsOwnFrame)
{
    test::SkierTestWorld world;
    SkierPhysics4* physics = world.MakeSkier(Version4Template(3));
    ASSERT_NE(physics, nullptr);
    physics->Init(nullptr, nullptr, nullptr);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    // Set after Init, which can put the phase back; the skier must be racing when the frames run.
    physics->SetSimulationPhase(Phase::Racing);
    const float y0 = physics->GetPosition().y;
    for (int i = 0; i < 10; ++i)
    {
        world.Host.Step(0.02);
    }
    EXPECT_EQ(physics->TestFrame(), 10u);
    // There is no ground in this world, so falling proves that the ticks really simulate without a
    // race driver. SkierPhysics4 stays where it is in the same situation.
    EXPECT_LT(physics->GetPosition().y, y0);
}

TEST(SkierPhysics3, TemplatesNeedTheirV1TablesAndFromVersionFourTheGlideCurve)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(Json&);
        const char* error;
    };
    const Case cases[] = {
        {"V2 ground table", [](Json& t) { t["groundTable"] = test::CurveGroundTable(); },
         "needs V1 ground and ski tables"},
        {"version 4 without a curve", [](Json& t) { t["groundTable"].erase("GlideCoefficientCurve"); },
         "GlideCoefficientCurve, which is missing"},
    };
    for (const Case& c : cases)
    {
        engine::Scene scene("templates");
        Json t = Version4Template(4);
        c.change(t);
        auto built = SkierTemplateLoader::Build(t.dump(), *scene.CreateGameObject("skier"));
        // The error text exists only for a failed build, so the test must stop here if the build
        // succeeded.
        ASSERT_FALSE(built) << c.what;
        EXPECT_NE(built.Error().find(c.error), std::string::npos) << c.what << ": " << built.Error();
    }
    engine::Scene scene("templates");
    Json t = Version4Template(3);
    // The same removal that fails for version 4 above must pass for version 3, which pins the
    // check to the version number.
    t["groundTable"].erase("GlideCoefficientCurve");
    EXPECT_TRUE(SkierTemplateLoader::Build(t.dump(), *scene.CreateGameObject("skier")))
        << "version 3 glides by the vector and needs no curve";
}

} // namespace
} // namespace korveld
