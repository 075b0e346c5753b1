/*
 * Checks a banner held between two poles, simulated as a left and a right edge that each keep a
 * list of joint angles. A test sets up a template, places a copy of it and runs one frame so that
 * the mesh exists; ApplyHit then bends the edges and further frames let them swing back. The
 * checks cover the mesh layout, how a hit is shared between the edges, the angle limit,
 * repeatability and the return to rest. The last test reads the real banner settings instead of
 * made-up ones.
 */
#include "game/course/DoublePoleFlagSim.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/Flag.h"
#include "tests/game/course/PoleSimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

class DoublePoleFlagSimTest : public test_support::PoleSimFixture
{
protected:
    /// A four-segment banner template: 1.2 m wide, 2 m high.
    DoublePoleFlagSim* FourSegmentTemplate()
    {
        DoublePoleFlagSim* sim = MakeTemplate<DoublePoleFlagSim>("banner");
        sim->Width = 1.2f;
        sim->Height = 2.0f;
        sim->SegmentCount = 4;
        sim->SpringConstant = 40.0f;
        sim->DampenConstant = 3.0f;
        sim->AngleLimit = 0.8f;
        sim->Material = std::make_shared<engine::Material>("PoleBlue");
        return sim;
    }

    static void ExpectAngles(const std::vector<float>& actual, const std::vector<float>& expected, float leftRight)
    {
        // A failed size check leaves only this helper, not the calling test, and keeps the loop
        // from reading past the end of a shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "leftRight " << leftRight << " joint " << i;
        }
    }
};

TEST_F(DoublePoleFlagSimTest, StartBuildsAFlatBannerBetweenTwoEdges)
{
    DoublePoleFlagSim* sim = Place(*FourSegmentTemplate());
    // Start runs in this first frame and builds the mesh, so the frame has to come before the mesh
    // is read or the banner is hit.
    Frame();
    const auto& mesh = sim->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_EQ(sim->GetComponent<engine::MeshFilter>()->GetSharedMesh(), mesh);
    EXPECT_EQ(sim->GetComponent<engine::MeshRenderer>()->GetSharedMaterial(), sim->Material);
    EXPECT_FLOAT_EQ(sim->GetRadius(), 0.6f);

    // Four segments have five rows of two vertices, left then right, which makes 10. Rows lie 2.0
    // / 4 = 0.5 m apart, and v runs from 0 at the bottom to 1 at the top.
    ASSERT_EQ(mesh->GetVertexCount(), 10);
    for (int k = 0; k <= 4; ++k)
    {
        const float y = 0.5f * static_cast<float>(k);
        const float v = static_cast<float>(k) / 4.0f;
        EXPECT_EQ(mesh->GetVertices()[2 * k], Vector3(-0.6f, y, 0.0f)) << k;
        EXPECT_EQ(mesh->GetVertices()[2 * k + 1], Vector3(0.6f, y, 0.0f)) << k;
        EXPECT_EQ(mesh->GetUV()[2 * k], Vector2(0.0f, v));
        EXPECT_EQ(mesh->GetUV()[2 * k + 1], Vector2(1.0f, v));
        EXPECT_EQ(mesh->GetNormals()[2 * k], Vector3(0, 0, 1));
        EXPECT_EQ(mesh->GetNormals()[2 * k + 1], Vector3(0, 0, 1));
    }
    const std::vector<int> triangles = mesh->GetTriangles(0);
    // Two triangles per segment give 4 * 2 * 3 = 24 indices. Entries 6 to 11 belong to the second
    // segment, which joins vertices 2 and 3 of row 1 to vertices 4 and 5 of row 2.
    ASSERT_EQ(triangles.size(), 24u);
    EXPECT_EQ(std::vector<int>(triangles.begin() + 6, triangles.begin() + 12), (std::vector<int>{2, 4, 3, 3, 4, 5}));
}

TEST_F(DoublePoleFlagSimTest, HitWeightsEachEdgeByTheContactSide)
{
    // N = 4, intensity 0.1: a full-weight edge takes -0.1, -0.175, -0.225, -0.25; the top keeps 0.
    const std::vector<float> full = {-0.1f, -0.175f, -0.225f, -0.25f, 0.0f};
    // The steps between the full-weight joints shrink evenly: 0.1, 0.075, 0.05, 0.025. This list
    // is the same one times 0.7, so -0.175 becomes -0.1225.
    const std::vector<float> seventy = {-0.07f, -0.1225f, -0.1575f, -0.175f, 0.0f};
    const std::vector<float> none(5, 0.0f);
    struct Case
    {
        float leftRight;
        const std::vector<float>& left;
        const std::vector<float>& right;
    };
    // The sign of leftRight picks the edge that loses weight: -0.3 leaves the left edge full and
    // the right edge at 1 - 0.3 = 0.7. From a distance of 1 the weaker edge gets nothing, and 1.5
    // or -2 must not turn its weight negative.
    const Case cases[] = {
        {0.0f, full, full}, {-0.3f, full, seventy}, {0.3f, seventy, full},
        {1.0f, none, full}, {1.5f, none, full},     {-2.0f, full, none},
    };
    for (const Case& c : cases)
    {
        // A fresh banner for each case keeps the bend of one hit out of the next.
        DoublePoleFlagSim* sim = Place(*FourSegmentTemplate());
        Frame();
        sim->ApplyHit(c.leftRight, 0.1f);
        EXPECT_TRUE(sim->IsSimulating());
        ExpectAngles(sim->LeftAngles(), c.left, c.leftRight);
        ExpectAngles(sim->RightAngles(), c.right, c.leftRight);
    }
}

TEST_F(DoublePoleFlagSimTest, BothEdgesStopTogether)
{
    DoublePoleFlagSim* sim = Place(*FourSegmentTemplate());
    Frame();
    // The left edge is touched so lightly that on its own it would stop after one step; the right edge's
    // swing keeps the banner as a whole moving.
    sim->ApplyHit(0.995f, 0.1f);
    // The left edge's weight is 1 - 0.995 = 0.005, so its first joint starts at about -0.0005. It
    // must be bent at all for the checks below to mean anything.
    const float leftBefore = sim->LeftAngles()[0];
    ASSERT_LT(leftBefore, 0.0f);
    Frame();
    ASSERT_TRUE(sim->IsSimulating());
    // Not zero shows that the edge was not put to rest on its own; not the old value shows that it
    // was still stepped.
    EXPECT_NE(sim->LeftAngles()[0], 0.0f);
    EXPECT_NE(sim->LeftAngles()[0], leftBefore);
}

TEST_F(DoublePoleFlagSimTest, SwingStaysWithinTheLimitRepeatsExactlyAndComesToRest)
{
    DoublePoleFlagSim* templ = FourSegmentTemplate();
    templ->AngleLimit = 0.3f;
    templ->GetGameObject()->AddComponent<Flag>();
    DoublePoleFlagSim* a = Place(*templ);
    DoublePoleFlagSim* b = Place(*templ);
    Frame();
    const std::vector<Vector3> straight = a->GetMesh()->GetVertices();
    // A hard hit through the pole (intensity 0.1 scaled by a large contact) and the same on the twin.
    for (DoublePoleFlagSim* sim : {a, b})
    {
        sim->ApplyHit(-0.4f, 1.0f);
    }
    int frames = 0;
    // The cap ends the loop if the swing never settles, and the check after the loop then fails.
    while (a->IsSimulating() && frames < 1200)
    {
        // Every third frame is twice as long, so the limit and the match between the twins must
        // hold under uneven steps.
        Frame(frames % 3 == 0 ? 1.0 / 30 : 1.0 / 60);
        ++frames;
        ASSERT_EQ(a->IsSimulating(), b->IsSimulating()) << frames;
        for (const auto* edges : {&a->LeftAngles(), &a->RightAngles()})
        {
            // The limit applies to the running sum along the edge, not to single joints: two
            // joints of 0.2 would already break a limit of 0.3.
            float sum = 0.0f;
            for (float angle : *edges)
            {
                sum += angle;
                ASSERT_LE(std::fabs(sum), 0.3f + 1e-6f) << frames;
            }
        }
        // Comparing bytes demands identical floats with no tolerance. Each edge has 5 angles, one
        // per row of the four-segment mesh.
        ASSERT_EQ(0, std::memcmp(a->LeftAngles().data(), b->LeftAngles().data(), 5 * sizeof(float))) << frames;
        ASSERT_EQ(0, std::memcmp(a->RightAngles().data(), b->RightAngles().data(), 5 * sizeof(float))) << frames;
        ASSERT_EQ(0, std::memcmp(a->LeftPrevAngles().data(), b->LeftPrevAngles().data(), 5 * sizeof(float)));
        ASSERT_EQ(0, std::memcmp(a->RightPrevAngles().data(), b->RightPrevAngles().data(), 5 * sizeof(float)));
    }
    EXPECT_FALSE(a->IsSimulating());
    // Thirty frames are 10 of 1/30 s and 20 of 1/60 s, about 0.67 s, so a swing that dies almost
    // at once fails here.
    EXPECT_GT(frames, 30);
    // Rest has to restore the starting vertices exactly; a small leftover bend would fail.
    EXPECT_EQ(a->GetMesh()->GetVertices(), straight);
    EXPECT_EQ(b->GetMesh()->GetVertices(), straight);
}

TEST_F(DoublePoleFlagSimTest, FrameWithoutTimeChangesNothing)
{
    DoublePoleFlagSim* sim = Place(*FourSegmentTemplate());
    Frame();
    sim->ApplyHit(0.2f, 0.1f);
    Frame();
    const std::vector<float> left = sim->LeftAngles();
    const std::vector<float> right = sim->RightPrevAngles();
    // The change count also catches a mesh that is rewritten with the same vertices.
    const auto changes = sim->GetMesh()->GetChangeCount();
    Frame(0.0);
    EXPECT_EQ(sim->LeftAngles(), left);
    EXPECT_EQ(sim->RightPrevAngles(), right);
    EXPECT_EQ(sim->GetMesh()->GetChangeCount(), changes);
}

TEST_F(DoublePoleFlagSimTest, BannerTemplatesGiveHalfTheirWidthToTheGate)
{
    const nlohmann::json poles = PoleEntries();
    for (const char* name : {"GateBannerRed", "GateBannerBlue"})
    {
        const nlohmann::json& entry = poles.at(name);
        ASSERT_EQ(entry.at("simulation"), "DoublePoleFlagSim");
        DoublePoleFlagSim* sim = MakeTemplate<DoublePoleFlagSim>(name);
        ReadSettings(*sim, entry);
        EXPECT_EQ(sim->Width, entry.at("Width").get<float>()) << name;
        EXPECT_EQ(sim->Height, entry.at("Height").get<float>()) << name;
        EXPECT_EQ(sim->SegmentCount, entry.at("SegmentCount").get<int>()) << name;
        EXPECT_EQ(sim->SpringConstant, entry.at("SpringConstant").get<float>()) << name;
        EXPECT_EQ(sim->DampenConstant, entry.at("DampenConstant").get<float>()) << name;
        EXPECT_EQ(sim->AngleLimit, entry.at("AngleLimit").get<float>()) << name;
        EXPECT_EQ(sim->Material, source.Materials.at(entry.at("Material").get<std::string>()));
        Flag* flag = sim->GetGameObject()->AddComponent<Flag>();
        // The flag takes its radius from the simulation on its object, which reports half the
        // width. The fixed 0.5 therefore also holds both banners' data to a width of 1 m.
        EXPECT_FLOAT_EQ(flag->Radius(), 0.5f) << name;
    }
}

} // namespace
} // namespace korveld
