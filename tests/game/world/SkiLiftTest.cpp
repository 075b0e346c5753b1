/*
 * Checks the rope loop of a ski lift and the gondolas hung on it. The loop climbs from the valley
 * station over the masts to the mountain station and returns on the other side, and a distance
 * along it is turned into a position and a rotation. The fixture builds a 500 m lift without
 * masts, climbing at x = 2 and descending at x = -2. Rope segments are derived data, so they have
 * to be generated again after the masts change.
 */
#include "game/world/SkiLift.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/world/LiftRopeAttachment.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Quaternion;
using engine::Vector3;

class SkiLiftTest : public ::testing::Test
{
protected:
    /// A station or mast whose attachment points lie at `left` and `right` (world).
    LiftRopeAttachment* Attachment(const std::string& name, const Vector3& left, const Vector3& right)
    {
        engine::GameObject* object = scene.CreateGameObject(name);
        // The parent goes to the midpoint before the children are placed by world position; moving
        // it afterwards would drag both points along.
        object->GetTransform()->SetPosition((left + right) / 2.0f);
        auto* a = object->AddComponent<LiftRopeAttachment>();
        a->LeftRopeAttachment = object->CreateChild("left")->GetTransform();
        a->LeftRopeAttachment->SetPosition(left);
        a->RightRopeAttachment = object->CreateChild("right")->GetTransform();
        a->RightRopeAttachment->SetPosition(right);
        return a;
    }

    void SetUp() override
    {
        lift = scene.CreateGameObject("lift")->AddComponent<SkiLift>();
        // The valley station faces away from the mountain: its right point lies on the climbing side (+x).
        lift->ValleyStation = Attachment("valley", {-2, 0, 0}, {2, 0, 0});
        // Turned round against the valley station: its left point lies at x = 2, so the climbing
        // rope runs from the valley's right point to the mountain's left one.
        lift->MountainStation = Attachment("mountain", {2, 0, 500}, {-2, 0, 500});
        lift->RopesRoot = lift->GetGameObject()->CreateChild("ropes");
        lift->GondolasRoot = lift->GetGameObject()->CreateChild("gondolas");
        engine::GameObject* templates = scene.CreateGameObject("templates");
        // The inactive parent keeps the gondola template itself out of the running scene.
        templates->SetActive(false);
        lift->GondolaPrefab = templates->CreateChild("gondola")->AddComponent<GondolaAttachment>();
    }

    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("lift");
    SkiLift* lift = nullptr;
};

TEST_F(SkiLiftTest, ALiftWithoutMastsHasTwoPointRopesAndALoopOfTwoSegments)
{
    // Index -1 means the valley station, and an index at or past the number of masts means the
    // mountain station; `true` selects the climbing side.
    EXPECT_EQ(lift->GetAttachmentPosition(-1, true), Vector3(2, 0, 0));
    EXPECT_EQ(lift->GetAttachmentPosition(-1, false), Vector3(-2, 0, 0));
    EXPECT_EQ(lift->GetAttachmentPosition(0, true), Vector3(2, 0, 500));
    EXPECT_EQ(lift->GetAttachmentPosition(5, false), Vector3(-2, 0, 500));

    lift->SpawnRopes();
    const auto* filter = lift->RopesRoot->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    // Two ropes of two points each make 12 vertices at three per point, and 36 indices are 12
    // triangles, six per rope.
    EXPECT_EQ(filter->GetSharedMesh()->GetVertexCount(), 12);
    EXPECT_EQ(filter->GetSharedMesh()->GetTriangles().size(), 36u);
    lift->SpawnRopes();
    EXPECT_EQ(lift->RopesRoot->GetComponents<engine::MeshFilter>().size(), 1u) << "the mesh is replaced";

    lift->GenerateRopeSegments();
    ASSERT_EQ(lift->RopeSegments.size(), 2u);
    // Segment 1 is the way down and starts after the 500 m climb. The 4 m across each station is
    // not counted, which leaves 1000 in total.
    EXPECT_FLOAT_EQ(lift->RopeSegments[1].LengthFromStart, 500.0f);
    EXPECT_FLOAT_EQ(lift->RopeLength, 1000.0f);
    EXPECT_FLOAT_EQ(lift->GetRopeLength(), 1000.0f);
}

TEST_F(SkiLiftTest, GondolasSpreadAtTheirDistanceIncludingBothEnds)
{
    lift->GondolaDistance = 60.0f;
    lift->SpawnGondolas();
    // 1000 / 60 gives 16 whole gaps, hence 17 gondolas at 0, 60 and so on up to 960. A distance of
    // 250 divides evenly, so the fifth gondola sits at the very end of the loop.
    EXPECT_EQ(lift->Gondolas.size(), 17u);
    EXPECT_EQ(lift->Gondolas[0]->GetTransform()->GetPosition(), Vector3(2, 0, 0));
    // 540 m: 40 m down the descending side, facing back up the hill it travels down from.
    EXPECT_EQ(lift->Gondolas[9]->GetTransform()->GetPosition(), Vector3(-2, 0, 460));
    EXPECT_LT((lift->Gondolas[9]->GetTransform()->Forward() - Vector3(0, 0, 1)).Magnitude(), 1e-5f);
    EXPECT_LT((lift->Gondolas[1]->GetTransform()->Forward() - Vector3(0, 0, -1)).Magnitude(), 1e-5f);

    lift->GondolaDistance = 250.0f;
    lift->SpawnGondolas();
    EXPECT_EQ(lift->Gondolas.size(), 5u) << "the previous gondolas are replaced";
    EXPECT_EQ(lift->GondolasRoot->GetTransform()->ChildCount(), 5u);
}

TEST_F(SkiLiftTest, DistancesPastTheLoopWrapOnceAndMastsShapeTheLoop)
{
    lift->GenerateRopeSegments();
    Vector3 position;
    Quaternion rotation;
    engine::LogCapture log;
    lift->GetPositionAlongRope(1100.0f, position, rotation);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "distance > RopeLength"));
    // 1100 - 1000 = 100 m, back on the climbing side.
    EXPECT_EQ(position, Vector3(2, 0, 100));

    lift->Masts.push_back(Attachment("mast", {-2, 10, 250}, {2, 10, 250}));
    lift->GenerateRopeSegments();
    // One mast splits both directions: segments 0 and 1 climb, 2 and 3 descend.
    ASSERT_EQ(lift->RopeSegments.size(), 4u);
    EXPECT_EQ(lift->RopeSegments[0].End, Vector3(-2, 10, 250)) << "climbing on the masts' left points";
    EXPECT_EQ(lift->RopeSegments[2].End, Vector3(2, 10, 250));
}

} // namespace
} // namespace korveld
