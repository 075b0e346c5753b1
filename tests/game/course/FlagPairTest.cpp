#include "game/course/FlagPair.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/course/Flag.h"
#include "game/course/FlagSimulation.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;
using Pass = FlagPair::PassType;

/// A bending simulation that records its hits.
class RecordingFlagSim : public FlagSimulation
{
public:
    explicit RecordingFlagSim(float radius) : mRadius(radius) {}
    void ApplyHit(float leftRight, float intensity) override { Hits.push_back({leftRight, intensity}); }
    float GetRadius() const override { return mRadius; }

    struct Hit
    {
        float leftRight;
        float intensity;
    };
    std::vector<Hit> Hits;

private:
    float mRadius;
};

/// A gate across the z axis at z = 10: right pole at x = +2, left pole at x = -2, pole radius 0.5, bases at y = 0.
class FlagPairTest : public ::testing::Test
{
protected:
    FlagPairTest() : mScene("poles")
    {
        mCp.GateType = TrackDefinition::EGateType::Both;
        mRight = MakePole("right", Vector3(2, 0, 10));
        mLeft = MakePole("left", Vector3(-2, 0, 10));
        mGate = FlagPair(mRight, mLeft, &mCp);
    }

    Flag* MakePole(const char* name, const Vector3& position)
    {
        engine::GameObject* object = mScene.CreateGameObject(name);
        Flag* flag = object->AddComponent<Flag>();
        object->AddComponent<RecordingFlagSim>(0.5f);
        flag->SetPosDirScale(position, Vector3::Forward(), 1.0f);
        return flag;
    }

    static RecordingFlagSim& Sim(Flag* flag) { return *flag->GetComponent<RecordingFlagSim>(); }

    /// One step from (x, y0, z0) to (x, y1, z1) with the feet `footX` to each side of the body.
    Pass Step(float x, float z0, float z1, float& t, bool allowHit = true, float y0 = 0.5f, float y1 = 0.5f,
              float footX = 0.15f)
    {
        return mGate.PassedFlag(Vector3(x, y0, z0), Vector3(x, y1, z1), Vector3(x - footX, y1, z1),
                                Vector3(x + footX, y1, z1), t, allowHit);
    }

    engine::Scene mScene;
    TrackDefinition::ControlPoint mCp;
    Flag* mRight = nullptr;
    Flag* mLeft = nullptr;
    FlagPair mGate;
};

TEST_F(FlagPairTest, GeometryFollowsThePoles)
{
    EXPECT_EQ(mGate.Normal2d(), engine::Vector2(0, 1)) << "forward for a skier with the left pole on the left";
    EXPECT_FLOAT_EQ(mGate.Radius(), 2.0f);
    EXPECT_FLOAT_EQ(mGate.FlagRadius(), 0.5f);
    EXPECT_EQ(mGate.Center2d(), engine::Vector2(0, 10));
    EXPECT_FALSE(mGate.IsSplittime());
    mCp.IsCheckpoint = true;
    EXPECT_TRUE(mGate.IsSplittime());
    EXPECT_FLOAT_EQ(FlagPair().FlagRadius(), FlagPair::DEFAULT_RADIUS_FLAG);
    EXPECT_FLOAT_EQ(FlagPair(nullptr, nullptr, nullptr).FlagRadius(), 0.0f);
}

TEST_F(FlagPairTest, CrossingsByDirectionAndPlace)
{
    struct Case
    {
        const char* name;
        float x;
        float z0;
        float z1;
        bool bidirectional;
        Pass expected;
        float interpolator;
    };
    const Case cases[] = {
        {"forward through the middle", 0.0f, 9.0f, 11.0f, false, Pass::Passed, 0.5f},
        {"forward, a quarter into the step", 0.0f, 9.5f, 11.5f, false, Pass::Passed, 0.25f},
        {"backwards, one-way", 0.0f, 11.0f, 9.0f, false, Pass::Not_Passed, 0.0f},
        {"backwards, two-way", 0.0f, 11.0f, 9.0f, true, Pass::Passed, 0.5f},
        {"outside the poles, one-way", 5.0f, 9.0f, 11.0f, false, Pass::Missed, 0.0f},
        {"outside the poles, two-way", 5.0f, 9.0f, 11.0f, true, Pass::Not_Passed, 0.0f},
        {"no crossing", 0.0f, 8.0f, 9.0f, false, Pass::Not_Passed, 0.0f},
        {"ending on the line is not in front", 0.0f, 9.0f, 10.0f, false, Pass::Not_Passed, 0.0f},
        {"starting on the line", 0.0f, 10.0f, 11.0f, false, Pass::Passed, 0.0f},
    };
    for (const Case& c : cases)
    {
        mGate.Set(mRight, mLeft, mRight->Position(), mLeft->Position(), &mCp, c.bidirectional);
        float t = -1.0f;
        EXPECT_EQ(Step(c.x, c.z0, c.z1, t), c.expected) << c.name;
        EXPECT_FLOAT_EQ(t, c.interpolator) << c.name;
    }
    EXPECT_TRUE(Sim(mRight).Hits.empty());
    EXPECT_TRUE(Sim(mLeft).Hits.empty());
}

TEST_F(FlagPairTest, BodyCloseToAPoleKnocksItAndStillPasses)
{
    float t = 0.0f;
    // Body line 0.7 m from the right pole; feet on the body line, 0.7 m away too (beyond 0.5 + 0.06).
    EXPECT_EQ(Step(1.3f, 9.0f, 11.0f, t, true, 0.5f, 0.5f, 0.0f), Pass::HitPassed);
    ASSERT_EQ(Sim(mRight).Hits.size(), 1u);
    EXPECT_NEAR(Sim(mRight).Hits[0].leftRight, -0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(Sim(mRight).Hits[0].intensity, 0.1f);
    EXPECT_TRUE(Sim(mLeft).Hits.empty());
    // Close to the left pole: hit with the positive distance.
    EXPECT_EQ(Step(-1.3f, 9.0f, 11.0f, t, true, 0.5f, 0.5f, 0.0f), Pass::HitPassed);
    ASSERT_EQ(Sim(mLeft).Hits.size(), 1u);
    EXPECT_NEAR(Sim(mLeft).Hits[0].leftRight, 0.7f, 1e-5f);
    // A hidden ghost passes the same way without moving the pole.
    EXPECT_EQ(Step(1.3f, 9.0f, 11.0f, t, false, 0.5f, 0.5f, 0.0f), Pass::HitPassed);
    EXPECT_EQ(Sim(mRight).Hits.size(), 1u);
}

TEST_F(FlagPairTest, FootStrikeDependsOnTheBodyHeight)
{
    struct Case
    {
        float bodyHeight;
        Pass expected;
        bool swings;
    };
    // Body at x = 1 passes between the poles; the right foot at x = 1.5 runs 0.5 m from the right pole.
    const Case cases[] = {{1.0f, Pass::HitCrash, true}, {1.7f, Pass::Missed, true}, {2.5f, Pass::Missed, false}};
    for (const Case& c : cases)
    {
        Sim(mRight).Hits.clear();
        float t = 0.0f;
        EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, true, c.bodyHeight, c.bodyHeight, 0.5f), c.expected) << c.bodyHeight;
        EXPECT_EQ(Sim(mRight).Hits.size(), c.swings ? 1u : 0u) << c.bodyHeight;
        if (c.swings)
        {
            EXPECT_NEAR(Sim(mRight).Hits[0].leftRight, -1.0f, 1e-5f) << "minus the body line's distance";
        }
        EXPECT_TRUE(Sim(mLeft).Hits.empty());
    }
}

TEST_F(FlagPairTest, FootStrikeUsesTheHeightAtTheCrossing)
{
    float t = 0.0f;
    // Rising from 0 to 2 m: at the crossing half-way the body is at 1 m, below the crash height.
    EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, true, 0.0f, 2.0f, 0.5f), Pass::HitCrash);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST_F(FlagPairTest, HiddenGateOnlyCrossesAndNothingIsKnocked)
{
    mCp.GateType = TrackDefinition::EGateType::Hidden;
    float t = 0.0f;
    EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, true, 0.5f, 0.5f, 0.5f), Pass::Passed);
    EXPECT_EQ(Step(1.3f, 9.0f, 11.0f, t, true, 0.5f, 0.5f, 0.0f), Pass::Passed);
    EXPECT_EQ(Step(5.0f, 9.0f, 11.0f, t), Pass::Missed);
    EXPECT_TRUE(Sim(mRight).Hits.empty());
}

TEST_F(FlagPairTest, WithoutHitsAllowedResultsStayAndNoPoleSounds)
{
    LogCapture log;
    float t = 0.0f;
    EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, false, 1.0f, 1.0f, 0.5f), Pass::HitCrash);
    EXPECT_TRUE(Sim(mRight).Hits.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // Allowed: the pole without an audio source logs and still swings.
    EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, true, 1.0f, 1.0f, 0.5f), Pass::HitCrash);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find flag audio source"));
    EXPECT_EQ(Sim(mRight).Hits.size(), 1u);
}

TEST_F(FlagPairTest, MissingPolesCountAsAbsent)
{
    // Without pole objects the radius is 0: a foot strike keeps the crossing's result, a body within 0.4 m of a
    // pole position still knocks (nothing) and answers HitPassed.
    FlagPair bare;
    bare.Set(nullptr, nullptr, Vector3(2, 0, 10), Vector3(-2, 0, 10), &mCp, false);
    EXPECT_FLOAT_EQ(bare.FlagRadius(), 0.0f);
    float t = 0.0f;
    EXPECT_EQ(bare.PassedFlag(Vector3(1.7f, 0.5f, 9), Vector3(1.7f, 0.5f, 11), Vector3(1.7f, 0.5f, 11),
                              Vector3(1.97f, 0.5f, 11), t, true),
              Pass::Passed);
    EXPECT_EQ(bare.PassedFlag(Vector3(1.7f, 0.5f, 9), Vector3(1.7f, 0.5f, 11), Vector3(1.7f, 0.5f, 11),
                              Vector3(1.7f, 0.5f, 11), t, true),
              Pass::HitPassed);

    // A pole destroyed after the gate was built: the foot strike on it keeps the result.
    engine::DestroyImmediate(mRight->GetGameObject());
    EXPECT_EQ(mGate.RightFlag(), nullptr);
    EXPECT_EQ(Step(1.0f, 9.0f, 11.0f, t, true, 1.0f, 1.0f, 0.5f), Pass::Passed);
}

TEST_F(FlagPairTest, FlagRadiusAndPlacement)
{
    engine::GameObject* object = mScene.CreateGameObject("plain");
    Flag* plain = object->AddComponent<Flag>();
    EXPECT_FLOAT_EQ(plain->Radius(), Flag::DEFAULT_RADIUS);
    plain->SetPosDirScale(Vector3(1, 2, 3), Vector3(1, 0, 0), 2.0f);
    EXPECT_EQ(plain->Position(), Vector3(1, 2, 3));
    EXPECT_EQ(object->GetTransform()->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(object->GetTransform()->Forward(), Vector3(1, 0, 0));
    EXPECT_EQ(object->GetTransform()->GetLocalScale(), Vector3(2, 2, 2));
    object->AddComponent<RecordingFlagSim>(0.08f);
    EXPECT_FLOAT_EQ(plain->Radius(), 0.08f);
}

} // namespace
} // namespace korveld
