/*
 * Checks a bending pole simulation over its whole life: building the tube mesh, taking hits,
 * swinging, coming to rest, being copied and being destroyed. The usual path is a template from
 * the fixture, a copy made with Place, then Frame, since the mesh exists only after the first
 * frame. A hit changes the joint angles at once, and the following frames carry them into joint
 * positions and mesh vertices until the pole rests. The pole data test differs: it reads settings
 * into templates and hands their flags to a gate without running a frame.
 */
#include "game/course/SinglePoleFlagSim.h"

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/Flag.h"
#include "game/course/FlagPair.h"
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

class SinglePoleFlagSimTest : public test_support::PoleSimFixture
{
protected:
    /// A four-segment pole template: 2 m high, radius 0.1 m, a loose limit.
    SinglePoleFlagSim* FourSegmentTemplate()
    {
        // The returned object is the template, not a placed pole, so a test can still change
        // fields or add components before Place copies it.
        SinglePoleFlagSim* sim = MakeTemplate<SinglePoleFlagSim>("pole");
        sim->Height = 2.0f;
        sim->Radius = 0.1f;
        sim->SegmentCount = 4;
        sim->SpringConstant = 60.0f;
        sim->DampenConstant = 4.0f;
        sim->AngleLimit = 1.2f;
        sim->Material = std::make_shared<engine::Material>("PoleRed");
        return sim;
    }

    /// Every vertex of a straight pole of that template: rings 0.5 m apart around the y axis.
    static std::vector<Vector3> StraightVertices(float height, float radius, int segments)
    {
        std::vector<Vector3> out;
        for (int k = 0; k <= segments; ++k)
        {
            // Joints include both ends, so four segments give five rings and 15 vertices. For k =
            // 1 the height is 2.0 * 1 / 4 = 0.5 m.
            const Vector3 joint(0.0f, height * static_cast<float>(k) / static_cast<float>(segments), 0.0f);
            // The corner order must match the mesh, since the comparison goes index by index:
            // corner c of ring k is vertex 3 * k + c. With radius 0.1 this corner lies at about
            // (-0.0707, -0.0707) in x and z.
            out.push_back(joint + Vector3(-1, 0, -1).Normalized() * radius);
            out.push_back(joint + Vector3(1, 0, -1).Normalized() * radius);
            out.push_back(joint + Vector3(0, 0, 1) * radius);
        }
        return out;
    }

    static void ExpectVertices(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected)
    {
        // The size check guards the indexing below. A failed ASSERT leaves only this helper, so
        // the calling test carries on.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << i;
            EXPECT_NEAR(actual[i].z, expected[i].z, 1e-5f) << i;
        }
    }
};

TEST_F(SinglePoleFlagSimTest, StartBuildsAStraightThreeSidedTube)
{
    SinglePoleFlagSim* sim = Place(*FourSegmentTemplate());
    ASSERT_NE(sim, nullptr);
    // An existing renderer is taken, not doubled.
    sim->GetGameObject()->AddComponent<engine::MeshRenderer>();
    Frame();

    const auto& mesh = sim->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_EQ(sim->GetGameObject()->GetComponents<engine::MeshRenderer>().size(), 1u);
    const auto* renderer = sim->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->GetSharedMaterial(), sim->Material);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(sim->GetComponent<engine::MeshFilter>()->GetSharedMesh(), mesh);

    ExpectVertices(mesh->GetVertices(), StraightVertices(2.0f, 0.1f, 4));
    ASSERT_EQ(mesh->GetNormals().size(), 15u);
    ASSERT_EQ(mesh->GetUV().size(), 15u);
    // The texture's u runs 0, 0.5, 1 around the ring and v rises by 0.25 per ring. Quarters are
    // exact in float, so plain equality works.
    for (int k = 0; k <= 4; ++k)
    {
        const float v = static_cast<float>(k) / 4.0f;
        EXPECT_EQ(mesh->GetUV()[3 * k], Vector2(0.0f, v));
        EXPECT_EQ(mesh->GetUV()[3 * k + 1], Vector2(0.5f, v));
        EXPECT_EQ(mesh->GetUV()[3 * k + 2], Vector2(1.0f, v));
        EXPECT_EQ(mesh->GetNormals()[3 * k], Vector3(-1, 0, -1).Normalized());
        EXPECT_EQ(mesh->GetNormals()[3 * k + 1], Vector3(1, 0, -1).Normalized());
        EXPECT_EQ(mesh->GetNormals()[3 * k + 2], Vector3(0, 0, 1));
    }
    const std::vector<int> triangles = mesh->GetTriangles(0);
    // Three sides of two triangles give 6 * 3 = 18 indices per segment, 72 in all. The check must
    // stop the test on failure, because the next step goes 18 back from the end.
    ASSERT_EQ(triangles.size(), 4u * 18u);
    // The last segment (ring 3 = 9, 10, 11; ring 4 = 12, 13, 14): two triangles per side.
    const std::vector<int> last(triangles.end() - 18, triangles.end());
    // The third side closes the tube by joining corner 11 back to 9 and 14 back to 12, without a
    // duplicated seam vertex.
    EXPECT_EQ(last, (std::vector<int>{9, 12, 10, 10, 12, 13, 10, 13, 11, 11, 13, 14, 11, 14, 9, 9, 14, 12}));
    EXPECT_FALSE(sim->IsSimulating());
}

TEST_F(SinglePoleFlagSimTest, AHitThroughThePoleSwingsItAndItComesBackToRest)
{
    SinglePoleFlagSim* templ = FourSegmentTemplate();
    // The flag goes on the template before Place, so that the copy already carries it and its hit
    // reaches the copied simulation.
    templ->GetGameObject()->AddComponent<Flag>();
    SinglePoleFlagSim* sim = Place(*templ);
    Flag* placed = sim->GetComponent<Flag>();
    Frame();
    const std::vector<Vector3> straight = sim->GetMesh()->GetVertices();

    // The gate test sees the simulation's radius.
    EXPECT_FLOAT_EQ(placed->Radius(), 0.1f);
    engine::LogCapture log; // the pole has no audio source: logged, and it still swings
    placed->Hit(-0.7f);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "could not find flag audio source"));
    ASSERT_TRUE(sim->IsSimulating());
    // Read before the next frame: the hit itself writes the angles, larger at joint 3 than at the
    // foot.
    EXPECT_NEAR(sim->Angles()[0], 0.1f, 1e-6f);
    EXPECT_NEAR(sim->Angles()[3], 0.25f, 1e-6f);

    Frame();
    // Bent towards -z, and the mesh follows in the same frame.
    EXPECT_LT(sim->Positions().back().z, -0.1f);
    // The last vertex is the top ring's +z corner, at z = 0.1 when straight, so it has to pass
    // below 0 here.
    EXPECT_LT(sim->GetMesh()->GetVertices().back().z, straight.back().z - 0.1f);

    // Starts at 1 for the frame already run after the hit. The limit of 1200 ends the loop if the
    // pole never settles.
    int frames = 1;
    while (sim->IsSimulating() && frames < 1200)
    {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(sim->IsSimulating());
    EXPECT_GT(frames, 30);  // it swings for a while ...
    EXPECT_LT(frames, 600); // ... and stops within ten seconds
    // Exact zeros, with no tolerance: a tiny leftover in either array fails, and so do vertices
    // that only come close to the straight pole.
    for (std::size_t i = 0; i < sim->Angles().size(); ++i)
    {
        EXPECT_EQ(sim->Angles()[i], 0.0f) << i;
        EXPECT_EQ(sim->PrevAngles()[i], 0.0f) << i;
    }
    EXPECT_EQ(sim->GetMesh()->GetVertices(), straight);
    // At rest nothing is rebuilt any more.
    const auto changes = sim->GetMesh()->GetChangeCount();
    Frame();
    EXPECT_EQ(sim->GetMesh()->GetChangeCount(), changes);
}

TEST_F(SinglePoleFlagSimTest, FrameWithoutTimeChangesNothing)
{
    SinglePoleFlagSim* sim = Place(*FourSegmentTemplate());
    Frame();
    // The pole must be moving first, as a resting one would keep its state whatever the frame did.
    sim->ApplyHit(0.0f, 0.1f);
    Frame();
    // Copied by value, so the frame below cannot alter the reference.
    const std::vector<float> angles = sim->Angles();
    const std::vector<float> prev = sim->PrevAngles();
    const auto changes = sim->GetMesh()->GetChangeCount();
    Frame(0.0);
    EXPECT_EQ(sim->Angles(), angles);
    EXPECT_EQ(sim->PrevAngles(), prev);
    EXPECT_TRUE(sim->IsSimulating());
    EXPECT_EQ(sim->GetMesh()->GetChangeCount(), changes);
}

TEST_F(SinglePoleFlagSimTest, SameHitsAndFramesGiveTheSameStates)
{
    SinglePoleFlagSim* templ = FourSegmentTemplate();
    SinglePoleFlagSim* a = Place(*templ);
    SinglePoleFlagSim* b = Place(*templ);
    Frame();
    // Uneven frames, and a second hit while the pole still swings.
    const double frames[] = {1.0 / 60, 1.0 / 30, 1.0 / 144, 0.05, 1.0 / 60, 0.0, 1.0 / 90};
    a->ApplyHit(0.4f, 0.1f);
    b->ApplyHit(0.4f, 0.1f);
    for (int f = 0; f < 140; ++f)
    {
        if (f == 20)
        {
            a->ApplyHit(-0.2f, 0.3f);
            b->ApplyHit(-0.2f, 0.3f);
        }
        Frame(frames[f % 7]);
        ASSERT_EQ(a->IsSimulating(), b->IsSimulating()) << f;
        // Compares bits rather than values, so even 0.0 against -0.0 counts as a difference.
        // ASSERT stops at the first frame that differs and prints its number.
        ASSERT_EQ(0, std::memcmp(a->Angles().data(), b->Angles().data(), a->Angles().size() * sizeof(float))) << f;
        ASSERT_EQ(0, std::memcmp(a->PrevAngles().data(), b->PrevAngles().data(), a->Angles().size() * sizeof(float)))
            << f;
    }
    EXPECT_TRUE(a->IsSimulating()); // the schedule really covers a swing
    EXPECT_EQ(a->GetMesh()->GetVertices(), b->GetMesh()->GetVertices());
}

TEST_F(SinglePoleFlagSimTest, CopiesTakeTheSettingsButNotTheState)
{
    SinglePoleFlagSim* templ = FourSegmentTemplate();
    // A template hit before it ever ran makes its state without a mesh.
    templ->ApplyHit(0.0f, 0.1f);
    EXPECT_EQ(templ->GetMesh(), nullptr);

    SinglePoleFlagSim* a = Place(*templ);
    SinglePoleFlagSim* b = Place(*templ);
    Frame();
    for (SinglePoleFlagSim* copy : {a, b})
    {
        EXPECT_EQ(copy->Height, 2.0f);
        EXPECT_EQ(copy->Radius, 0.1f);
        EXPECT_EQ(copy->SegmentCount, 4);
        EXPECT_EQ(copy->Material, templ->Material);
        EXPECT_FALSE(copy->IsSimulating());
        // Five angles for four segments, one per joint. All are zero although the template was hit
        // before it was copied.
        EXPECT_EQ(copy->Angles(), std::vector<float>(5, 0.0f));
    }
    ASSERT_NE(a->GetMesh(), nullptr);
    // Each copy needs its own mesh, otherwise bending one pole would bend the other.
    EXPECT_NE(a->GetMesh(), b->GetMesh());
    a->ApplyHit(0.0f, 0.1f);
    Frame();
    EXPECT_TRUE(a->IsSimulating());
    EXPECT_EQ(b->Angles(), std::vector<float>(5, 0.0f));
}

TEST_F(SinglePoleFlagSimTest, AHitBeforeTheFirstFrameStillSwingsOnceStarted)
{
    SinglePoleFlagSim* sim = Place(*FourSegmentTemplate());
    ASSERT_EQ(sim->GetMesh(), nullptr); // not started yet
    sim->ApplyHit(0.0f, 0.1f);
    Frame();
    ASSERT_NE(sim->GetMesh(), nullptr);
    EXPECT_TRUE(sim->IsSimulating());
    // A straight pole has this vertex at z = 0.1, so the early hit must have moved it by more than
    // 0.2 m in the first frame.
    EXPECT_LT(sim->GetMesh()->GetVertices().back().z, -0.1f);
}

TEST_F(SinglePoleFlagSimTest, SlalomPoleTemplatesGiveTheirRadiusToTheGate)
{
    const nlohmann::json poles = PoleEntries();
    for (const char* name : {"SlalomPoleRed", "SlalomPoleBlue"})
    {
        const nlohmann::json& entry = poles.at(name);
        ASSERT_EQ(entry.at("simulation"), "SinglePoleFlagSim");
        SinglePoleFlagSim* sim = MakeTemplate<SinglePoleFlagSim>(name);
        ReadSettings(*sim, entry);
        EXPECT_EQ(sim->Height, entry.at("Height").get<float>()) << name;
        EXPECT_EQ(sim->Radius, entry.at("Radius").get<float>()) << name;
        EXPECT_EQ(sim->SegmentCount, entry.at("SegmentCount").get<int>()) << name;
        EXPECT_EQ(sim->SpringConstant, entry.at("SpringConstant").get<float>()) << name;
        EXPECT_EQ(sim->DampenConstant, entry.at("DampenConstant").get<float>()) << name;
        EXPECT_EQ(sim->AngleLimit, entry.at("AngleLimit").get<float>()) << name;
        ASSERT_NE(sim->Material, nullptr) << name;
        EXPECT_EQ(sim->Material, source.Materials.at(entry.at("Material").get<std::string>()));

        Flag* right = sim->GetGameObject()->AddComponent<Flag>();
        Flag* left = MakeTemplate<SinglePoleFlagSim>("other")->GetGameObject()->AddComponent<Flag>();
        // Both poles of the gate get the same entry, so their radii agree.
        ReadSettings(*left->GetComponent<SinglePoleFlagSim>(), entry);
        right->SetPosDirScale(Vector3(2, 0, 0), Vector3::Forward(), 1.0f);
        left->SetPosDirScale(Vector3(-2, 0, 0), Vector3::Forward(), 1.0f);
        // Declared before the gate, which receives its address, so it outlives the gate.
        TrackDefinition::ControlPoint cp;
        const FlagPair gate(right, left, &cp);
        // Compared with a fixed 0.05 m rather than with the entry's own radius.
        EXPECT_FLOAT_EQ(gate.FlagRadius(), 0.05f) << name;
    }
}

TEST_F(SinglePoleFlagSimTest, SegmentCountOutsideTheRangeIsLimited)
{
    struct Case
    {
        int requested;
        int used;
    };
    // Zero and negative counts become 1 and the huge one 256, which gives 3 * 2 = 6 and 3 * 257 =
    // 771 vertices.
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{100000, 256}})
    {
        SinglePoleFlagSim* templ = FourSegmentTemplate();
        templ->SegmentCount = c.requested;
        // Opened before Place to catch the warning whether placing or the first frame logs it. A
        // new capture for each case keeps an earlier warning from counting.
        engine::LogCapture log;
        SinglePoleFlagSim* sim = Place(*templ);
        Frame();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SinglePoleFlagSim segment count out of range"))
            << c.requested;
        ASSERT_NE(sim->GetMesh(), nullptr);
        EXPECT_EQ(sim->GetMesh()->GetVertexCount(), 3 * (c.used + 1)) << c.requested;
        sim->ApplyHit(0.0f, 0.1f);
        Frame();
        EXPECT_TRUE(std::isfinite(sim->Positions().back().z)) << c.requested;
    }
}

TEST_F(SinglePoleFlagSimTest, DestroyingTheSimulationTakesItsMeshAlong)
{
    SinglePoleFlagSim* sim = Place(*FourSegmentTemplate());
    Frame();
    // Fetched while the simulation still exists, as sim must not be used after it is destroyed.
    // The filter is a separate component and stays.
    engine::MeshFilter* filter = sim->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter->GetSharedMesh(), nullptr);
    engine::DestroyImmediate(sim);
    EXPECT_EQ(filter->GetSharedMesh(), nullptr);
    // One more frame runs without the simulation. No expectation follows, so it can only fail by
    // crashing or throwing.
    Frame();
}

} // namespace
} // namespace korveld
