/*
 * Checks how a sequence turns a time into a camera position and a camera target by finding the
 * take that covers the time and asking its two locations for the fraction of that take. The
 * fixture plays a 2 s take and then a 3 s take, whose probe returns the fraction as x and its tag
 * as y, so one vector shows both which take was picked and how far into it the time falls. The
 * last tests cover a sequence without takes and a shot with real camera components.
 */
#include "game/world/Sequence.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/world/CameraLocation.h"
#include "game/world/CameraPath.h"
#include "game/world/CameraPoint.h"
#include "game/world/Take.h"

#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;

/// Reports the fraction it was asked for as its x coordinate, and which location it is as y.
class FractionProbe final : public CameraLocation
{
public:
    KV_COMPONENT_CLONE(FractionProbe)
    float Tag = 0.0f;
    Vector3 GetPosition(float t) override { return {t, Tag, 0.0f}; }
};

class SequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = &host.GetScenes().CreateScene("cameras");
        sequence = scene->CreateGameObject("intro")->AddComponent<Sequence>();
        AddTake(2.0f, 1.0f);
        AddTake(3.0f, 2.0f);
    }

    // Appends a take, so the order of calls is the playing order. One probe serves as location and
    // target, which is why the tests may expect both results to be equal.
    void AddTake(float duration, float tag)
    {
        engine::GameObject* o = scene->CreateGameObject("take");
        auto* probe = o->AddComponent<FractionProbe>();
        probe->Tag = tag;
        auto* take = o->AddComponent<Take>();
        take->CameraLocation = probe;
        take->CameraTarget = probe;
        take->Duration = duration;
        sequence->Takes.push_back(take);
    }

    engine::HeadlessHost host;
    engine::Scene* scene = nullptr;
    Sequence* sequence = nullptr;
};

TEST_F(SequenceTest, TimePicksTheTakeAndItsFraction)
{
    struct Case
    {
        bool loop;
        float time;
        float take;
        float fraction;
    };
    // With takes of 2 s and 3 s, time 4.5 is 2.5 s into take 2. The border time 2.0 still belongs
    // to take 1 at fraction 1. Without looping, times outside 0..5 hold the first or last frame;
    // with looping, 9 becomes 9 - 5 = 4, which is 2 s into take 2.
    const std::vector<Case> cases = {
        {false, 1.0f, 1, 0.5f},  {false, 2.0f, 1, 1.0f}, {false, 4.5f, 2, 2.5f / 3.0f}, {false, 9.0f, 2, 1.0f},
        {false, -1.0f, 1, 0.0f}, {true, 6.0f, 1, 0.5f},  {true, 9.0f, 2, 2.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        sequence->Loop = c.loop;
        Vector3 position;
        Vector3 target;
        ASSERT_TRUE(sequence->GetLocationTarget(c.time, position, target));
        EXPECT_EQ(position.y, c.take) << c.time << (c.loop ? " looping" : "");
        EXPECT_NEAR(position.x, c.fraction, 1e-5f) << c.time << (c.loop ? " looping" : "");
        EXPECT_EQ(target, position);
    }
    EXPECT_EQ(sequence->Duration(), 5.0f);
}

TEST_F(SequenceTest, DurationIsKeptOnceComputed)
{
    EXPECT_EQ(sequence->Duration(), 5.0f);
    // The sum would now be 15, but the first call has fixed it at 5, so takes must be complete
    // before the duration is first asked for.
    AddTake(10.0f, 3.0f);
    EXPECT_EQ(sequence->Duration(), 5.0f);
}

TEST_F(SequenceTest, NoTakesLogsAndGivesNoLocation)
{
    Sequence* empty = scene->CreateGameObject("empty")->AddComponent<Sequence>();
    engine::LogCapture log;
    // Recognisable values show that a failed call leaves both outputs untouched.
    Vector3 position(1, 2, 3);
    Vector3 target(4, 5, 6);
    EXPECT_FALSE(empty->GetLocationTarget(1.0f, position, target));
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "Sequence empty has no takes"));
    EXPECT_EQ(position, Vector3(1, 2, 3));
    EXPECT_EQ(target, Vector3(4, 5, 6));
}

TEST_F(SequenceTest, FixedCameraFollowingAPathWithItsGaze)
{
    engine::GameObject* o = scene->CreateGameObject("shot");
    auto* point = scene->CreateGameObject("tower")->AddComponent<CameraPoint>();
    point->GetTransform()->SetPosition({5, 20, 5});
    auto* path = o->AddComponent<CameraPath>();
    path->Points = {{0, 0, 0}, {0, 0, 10.5f}};
    auto* take = o->AddComponent<Take>();
    take->CameraLocation = point;
    take->CameraTarget = path;
    take->Duration = 4.0f;
    Sequence* shot = o->AddComponent<Sequence>();
    shot->Takes = {take};

    Vector3 position;
    Vector3 early;
    Vector3 late;
    // Times 1 and 3 of a 4 s take are the fractions 0.25 and 0.75: the fixed point gives the same
    // position twice while the target advances along the path in +z.
    ASSERT_TRUE(shot->GetLocationTarget(1.0f, position, early));
    EXPECT_EQ(position, Vector3(5, 20, 5));
    ASSERT_TRUE(shot->GetLocationTarget(3.0f, position, late));
    EXPECT_EQ(position, Vector3(5, 20, 5));
    EXPECT_GT(late.z, early.z);
}

} // namespace
} // namespace korveld
