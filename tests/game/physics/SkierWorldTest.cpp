/*
 * Checks the world object from which skier physics takes its step, gravity, clock and terrain,
 * then uses whole runs to show that physics depends on nothing outside its own world. The small
 * tests attach one part at a time and compare the answer with hand-made numbers. The last test
 * records a live run as encoded text, replays it once as a reference, and replays it again on
 * several threads at once. Recorder and ghosts must share ground slope, start pose, phase and tick
 * count, because the end states are compared bit for bit.
 */
#include "game/physics/SkierWorld.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/MathFormat.h"
#include "game/physics/SkierPhysics4.h"
#include "game/race/input/InputStream.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;

TEST(SkierWorld, WithoutItsPartsItAnswersTheDefaults)
{
    const SkierWorld& unbound = SkierWorld::Unbound();
    EXPECT_EQ(unbound.FixedStep, 0.02f);
    EXPECT_EQ(unbound.GravityY(), -9.81f);
    EXPECT_EQ(unbound.LightmapUvAt(Vector3(10.0f, 0.0f, 10.0f)), engine::Vector2());
    EXPECT_EQ(unbound.FrameFactor(), 1.0f) << "no clock: frames show the last tick";
}

TEST(SkierWorld, FrameFactorIsWhereTheFrameLiesBetweenTwoTicks)
{
    struct Case
    {
        // An absolute time, not a frame length. It must be at least 0.02, because the fixed step
        // has already used that much and only the rest is added to the clock.
        double frameSeconds;
        float step;
        float factor;
    };
    // One fixed step of 0.02 s has run at t = 0.02; the frame time is read after it.
    for (const Case& c : {Case{0.02, 0.02f, 0.0f}, Case{0.03, 0.02f, 0.5f}, Case{0.039, 0.02f, 0.95f},
                          Case{0.03, 0.0f, 1.0f}, Case{0.03, 0.005f, 1.0f}})
    {
        engine::ManualClock clock;
        engine::Time time(clock);
        // The clock's own step stays at 0.02 in each case while world.FixedStep varies, so the
        // factor is seen to use the world's step. At 0.03 s, 0.01 / 0.02 gives 0.5, while 0.01 /
        // 0.005 gives 2 and is limited to 1. A step of 0 also answers 1.
        time.SetFixedDeltaTime(0.02f);
        clock.Advance(0.02);
        time.BeginFrame();
        time.BeginFixedStep();
        time.EndFixedStep();
        clock.Advance(c.frameSeconds - 0.02);
        time.BeginFrame();
        SkierWorld world;
        world.FixedStep = c.step;
        world.FrameClock = &time;
        EXPECT_NEAR(world.FrameFactor(), c.factor, 1e-4f) << "frame at " << c.frameSeconds << " s, step " << c.step;
    }
}

TEST(SkierWorld, LightmapCoordinatesComeFromTheTerrainHolder)
{
    test_support::FakeTerrainManager holder;
    // The two axes have different divisors, so swapping x and z would fail: 25 / 100 = 0.25 and 10
    // / 50 = 0.2. Height plays no part.
    holder.Lightmap = [](const Vector3& p) { return engine::Vector2(p.x / 100.0f, p.z / 50.0f); };
    SkierWorld world;
    world.Terrain = &holder;
    EXPECT_EQ(world.LightmapUvAt(Vector3(25.0f, 3.0f, 10.0f)), engine::Vector2(0.25f, 0.2f));
}

// Serves as recording length, finish frame and replay tick count, so a ghost runs exactly as far
// as its recording.
constexpr std::uint32_t RUN_FRAMES = 1200;

nlohmann::json Template()
{
    return test::TestSkierTemplate();
}

/// A recorded run down a plane with steering and pose changes.
std::string RecordRun()
{
    test::SkierTestWorld world;
    world.AddGround(0.1f, 4000.0f);
    InputStream stream;
    stream.SetStartFactor(1.0f);
    SkierPhysics4* physics = world.MakeSkier(Template(), &stream);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Starting);
    for (std::uint32_t frame = 0; frame < RUN_FRAMES; ++frame)
    {
        // Input goes in before the tick of its own frame. The pose value flips every 150 frames,
        // so the replay has to follow jumps as well as the smooth sine steering.
        if (frame >= 25 && frame % 5 == 0)
        {
            stream.SetInput(frame, 0.5f * std::sin(static_cast<float>(frame) * 0.02f), frame % 300 < 150 ? 1.0f : -0.5f,
                            false);
        }
        world.Tick(*physics);
    }
    // Set before encoding, so that the text carries it.
    stream.SetFinishFrame(RUN_FRAMES);
    return stream.GetEncodedData();
}

/// Where a ghost of `text` ends in a world of its own; the bits of its position and velocity.
struct GhostEnd
{
    Vector3 position;
    Vector3 velocity;
    float drift = 0.0f;
    // Compares raw bytes, so 0.0 and -0.0 count as different, unlike with float comparison. A new
    // member that brings padding would make the result depend on undefined bytes.
    bool operator==(const GhostEnd& o) const { return std::memcmp(this, &o, sizeof(GhostEnd)) == 0; }
};

/// A world with one ghost skier, built on the thread that makes it; Resimulate touches nothing outside it.
class GhostRun
{
public:
    GhostRun()
    {
        mWorld.AddGround(0.1f, 4000.0f);
        mPhysics = mWorld.MakeSkier(Template());
    }

    GhostEnd Resimulate(const std::string& text)
    {
        InputStream stream(text);
        stream.SetMode(InputStream::EMode::Replay);
        mPhysics->Init(&mWorld.Race, nullptr, &stream);
        mPhysics->SetTo(Vector3::Zero(), Vector3::Forward());
        mPhysics->SetSimulationPhase(Phase::Starting);
        // Recorded inputs are stamped with frames counted from 0, so the race counter has to start
        // there as well, also when the same object is used for a second run.
        mWorld.Race.CurrentFrame = 0;
        mWorld.Tick(*mPhysics, static_cast<int>(RUN_FRAMES));
        return GhostEnd{mPhysics->GetPosition(), mPhysics->GetPhysicsVelocity(), mPhysics->GetPositionDrift()};
    }

private:
    test::SkierTestWorld mWorld;
    SkierPhysics4* mPhysics = nullptr;
};

TEST(SkierWorld, GhostsReSimulateBitForBitOnWorkerThreadsEachInAWorldOfItsOwn)
{
    engine::LogCapture quiet;
    const std::string text = RecordRun();
    GhostRun reference;
    const GhostEnd expected = reference.Resimulate(text);
    EXPECT_EQ(expected.drift, 0.0f);
    EXPECT_GT(expected.position.z, 100.0f) << "the run goes somewhere";

    // The worlds are built here; only the re-simulation runs on the workers, all at once.
    constexpr int WORKERS = 4;
    std::vector<std::unique_ptr<GhostRun>> runs;
    for (int i = 0; i < WORKERS; ++i)
    {
        runs.push_back(std::make_unique<GhostRun>());
    }
    // Sized before the threads start: each worker writes only its own element, so no lock is
    // needed as long as the vector does not grow.
    std::vector<GhostEnd> ends(WORKERS);
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; ++i)
    {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the workers, which are joined below.
        workers.emplace_back([&, i]() { ends[static_cast<std::size_t>(i)] = runs[static_cast<std::size_t>(i)]->Resimulate(text); });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    for (const GhostEnd& end : ends)
    {
        EXPECT_TRUE(end == expected) << "worker ended at " << end.position << " instead of " << expected.position;
    }
}

} // namespace
} // namespace korveld
