/*
 * Checks the mesh a snow edge generates along a line of points and when its object is shown. The
 * tests configure a component through Make, then drive it with SetInUse, which builds or drops the
 * mesh, and UpdateLod, which shows or hides the object by viewer distance. The build reads the
 * points and the scale, so both must be set before SetInUse(true).
 */
#include "game/world/area/SnowEdgePlacement.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigData.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

class SnowEdgePlacementTest : public ::testing::Test
{
protected:
    SnowEdgePlacement* Make(std::vector<Vector3> points, Vector2 scale)
    {
        auto* edge = scene.CreateGameObject("snow edge")->AddComponent<SnowEdgePlacement>();
        edge->Points = std::move(points);
        edge->Scale = scale;
        return edge;
    }

    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    // A reference into host, so host has to stay declared above it: members are initialised in
    // declaration order.
    engine::Scene& scene = host.GetScenes().CreateScene("slope");
    ConfigData config;
    engine::LogCapture quiet;
};

TEST_F(SnowEdgePlacementTest, MeshSizesFollowTheLineLengthAndTheRowSpacing)
{
    struct Case
    {
        float length;
        float spacing;
        int spans;
    };
    // Spans are length divided by spacing, rounded up: 9.5 / 2 = 4.75 gives 5, 10.1 / 2 = 5.05
    // gives 6, and a line shorter than one spacing still gets 1.
    const std::vector<Case> cases = {{9.5f, 2.0f, 5}, {10.0f, 2.0f, 5}, {10.1f, 2.0f, 6}, {3.0f, 5.0f, 1}};
    for (const Case& c : cases)
    {
        SnowEdgePlacement* edge = Make({{0, 0, 0}, {0, 0, c.length * 0.5f}, {0, 0, c.length}}, {c.spacing, 1});
        // A fresh capture for each case, so an error logged by an earlier case cannot satisfy the
        // check below.
        engine::LogCapture log;
        edge->SetInUse(true);
        ASSERT_NE(edge->GeneratedMesh(), nullptr);
        // Six vertices a row and one more row than spans: 5 spans give 36 vertices. Five quads
        // join neighbouring rows, hence 30 indices a span.
        EXPECT_EQ(edge->GeneratedMesh()->GetVertexCount(), 6 * (c.spans + 1)) << c.length;
        EXPECT_EQ(edge->GeneratedMesh()->GetTriangles().size(), static_cast<std::size_t>(30 * c.spans));
        EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "could not find terrain manager in scene"));
        EXPECT_EQ(edge->Center2d(), Vector2(0, c.length / 2.0f));
        EXPECT_FLOAT_EQ(edge->BoundingRadius(), c.length / 2.0f);
    }
}

TEST_F(SnowEdgePlacementTest, TheBankRisesOverTheFirstAndLastFiveMetres)
{
    ground.Height = [](float, float) { return 3.0f; };
    SnowEdgePlacement* edge = Make({{0, 0, 0}, {0, 0, 30}}, {1, 1});
    edge->SetInUse(true);
    const auto& v = edge->GeneratedMesh()->GetVertices();
    ASSERT_EQ(v.size(), 31u * 6u);
    // Subtracting the 3 m ground leaves the height of the bank alone.
    auto rowTop = [&](int row) { return v[static_cast<std::size_t>(row * 6 + 1)].y - 3.0f; };
    EXPECT_FLOAT_EQ(rowTop(0), 0.0f) << "first row flat on the ground line";
    EXPECT_FLOAT_EQ(rowTop(30), 0.0f) << "last row flat";
    // Row 2 lies 2 m in: taper 0.4 times a random height of 0.5 .. 1.3.
    EXPECT_GT(rowTop(2), 0.4f * 0.5f - 1e-4f);
    EXPECT_LT(rowTop(2), 0.4f * 1.3f + 1e-4f);
    // Row 15 is 15 m from both ends, past the taper, so the full random height of at least 0.5
    // applies.
    EXPECT_GT(rowTop(15), 0.5f - 1e-4f);
    // The outer foot lies Scale.x to the side of the line, the edge on it.
    EXPECT_NEAR(std::fabs(v[15 * 6 + 0].x), 1.0f, 1e-4f);
    EXPECT_NEAR(v[15 * 6 + 2].x, 0.0f, 1e-4f);
}

TEST_F(SnowEdgePlacementTest, EveryUseRebuildsAndLeavingUseFreesTheMesh)
{
    SnowEdgePlacement* edge = Make({{0, 0, 0}, {0, 0, 10}}, {2, 1});
    edge->SetInUse(true);
    const auto first = edge->GeneratedMesh();
    edge->SetInUse(true);
    EXPECT_NE(edge->GeneratedMesh(), first);
    ASSERT_NE(edge->HighRoot, nullptr);
    EXPECT_EQ(edge->HighRoot->GetName(), "High");

    edge->SetInUse(false);
    EXPECT_EQ(edge->GeneratedMesh(), nullptr);
    EXPECT_FALSE(edge->GetGameObject()->IsActiveSelf());
    // Activated directly on the object, so the component still counts itself hidden; the force
    // argument must hide it regardless.
    edge->GetGameObject()->SetActive(true);
    edge->SetVisible(false, true);
    EXPECT_FALSE(edge->GetGameObject()->IsActiveSelf()) << "a forced hide deactivates again";
}

TEST_F(SnowEdgePlacementTest, LevelOfDetailShowsWithinTheLowDistanceOnlyWhileInUse)
{
    SnowEdgePlacement* edge = Make({{0, 0, 0}, {0, 0, 10}}, {2, 1});
    edge->UpdateLod({0, 5}, nullptr, &config);
    EXPECT_FALSE(edge->IsVisible());
    edge->SetInUse(true);
    const float low = config.SlopeObjectLowVisibleDistance();
    // The line's centre is at z 5 and its radius is 5, so this viewer is low - 1 from the edge of
    // the bounding circle.
    edge->UpdateLod({0, 5 + 5 + low - 1}, nullptr, &config);
    EXPECT_TRUE(edge->IsVisible());
    edge->UpdateLod({0, 5 + 5 + low + 1}, nullptr, &config);
    EXPECT_FALSE(edge->IsVisible());
    EXPECT_EQ(edge->Points2d(), (std::vector<Vector2>{{0, 0}, {0, 10}}));
}

TEST_F(SnowEdgePlacementTest, TooFewPointsBuildNothing)
{
    SnowEdgePlacement* edge = Make({{0, 0, 0}}, {2, 1});
    edge->SetInUse(true);
    EXPECT_EQ(edge->GeneratedMesh(), nullptr);
    EXPECT_EQ(edge->HighRoot, nullptr);
    // Being in use does not depend on a mesh having been built.
    EXPECT_TRUE(edge->IsInUse());
}

} // namespace
} // namespace korveld
