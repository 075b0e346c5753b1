/*
 * Runs a list of skier experiments without a race. Start begins the first active one through
 * StartTest, which tilts the slope, resets the skier and stores the index in mTestNr. From then on
 * FixedUpdate watches speed, heading and height, switches the turn pose on and off and calls
 * NextTest at the height limit. An index of -1 means idle, and FixedUpdate then does nothing. An
 * experiment without a height limit runs on until StartTest or NextTest is called from outside.
 */
#include "game/testtools/SkierTests.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysics2.h"
#include "game/race/input/LogText.h"

namespace korveld::test
{

using engine::Log;
using engine::Vector3;

// A copy takes over the configuration only: the index, the flags and mWorld start at their
// defaults, so it is idle until its own Start.
SkierTests::SkierTests(const SkierTests& other)
    : engine::Component(other), SkierPhysics(other.SkierPhysics), GroundObject(other.GroundObject),
      TestSetups(other.TestSetups)
{
}

void SkierTests::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkierPhysics);
    context.Remap(GroundObject);
}

void SkierTests::Start()
{
    engine::QualitySettings::Get().SetTargetFrameRate(TARGET_FRAME_RATE);
    StartTest(0);
}

void SkierTests::StartTest(int nr)
{
    int found = nr < 0 ? 0 : nr;
    while (found < static_cast<int>(TestSetups.size()) && !TestSetups[static_cast<std::size_t>(found)].Active)
    {
        ++found;
    }
    if (found >= static_cast<int>(TestSetups.size()) || SkierPhysics == nullptr)
    {
        if (SkierPhysics == nullptr && found < static_cast<int>(TestSetups.size()))
        {
            Log::Error("skier tests: no skier physics assigned");
        }
        mTestNr = -1;
        return;
    }
    const TestSetup& setup = TestSetups[static_cast<std::size_t>(found)];
    // A turn that waits for a speed starts with pose 0; FixedUpdate sets the real pose later.
    const float turnPose = setup.TurnAtSpeed > 0.0f ? 0.0f : setup.TurnPose;
    SkierPhysics->SetTestingValues(setup.GroundProperty, setup.ForwardPose, turnPose);
    if (GroundObject != nullptr)
    {
        GroundObject->SetRotation(engine::Quaternion::Euler(setup.GroundAngle, 0.0f, 0.0f));
        // The slope is a static collider: re-pose it before the skier's legs look for the ground.
        engine::Physics::SyncTransforms();
    }
    // The unbound skier ticks in this frame loop's physics scene at the engine's fixed step.
    mWorld.Physics = engine::PhysicsWorld::Current();
    mWorld.FixedStep = engine::Time::Current().FixedDeltaTime();
    if (auto* legacy = dynamic_cast<SkierPhysics2*>(SkierPhysics))
    {
        // The skier receives the address of a member, so this bench must live as long as the skier
        // uses it.
        legacy->BenchWorld = &mWorld;
    }
    SkierPhysics->Init(nullptr, nullptr, nullptr);
    // Init leaves the simulation in Prewarm, where no tick moves the skier: the experiment runs as a race would.
    SkierPhysics->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Racing);
    TrackPlayerSettings settings;
    settings.SkiSettings.Glide = setup.SkiSettingGlide;
    settings.SkiSettings.Edges = setup.SkiSettingEdge;
    // Turning gets half of what glide leaves, whatever the edge share is: glide 0.6 gives 0.2.
    settings.SkiSettings.Turning = (1.0f - setup.SkiSettingGlide) * 0.5f;
    SkierPhysics->SetPlayerSettings(settings);
    SkierPhysics->SetTo(Vector3::Zero(), Vector3::Forward());
    mReachedHeightLimit = false;
    mIsTurning = false;
    mTestNr = found;
    Log::Info("test " + setup.Description + " started");
}

void SkierTests::NextTest()
{
    // From idle the index is -1, so with a non-empty list this begins again at the first active
    // experiment.
    if (mTestNr < static_cast<int>(TestSetups.size()) - 1)
    {
        StartTest(mTestNr + 1);
    }
    else
    {
        mTestNr = -1;
    }
}

std::string SkierTests::Prefix() const
{
    // Needs a running experiment, since -1 would index outside the list; FixedUpdate checks the
    // range before it calls this.
    return "test " + TestSetups[static_cast<std::size_t>(mTestNr)].Description;
}

float SkierTests::SpeedKmh() const
{
    return SkierPhysics->GetSpeedMps() * MPS_TO_KMH;
}

float SkierTests::Height() const
{
    return SkierPhysics->GetTransform()->GetPosition().y;
}

Vector3 SkierTests::TravelDirection() const
{
    if (const auto* legacy = dynamic_cast<const SkierPhysics2*>(SkierPhysics))
    {
        return legacy->Direction;
    }
    return SkierPhysics->ForwardVector();
}

void SkierTests::FixedUpdate()
{
    if (mTestNr < 0 || SkierPhysics == nullptr || mTestNr >= static_cast<int>(TestSetups.size()))
    {
        return;
    }
    TestSetup& setup = TestSetups[static_cast<std::size_t>(mTestNr)];
    const float speed = SpeedKmh();
    if (setup.TurnPose != 0.0f && setup.TurnAtSpeed > 0.0f)
    {
        if (speed >= setup.TurnAtSpeed && !mIsTurning)
        {
            SkierPhysics->SetTestingValues(setup.GroundProperty, setup.ForwardPose, setup.TurnPose);
            mIsTurning = true;
            Log::Info(Prefix() + ", start turning, speed = " + LogText::Float(speed) +
                      ", h = " + LogText::Float(Height()));
        }
        if (mIsTurning)
        {
            // The slope tilts about x, so world right runs level across it at any angle. The limit
            // of 0.998 is reached within about 3.6 degrees of that direction; a heading to the
            // left gives a negative value.
            const float d = Vector3::Dot(TravelDirection(), Vector3::Right());
            if (d >= TURNED_ACROSS_DOT)
            {
                Log::Info(Prefix() + ", stopped turning at d = " + LogText::Float(d) +
                          ", speed = " + LogText::Float(speed) + ", h = " + LogText::Float(Height()));
                SkierPhysics->SetTestingValues(setup.GroundProperty, setup.ForwardPose, 0.0f);
                mIsTurning = false;
                // One turn per experiment.
                setup.TurnAtSpeed = 0.0f;
            }
        }
    }
    // Each run starts at height 0, so a limit of 50 ends it at y = -50 or lower.
    if (setup.HeightLimit > 0.0f && SkierPhysics->GetPosition().y <= -setup.HeightLimit && !mReachedHeightLimit)
    {
        Log::Info(Prefix() + " ended, speed = " + LogText::Float(speed) + ", h = " + LogText::Float(Height()));
        // Set before NextTest, because StartTest clears it when another experiment begins; if none
        // is left, it stays true.
        mReachedHeightLimit = true;
        NextTest();
    }
}

} // namespace korveld::test
