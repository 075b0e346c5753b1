/*
 * Drives whole races step by step against scripted physics, a fake course and a fake area, and
 * checks what the race driver reports. A path function gives each racer's position for a frame;
 * the racer logic tests that movement against gates, segments or a finish line, and the results
 * arrive in lists such as Ends and Splits on the test world. Racers are added first, then set up,
 * reset to the start and started, and only then stepped. Frames count from 0, so reaching frame f
 * takes f + 1 steps, which explains many of the step counts.
 */
#include "game/race/GameplayBase.h"

#include "engine/core/Log.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/GameplayFree.h"
#include "game/race/GameplaySlalom.h"
#include "game/race/GameplaySuperG.h"
#include "game/race/PlayerLogicDownhill.h"
#include "game/race/PlayerLogicFree.h"
#include "game/race/PlayerLogicSlalom.h"
#include "game/race/input/InputStream.h"
#include "tests/support/race/FakeRaceWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using test::RaceWorld;
using test::ScriptedSkierPhysics;

/// The skier moves 1 m along +z per race frame: after the step of frame f it stands at z = f.
Vector3 OneMetrePerFrame(std::uint32_t frame)
{
    return Vector3(0.0f, 0.0f, static_cast<float>(frame));
}

/// A ghost replay of physics version 5 with a recorded finish.
std::string EncodedRun(std::uint32_t physicsVersion = 5, std::uint32_t finishFrame = 3000)
{
    InputStream stream;
    stream.SetPhysicsVersion(physicsVersion);
    stream.SetFinishFrame(finishFrame);
    return stream.GetEncodedData();
}

// Throws std::bad_cast if the racer's logic is not gate based. The const is removed so that tests
// can call PassLogic directly.
PlayerLogicGates& Gates(const PlayerLogicBase& player)
{
    return const_cast<PlayerLogicGates&>(dynamic_cast<const PlayerLogicGates&>(player));
}

// ---- Finish and split times of the gate racers ----

class DownhillRace : public ::testing::Test
{
protected:
    DownhillRace()
    {
        // Gates 0..3, then the finish gate 4 whose line the skier crosses a quarter into the step of frame 3000.
        for (float z : {500.5f, 999.5f, 1500.5f, 2000.5f})
        {
            // Only the gate at 999.5 is a checkpoint. The exact float comparison is sound because
            // these half values have no rounding error.
            mWorld.Course->AddGate(z, z == 999.5f);
        }
        mWorld.Course->AddGate(2999.25f, false);
        mWorld.Templates[0]->Path = OneMetrePerFrame;
        mWorld.Templates[0]->FlagPosition = [this](std::int32_t idx) { return mWorld.Course->GatePosition(idx); };
    }

    PlayerLogicBase& Live() { return *mWorld.Gameplay->GetPlayers().at(0); }

    RaceWorld<GameplayDownhill> mWorld;
};

TEST_F(DownhillRace, FinishTimeIsTruncatedDoublePrecisionOfFrameAndFraction)
{
    mWorld.StartLiveRace();
    LogCapture log;
    // The last of these steps runs frame 3000 and moves the skier from z = 2999 to 3000, crossing
    // the line at 2999.25.
    mWorld.Steps(3001);
    ASSERT_TRUE(Live().HasFinished);
    EXPECT_EQ(Live().FinishFrame, 3000u);
    // (3000 + 0.25) x 0.02f x 1000 = 60,004.9987 in double precision.
    EXPECT_EQ(Live().FinishTimeMsec, 60004);
    ASSERT_EQ(mWorld.Ends.size(), 1u);
    EXPECT_EQ(mWorld.Ends[0].Reason, RaceEndReason::Finished);
    EXPECT_EQ(mWorld.Ends[0].Msec, 60004);
    EXPECT_EQ(mWorld.Area.FinishSounds, 1);
    EXPECT_EQ(mWorld.Area.FinishControllers, 1);
    EXPECT_TRUE(mWorld.PhysicsOf(0)->Finished);
    // The two times differ because the stream counts whole frames: 3000 at 20 ms each is 60,000,
    // without the quarter step.
    EXPECT_TRUE(
        log.HasLine(LogLevel::Info, "live player reached finish line exact time = 60004 InputStream time = 60000"));
    // One past gate 4, the last of the five.
    EXPECT_EQ(Gates(Live()).NextFlagPairIdx, 5);

    // Afterwards nothing more is reported; the skier keeps stepping through its run-out.
    mWorld.Steps(100);
    EXPECT_EQ(mWorld.Ends.size(), 1u);
}

TEST_F(DownhillRace, SplitTimeIsSinglePrecisionOfFrameAndFraction)
{
    mWorld.StartLiveRace();
    mWorld.Steps(1001);
    ASSERT_EQ(mWorld.Splits.size(), 1u);
    EXPECT_TRUE(mWorld.Splits[0].Focused);
    // The gate line at 999.5 is crossed half-way through the step of frame 1000: 0.02f x 1000.5f.
    EXPECT_EQ(mWorld.Splits[0].Time, 0.02f * 1000.5f);
    EXPECT_FLOAT_EQ(mWorld.Splits[0].Time, 20.01f);
    EXPECT_EQ(Live().CurrentSplittimeIdx, 0);
    // The product is formed in float and only then widened. Comparing with the double product 0.02
    // x 1000.5 would fail.
    EXPECT_EQ(Live().SplitTimes.at(0), static_cast<double>(0.02f * 1000.5f));
}

TEST_F(DownhillRace, MissedGateIsReportedOnceAndOnlyTheFinishCountsUntilReset)
{
    // Gate 2 is passed 5 m to the side of its right pole.
    mWorld.Templates[0]->Path = [](std::uint32_t f)
    { return Vector3(f > 1400 && f < 1600 ? 7.0f : 0.0f, 0.0f, static_cast<float>(f)); };
    mWorld.StartLiveRace();
    mWorld.Steps(1601);
    EXPECT_EQ(mWorld.Missed, 1);
    EXPECT_TRUE(Live().MissedAtLeastOneFlag);
    EXPECT_TRUE(Gates(Live()).MissedPreviousFlag());
    // A miss does not move the index on, so it still names the gate that a reset has to offer
    // again.
    EXPECT_EQ(Gates(Live()).NextFlagPairIdx, 2);
    mWorld.Steps(500); // through gate 3: not tested
    EXPECT_EQ(Gates(Live()).NextFlagPairIdx, 2);
    // 1601 + 500 + 900 = 3001 steps, just enough to run the finish frame 3000. The finish still
    // ends the race, but with the reason for a flawed run.
    mWorld.Steps(900);
    ASSERT_EQ(mWorld.Ends.size(), 1u);
    EXPECT_EQ(mWorld.Ends[0].Reason, RaceEndReason::FinishedWithCrashOrFlagMiss);
    EXPECT_EQ(mWorld.Missed, 1);
    EXPECT_FALSE(mWorld.Gameplay->GetLivePlayerReplay().has_value()) << "an invalid run is not uploaded";
}

TEST_F(DownhillRace, ResetAfterAMissedGatePutsTheSkierAtTheLastPassedGate)
{
    mWorld.Templates[0]->Path = [](std::uint32_t f)
    { return Vector3(f > 1400 ? 7.0f : 0.0f, 0.0f, static_cast<float>(f)); };
    // What the rendered frames show differs from the tick; the restart takes the tick's velocity.
    mWorld.Templates[0]->RenderVelocityOffset = Vector3(3.0f, 0.0f, -9.0f);
    mWorld.StartLiveRace();
    mWorld.Steps(1601);
    ASSERT_TRUE(Gates(Live()).MissedPreviousFlag());
    mWorld.Gameplay->ResetAfterCrash();
    ScriptedSkierPhysics* physics = mWorld.PhysicsOf(0);
    // Gate 1 at z = 999.5 is the last one passed, since the skier swerves from frame 1401 on. The
    // restart keeps half the passing speed, 25 of 50 m/s. The render offset must not leak in, or x
    // would no longer be 0.
    EXPECT_EQ(physics->LastFlagIdx, 1);
    // The skier moved 1 m per frame (50 m/s) when it passed gate 1.
    EXPECT_EQ(physics->LastFlagVelocity, Vector3(0.0f, 0.0f, 25.0f));
    EXPECT_EQ(Live().LastPlayerPos, mWorld.Course->GatePosition(1));
    EXPECT_FALSE(Gates(Live()).MissedPreviousFlag());
    EXPECT_EQ(Gates(Live()).NextFlagPairIdx, 2) << "gate 2 is tested again";
    EXPECT_TRUE(Live().InvalidRun()) << "the run stays invalid";
}

TEST_F(DownhillRace, LeavingTheSegmentsCrashesAndEveryCrashingStepIsReported)
{
    // The y of the 2D point is the world's z, and -1 stands for no segment.
    mWorld.Area.SegmentAt = [](const Vector2& p) { return p.y > 700.0f ? -1 : 0; };
    mWorld.StartLiveRace();
    LogCapture log;
    // These steps run frames 0 to 704. The first z above 700 comes at frame 701, which leaves the
    // four crashing steps 701 to 704.
    mWorld.Steps(705);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "Player outside segments -> Crash"));
    EXPECT_TRUE(Live().CrashedAtLeastOnce);
    EXPECT_EQ(mWorld.Crashes, 705 - 701) << "raised on every step the physics reports crashing";
    mWorld.Gameplay->ResetAfterCrash();
    EXPECT_EQ(mWorld.PhysicsOf(0)->LastFlagIdx, 0) << "back at gate 0, the last one passed";
}

TEST_F(DownhillRace, JumpsLongerThanFiveMetresOfTheFocusedRacerAreReported)
{
    mWorld.StartLiveRace({test::MakeReplay(EncodedRun(), "g1", 60000)});
    struct Case
    {
        std::size_t racer;
        float distance;
        bool reported;
    };
    // The limit lies between 4.9 and 5.1 m. The ghost's 7 m jump is long enough but goes
    // unreported, because racer 1 is not the focused one.
    for (const Case& c : {Case{0, 4.9f, false}, Case{0, 5.1f, true}, Case{1, 7.0f, false}})
    {
        mWorld.Jumps.clear();
        mWorld.PhysicsOf(c.racer)->JumpDistance = c.distance;
        mWorld.Steps(1);
        // Cleared after the step, so that the jump does not carry over into the next case.
        mWorld.PhysicsOf(c.racer)->JumpDistance = 0.0f;
        EXPECT_EQ(mWorld.Jumps.size(), c.reported ? 1u : 0u) << c.distance;
    }
}

TEST_F(DownhillRace, SecondFinishOfTheSameRunKeepsTheFirstTime)
{
    mWorld.StartLiveRace();
    mWorld.Steps(3001);
    auto& live = Gates(Live());
    LogCapture log;
    // Passes the finish gate by hand a second time with another fraction. Any recalculation would
    // change the stored 60004.
    live.PassLogic(*live.FinishFlagPair(), FlagPair::PassType::Passed, 0.5f);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "finish time already set"));
    EXPECT_EQ(live.FinishTimeMsec, 60004);
}

TEST(GateRacer, CheckpointGateMissingFromTheCourseIsLoggedAndStillReported)
{
    RaceWorld<GameplaySuperG> world;
    world.Course->AddGate(100.5f, false);
    world.Course->AddGate(200.5f, false);
    world.Templates[0]->Path = OneMetrePerFrame;
    world.StartLiveRace();
    auto& live = Gates(*world.Gameplay->GetPlayers().at(0));
    // This control point belongs to no gate of the course, so the checkpoint lookup comes back
    // with -1. The split is raised all the same.
    TrackDefinition::ControlPoint stray;
    stray.IsCheckpoint = true;
    FlagPair gate;
    gate.Set(nullptr, nullptr, Vector3(2, 0, 50), Vector3(-2, 0, 50), &stray, false);
    LogCapture log;
    live.PassLogic(gate, FlagPair::PassType::Passed, 0.0f);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find checkpoint index -1"));
    EXPECT_EQ(world.Splits.size(), 1u);
}

// ---- Slalom: gate 0 is the start, the second-to-last gate the finish ----

TEST(SlalomRace, FirstAndFinishGatesAndTheResetBeforeGateOne)
{
    RaceWorld<GameplaySlalom> world;
    for (float z : {0.5f, 100.5f, 200.5f, 300.5f, 400.5f})
    {
        world.Course->AddGate(z, false);
    }
    world.Templates[0]->Path = OneMetrePerFrame;
    world.StartLiveRace();
    auto& live = Gates(*world.Gameplay->GetPlayers().at(0));
    EXPECT_EQ(live.NextFlagPairIdx, PlayerLogicSlalom::FIRST_FLAG_IDX);

    // Frames 0 to 49 cross the line of gate 0 at 0.5 but stay short of gate 1 at 100.5. Crossing
    // gate 0 does not count as passing a gate, so the reset goes back to the start.
    world.Steps(50);
    world.Gameplay->ResetAfterCrash();
    EXPECT_EQ(world.PhysicsOf(0)->LastFlagIdx, -1) << "no gate passed yet: back to the start";
    EXPECT_EQ(world.PhysicsOf(0)->SetToStartCalls, 4) << "set-up, reset, and this reset";
    EXPECT_EQ(world.PhysicsOf(0)->Visuals()->TriggerStartCalls, 1);
    // The scripted skier, like the live one, waits in Prewarm after being put at the start; let it go again.
    world.PhysicsOf(0)->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Racing);

    LogCapture log;
    // Long enough to pass gate 3 at 300.5, yet with 370 steps in all the skier cannot reach gate 4
    // at 400.5. The single end must therefore come from gate 3.
    world.Steps(320);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "passed flag pair 1 of 5"));
    ASSERT_EQ(world.Ends.size(), 1u) << "gate 3 finishes";
    EXPECT_TRUE(
        log.HasLine(LogLevel::Info, "live player reached finish line time = " + std::to_string(live.FinishTimeMsec)));
}

TEST(SlalomRace, MissingGateListWarns)
{
    RaceWorld<GameplaySlalom> world;
    // A course without a gate list can still be started and stepped; the lack shows up as a
    // warning from the step.
    world.Course->HasGateList = false;
    world.StartLiveRace();
    LogCapture log;
    world.Steps(1);
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "no flag pairs"));
}

// ---- Driver: the cap, reports, ghosts ----

TEST(RaceDriver, RaceLeftRunningIsCancelledOnceAtFrame60001)
{
    RaceWorld<GameplayDownhill> world;
    // The finish is so far away that only the frame cap can end this race.
    world.Course->AddGate(1e6f, false);
    world.StartLiveRace();
    world.Steps(60000);
    EXPECT_TRUE(world.Ends.empty());
    EXPECT_EQ(world.Gameplay->Frame(), 60000u);
    world.Steps(1);
    ASSERT_EQ(world.Ends.size(), 1u);
    EXPECT_EQ(world.Ends[0].Reason, RaceEndReason::Cancelled);
    // The cap in milliseconds: 60,000 frames x 20 ms.
    EXPECT_EQ(world.Ends[0].Msec, 1200000);
    world.Steps(10);
    EXPECT_EQ(world.Ends.size(), 1u);
    EXPECT_EQ(world.Gameplay->Frame(), 60011u) << "the frame keeps counting";
}

TEST(RaceDriver, GhostFinishingFirstIsNotReportedInALiveRace)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(99.5f, false); // the finish
    // Half a metre per frame brings the live racer to the finish at about frame 200, well after
    // the ghost, which gets a faster path of its own below.
    world.Templates[0]->Path = [](std::uint32_t f) { return Vector3(0, 0, static_cast<float>(f) * 0.5f); };
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "g1", 2000)});
    ScriptedSkierPhysics* ghost = world.PhysicsOf(1);
    ghost->Path = OneMetrePerFrame;
    // Up to frame 100 only the ghost has crossed 99.5. Its finish is stored on the racer but
    // raises no race end.
    world.Steps(101);
    EXPECT_TRUE(world.Gameplay->GetPlayers()[1]->HasFinished);
    EXPECT_TRUE(world.Ends.empty());
    world.Steps(100);
    ASSERT_EQ(world.Ends.size(), 1u);
    EXPECT_EQ(world.Ends[0].Reason, RaceEndReason::Finished);
}

TEST(RaceDriver, WatchingTwoReplaysReportsWhenTheLastFinishes)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(99.5f, false);
    world.Gameplay->RemoveLivePlayer();
    world.Gameplay->SetReplays(
        {test::MakeReplay(EncodedRun(), "g1", 2000), test::MakeReplay(EncodedRun(), "g2", 4000)});
    ASSERT_TRUE(world.Setup());
    world.Gameplay->ResetToStart();
    world.Start();
    world.PhysicsOf(0)->Path = OneMetrePerFrame;
    world.PhysicsOf(1)->Path = [](std::uint32_t f) { return Vector3(0, 0, static_cast<float>(f) * 0.5f); };
    LogCapture log;
    // Between the two finishes: the first ghost crosses at frame 100, the second only around frame
    // 200. The race end has to wait for the second one.
    world.Steps(150);
    EXPECT_TRUE(world.Ends.empty());
    // Crossing 99.5 half-way into the step of frame 100: 100.5 x 0.02f x 1000 = 2009.99996 in double precision.
    EXPECT_TRUE(log.HasLine(LogLevel::Info,
                            "replay player reached finish line, simulated time = 2009, InputStream (adaptive) time= "
                            "2000, InputStream (standard) time= 2000, FinishFrame (simulated) = 100, FinishFrame "
                            "(inputstream) = 100, diff = -9, valid=True"));
    world.Steps(60);
    ASSERT_EQ(world.Ends.size(), 1u);
    EXPECT_EQ(world.Ends[0].Reason, RaceEndReason::ReplayFinished);
    EXPECT_EQ(world.Ends[0].Msec, 2000) << "the focused (first) ghost's expected time";
}

TEST(RaceDriver, CrashingGhostEndsTheViewingButNotALiveRace)
{
    for (bool live : {false, true})
    {
        RaceWorld<GameplayDownhill> world;
        world.Course->AddGate(5000.5f, false);
        const ReplayData replay = test::MakeReplay(EncodedRun(), "g1", 2000);
        if (live)
        {
            world.StartLiveRace({replay});
        }
        else
        {
            world.Gameplay->SetReplays({replay});
            ASSERT_TRUE(world.Setup());
            world.Gameplay->ResetToStart();
            world.Start();
        }
        // A live racer takes index 0, which pushes the ghost to 1. When a replay is only watched,
        // the ghost itself is at 0.
        const std::size_t ghost = live ? 1 : 0;
        world.PhysicsOf(ghost)->CrashAtFrame = 10;
        LogCapture log;
        // Goes well past the crash at frame 10, so that a stopped frame counter is visible:
        // without the stop it would read 20.
        world.Steps(20);
        if (live)
        {
            EXPECT_TRUE(world.Ends.empty());
            EXPECT_TRUE(world.Gameplay->RaceStarted());
            EXPECT_EQ(world.Crashes, 0) << "only the live racer raises the crash callback";
        }
        else
        {
            ASSERT_EQ(world.Ends.size(), 1u);
            EXPECT_EQ(world.Ends[0].Reason, RaceEndReason::ReplayCrashed);
            EXPECT_EQ(world.Ends[0].Msec, 0);
            EXPECT_FALSE(world.Gameplay->RaceStarted());
            EXPECT_EQ(world.Gameplay->Frame(), 10u) << "frames stop counting from the crashing step on";
            EXPECT_TRUE(log.HasLine(LogLevel::Warning, "invalid replay, crash=True, missed=False"));
        }
    }
}

TEST(RaceDriver, CrashingSlalomGhostChecksTwiceInItsStep)
{
    RaceWorld<GameplaySlalom> world;
    for (float z : {0.5f, 500.5f, 900.5f})
    {
        world.Course->AddGate(z, false);
    }
    world.Gameplay->SetReplays({test::MakeReplay(EncodedRun(), "g1", 2000)});
    ASSERT_TRUE(world.Setup());
    world.Gameplay->ResetToStart();
    world.Start();
    world.PhysicsOf(0)->CrashAtFrame = 3;
    LogCapture log;
    // The fourth step runs the crashing frame 3 and logs both warnings. The fifth must add neither
    // a warning nor a second end, since the viewing is already over.
    world.Steps(5);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u) << "right after the crash mark and at the end of the step";
    EXPECT_EQ(world.Ends.size(), 1u) << "reported once";
}

TEST(RaceDriver, MissingCollaboratorsAreLoggedAndTheWorkGoesOn)
{
    RaceWorld<GameplayDownhill> world;
    LogCapture log;
    world.Area.HasStartArea = false;
    world.Gameplay->PreparePlayer();
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "start area not set"));
    EXPECT_EQ(world.Gameplay->GetAreaVersion(), 0);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not get area version"));
    // The failed answer of 0 is not kept: the next call asks again and gets 12.
    world.Services.AreaVersion = 12;
    EXPECT_EQ(world.Gameplay->GetAreaVersion(), 12);

    RaceSetup noCamera = world.DriverSetup;
    noCamera.CameraManager = nullptr;
    // Initialises the driver again with a copy of the setup that lacks the camera, before a racer
    // is added. Focusing that racer then meets the missing camera and must still set the focus.
    world.Gameplay->Init(noCamera);
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "CameraManager is null"));
    EXPECT_NE(world.Gameplay->FocusedPlayer(), nullptr) << "the focus is still set";
}

TEST(RaceDriver, FinishSegmentGivesTheFinishLineEnds)
{
    RaceWorld<GameplayFree> world;
    world.Area.Groups[2].FinishId = 4;
    world.Area.Groups[3].FinishId = -1;
    // The finish is centred at x = 10, z = 20 with its side direction along x. Its ends lie 6 m to
    // either side, at x = 4 and x = 16.
    world.Area.Finishes[4] = {Vector3(10, 0, 20), Vector3(0, 0, 1), Vector3(1, 0, 0)};
    Vector2 left;
    Vector2 right;
    EXPECT_TRUE(world.Gameplay->IsInFinishSegment(2, left, right));
    EXPECT_EQ(left, Vector2(4, 20));
    EXPECT_EQ(right, Vector2(16, 20));
    // Group 3 has a finish id of -1 and group 9 was never set up. Both answer false, and the
    // output points are zeroed instead of keeping the ends found before.
    EXPECT_FALSE(world.Gameplay->IsInFinishSegment(3, left, right));
    EXPECT_FALSE(world.Gameplay->IsInFinishSegment(9, left, right));
    EXPECT_EQ(left, Vector2::Zero());
    EXPECT_FALSE(world.Gameplay->SupportsProgress());
}

TEST(RaceDriver, SetReplaysKeepsTheFocusedLiveRacerFirst)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(500.5f, false);
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "a", 1), test::MakeReplay(EncodedRun(), "b", 1),
                         test::MakeReplay(EncodedRun(), "c", 1)});
    ASSERT_EQ(world.Gameplay->GetPlayers().size(), 4u);
    // Saved before the replays change, because PhysicsOf finds racers by their current index and
    // would return the new ghosts afterwards.
    std::vector<ScriptedSkierPhysics*> oldGhosts = {world.PhysicsOf(1), world.PhysicsOf(2), world.PhysicsOf(3)};
    PlayerLogicBase* live = world.Gameplay->GetPlayers()[0].get();

    // Only ghosts are replaced. The live racer must remain the same object, at index 0 and in
    // focus, since the comparison below is by pointer.
    world.Gameplay->SetReplays({test::MakeReplay(EncodedRun(), "d", 1), test::MakeReplay(EncodedRun(), "e", 1)});
    const auto& players = world.Gameplay->GetPlayers();
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0].get(), live);
    EXPECT_EQ(players[1]->PlayerId, "d");
    EXPECT_EQ(players[2]->PlayerId, "e");
    EXPECT_EQ(world.Gameplay->FocusedPlayer(), live);
    for (ScriptedSkierPhysics* old : oldGhosts)
    {
        EXPECT_EQ(old->CleanupCalls, 1) << "earlier ghost models are removed";
    }
    EXPECT_FALSE(players[1]->Loaded()) << "new ghosts must be set up";
}

TEST(RaceDriver, SetReplaysReplacesAFocusedGhost)
{
    RaceWorld<GameplayDownhill> world;
    world.Gameplay->SetReplays({test::MakeReplay(EncodedRun(), "a", 1)});
    // With no live racer present, the first ghost gets the focus.
    PlayerLogicBase* first = world.Gameplay->FocusedPlayer();
    ASSERT_NE(first, nullptr);
    world.Gameplay->SetReplays({test::MakeReplay(EncodedRun(), "b", 1), test::MakeReplay(EncodedRun(), "c", 1)});
    ASSERT_EQ(world.Gameplay->GetPlayers().size(), 2u);
    // The focused ghost is removed with the rest, so the focus has to move to the first new one,
    // and the camera with it, rather than stay on a racer that has gone.
    EXPECT_EQ(world.Gameplay->FocusedPlayer()->PlayerId, "b");
    EXPECT_EQ(world.Camera.Player, world.Gameplay->FocusedPlayer());
}

TEST(RaceDriver, ReplaysThatCannotBeRaisedAreSkippedWithTheirMessage)
{
    struct Case
    {
        std::string encoded;
        const char* message;
        LogLevel level;
    };
    // Text that cannot be decoded is an error, while a readable recording of a physics version the
    // world does not offer is logged as information only. Either way no racer is added and nothing
    // gets the focus.
    const Case cases[] = {
        {"abc", "Invalid input stream for replay: ghost x", LogLevel::Error},
        {EncodedRun(9), "Physics Version 9 is not available, skipping ghost", LogLevel::Info},
    };
    for (const Case& c : cases)
    {
        RaceWorld<GameplayDownhill> world;
        LogCapture log;
        world.Gameplay->SetReplays({test::MakeReplay(c.encoded, "x", 1)});
        EXPECT_TRUE(world.Gameplay->GetPlayers().empty());
        EXPECT_EQ(world.Gameplay->FocusedPlayer(), nullptr);
        EXPECT_TRUE(log.HasLine(c.level, c.message)) << c.message;
    }
    RaceWorld<GameplaySuperG> superG;
    LogCapture log;
    // Adding a replay directly reports bad text with a message of its own, different from the one
    // SetReplays logs.
    superG.Gameplay->AddReplayPlayer(test::MakeReplay("abc", "y", 1), true, false);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "invalid inputstream for replay ghost y"));
}

TEST(RaceDriver, GhostTakesItsRecordedVersionSettingsAndTimes)
{
    // This world offers physics versions 4 and 5, so the ghost's recorded version can differ from
    // the newest one.
    RaceWorld<GameplayDownhill> world({4, 5});
    InputStream recorded;
    recorded.SetPhysicsVersion(4);
    recorded.GetPlayerSettings()->SkiSettings.Glide = 0.6f;
    recorded.SetFinishFrame(1500);
    LogCapture log;
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    // Of the two flags, the first asks for the focus and the second marks the replay as a former
    // live run, which shows up as WasLive.
    world.Gameplay->AddReplayPlayer(test::MakeReplay(recorded.GetEncodedData(), "g", 29990, 7), false, true);
    const auto& players = world.Gameplay->GetPlayers();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(world.Gameplay->FocusedPlayer(), players[0].get()) << "the focus stays on the live racer";
    const PlayerLogicBase& ghost = *players[1];
    EXPECT_TRUE(ghost.WasLive);
    EXPECT_FALSE(ghost.IsLive);
    EXPECT_EQ(ghost.ExpectedFinishTimeMsec, 29990);
    EXPECT_EQ(ghost.Season(), 7);
    EXPECT_FLOAT_EQ(ghost.Settings->SkiSettings.Glide, 0.6f);
    // The stream's 1500 frames x 20 ms make 30,000 ms, 10 more than the 29,990 stored with the
    // replay.
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "replay finish time diff = 10"));
    // Physics objects exist only after set-up, so the version checks have to follow it.
    ASSERT_TRUE(world.Setup());
    EXPECT_EQ(ghost.Physics()->PhysicsVersion, 4);
    EXPECT_EQ(players[0]->Physics()->PhysicsVersion, 5) << "the live racer takes the newest physics";
    EXPECT_EQ(players[0]->Season(), 3);
}

TEST(RaceDriver, SecondLiveRacerOrRepeatedIdIsRefused)
{
    RaceWorld<GameplayDownhill> world;
    EXPECT_TRUE(world.Gameplay->AddLivePlayer("me", "Me", nullptr));
    LogCapture log;
    EXPECT_FALSE(world.Gameplay->AddLivePlayer("other", "Other", nullptr));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "live player already exists"));
    world.Gameplay->RemoveLivePlayer();
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "me", 1), true, false);
    // Drops the earlier error line, because this refusal of an id already in use is expected to
    // log nothing at all.
    log.Clear();
    EXPECT_FALSE(world.Gameplay->AddLivePlayer("me", "Me", nullptr));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(world.Gameplay->GetPlayers().size(), 1u);
}

TEST(RaceDriver, LiveInputIsRecordedOnlyWhileTheFocusedLiveRacerRuns)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(30.5f, false);
    world.Templates[0]->Path = OneMetrePerFrame;
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    ASSERT_TRUE(world.Setup());
    world.Gameplay->ResetToStart();
    const InputStream& stream = *world.Gameplay->GetPlayers()[0]->Stream;
    // The racers are set up and at the start, but the race is not running, so the input must leave
    // no entry in the stream.
    world.Gameplay->SetLiveInput(1.0f, 0.0f, false);
    EXPECT_EQ(stream.FrameCount(), 0) << "before the start";
    world.Gameplay->SetLivePlayerStartFactor(0.8f);
    world.Start();
    world.Steps(3);
    // After three steps, frames 0 to 2 are done, so the input is stamped with frame 3, the next
    // one to run.
    world.Gameplay->SetLiveInput(1.0f, 0.0f, false);
    EXPECT_EQ(stream.FrameCount(), 1);
    EXPECT_EQ(stream.InputData()[0].Frame, 3u);
    // The start factor is fixed once the race runs: the late 0.2 is ignored and 0.8 stays.
    world.Gameplay->SetLivePlayerStartFactor(0.2f);
    EXPECT_FLOAT_EQ(stream.StartFactor(), 0.8f);
    // 43 steps in all take the skier past the finish at 30.5, after which input is no longer
    // recorded.
    world.Steps(40);
    ASSERT_TRUE(world.Gameplay->RaceFinishedFocused());
    world.Gameplay->SetLiveInput(-1.0f, 0.0f, false);
    EXPECT_EQ(stream.FrameCount(), 1) << "after the finish";
}

TEST(RaceDriver, LiveRunReSimulatesAsAGhostFrameForFrame)
{
    // Record a live run with steering changes on "rendered frames" between steps, then race it as a ghost.
    RaceWorld<GameplayDownhill> live;
    live.Course->AddGate(300.5f, false);
    live.StartLiveRace();
    std::vector<Vector3> livePath;
    // The limit of 2000 steps keeps a run that never finishes from looping forever; the assertion
    // after the loop then reports it.
    for (int step = 0; step < 2000 && !live.Gameplay->RaceFinishedFocused(); ++step)
    {
        const float steer = std::sin(static_cast<float>(step) * 0.05f);
        if (live.Gameplay->RaceTime() > 0.5f)
        {
            live.Gameplay->SetLiveInput(steer, 0.0f, step % 50 == 0);
            if (step % 3 == 0)
            {
                live.Gameplay->SetLiveInput(-steer, 0.0f, false); // a second rendered frame amends the entry
            }
        }
        live.Steps(1);
        // Stored after the step, so entry n is the position after step n. The ghost loop compares
        // at the same point.
        livePath.push_back(live.PhysicsOf(0)->GetPosition());
    }
    ASSERT_TRUE(live.Gameplay->RaceFinishedFocused());
    std::optional<ReplayData> replay = live.Gameplay->GetLivePlayerReplay();
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(replay->PlayerName, "Me");
    EXPECT_EQ(replay->Season, 3);
    EXPECT_EQ(replay->Weather, WeatherType::Snow);

    RaceWorld<GameplayDownhill> ghost;
    // The ghost needs the same course, or its finish frame and time could not match the live run.
    ghost.Course->AddGate(300.5f, false);
    ghost.Gameplay->SetReplays({*replay});
    ASSERT_TRUE(ghost.Setup());
    ghost.Gameplay->ResetToStart();
    ghost.Start();
    for (std::size_t step = 0; step < livePath.size(); ++step)
    {
        ghost.Steps(1);
        // An assertion rather than an expectation: once the paths part, later steps would differ
        // too, so the test stops at the first differing step.
        ASSERT_EQ(ghost.PhysicsOf(0)->GetPosition(), livePath[step]) << "step " << step;
    }
    EXPECT_TRUE(ghost.Gameplay->GetPlayers()[0]->HasFinished);
    EXPECT_EQ(ghost.Gameplay->GetPlayers()[0]->FinishTimeMsec, replay->FinishTimeMsec);
    EXPECT_EQ(ghost.PhysicsOf(0)->MaxCorrection, 0.0f) << "keyframes agree with the re-simulation";
    const InputStream& recorded = *live.Gameplay->GetPlayers()[0]->Stream;
    ASSERT_FALSE(recorded.Keyframes().empty());
    // Keyframes lie on multiples of 100 frames, and those on multiples of 400 also hold a
    // direction: frame 400 has one, frame 500 does not.
    for (const InputStream::SimData& key : recorded.Keyframes())
    {
        EXPECT_EQ(key.Frame % 100, 0u);
        EXPECT_EQ(key.HasDirection(), key.Frame % 400 == 0) << key.Frame;
    }
}

// ---- Per-frame updates: ghost fade and split-time updates ----

TEST(RaceDriver, GhostsFadeNearTheFocusedRacer)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(500.5f, false);
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "a", 1), test::MakeReplay(EncodedRun(), "b", 1),
                         test::MakeReplay(EncodedRun(), "c", 1)});
    const auto& players = world.Gameplay->GetPlayers();
    // Distances in metres from the focused racer, in racer order, so the middle ghost is the
    // closest. It vanishes at 0.5 m, is half visible at 3 m and fully visible at 8 m, while the
    // focused racer stays opaque.
    const float offsets[] = {3.0f, 0.5f, 8.0f};
    const float alphas[] = {0.5f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Positions are set by hand and no step follows, so that nothing overwrites them before
        // the frame update reads them.
        players[i + 1]->LastPlayerPos = players[0]->LastPlayerPos + Vector3(offsets[i], 0.0f, 0.0f);
    }
    world.Gameplay->RunFrameUpdate();
    auto alphaOf = [&](std::size_t racer)
    { return dynamic_cast<test::ScriptedAppearance*>(players[racer]->SkierOutfit)->Alpha; };
    EXPECT_FLOAT_EQ(alphaOf(0), 1.0f);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(alphaOf(i + 1), alphas[i]) << offsets[i] << " m";
    }
}

TEST(RaceDriver, SplitUpdatesRunOnlyWithExactlyTwoRacers)
{
    RaceWorld<GameplayDownhill> world;
    world.Course->AddGate(100.5f, true);
    world.Course->AddGate(200.5f, true);
    world.Course->AddGate(300.5f, true);
    world.Course->AddGate(900.5f, false);
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "g", 1)});
    PlayerLogicBase& focused = *world.Gameplay->GetPlayers()[0];
    PlayerLogicBase& other = *world.Gameplay->GetPlayers()[1];
    world.Steps(250);
    // Split times are set by hand after the steps, with -1 for a checkpoint not yet passed. The
    // focused racer has passed two checkpoints, the other only the first.
    focused.SplitTimes = {2.0, 4.0, -1.0};
    focused.CurrentSplittimeIdx = 1;
    other.SplitTimes = {2.5, -1.0, -1.0};
    other.CurrentSplittimeIdx = 0;
    // About 5 s after 250 frames of 0.02 s. With that value, the running difference at checkpoint
    // 1 is 4 - 5 = -1: the focused racer leads, and the lead grows while the other is still on the
    // way.
    const float t = world.Gameplay->RaceTime();
    // Two rounds show that the open difference is sent again on each frame update, with one entry
    // per update.
    for (int frame = 0; frame < 2; ++frame)
    {
        world.SplitUpdates.clear();
        world.Gameplay->RunFrameUpdate();
        ASSERT_EQ(world.SplitUpdates.size(), 1u);
        EXPECT_EQ(world.SplitUpdates[0].Index, 1);
        EXPECT_FLOAT_EQ(world.SplitUpdates[0].Diff, 4.0f - t);
    }
    // The other racer ahead: differences from its split times.
    focused.CurrentSplittimeIdx = -1;
    // Only the indices change, not the stored times. Now the other racer leads at checkpoint 0,
    // and the sign turns: 5 - 2.5 means the focused racer is 2.5 s behind so far.
    other.CurrentSplittimeIdx = 0;
    world.SplitUpdates.clear();
    world.Gameplay->RunFrameUpdate();
    ASSERT_EQ(world.SplitUpdates.size(), 1u);
    EXPECT_EQ(world.SplitUpdates[0].Index, 0);
    EXPECT_FLOAT_EQ(world.SplitUpdates[0].Diff, t - 2.5f);

    // Seen from the other racer, the same gap is negative, 2.5 - 5 = -2.5, because that racer
    // leads.
    const std::vector<float> diffs = world.Gameplay->GetSplittimeDiffsForPlayer(&other);
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_FLOAT_EQ(diffs[0], 2.5f - t);
    focused.CurrentSplittimeIdx = 1;
    // Checkpoint 0 has been passed by both and gives the fixed 2.0 - 2.5 = -0.5. Checkpoint 1 is
    // still open for the other racer, so race time stands in for the missing split.
    const std::vector<float> both = world.Gameplay->GetSplittimeDiffsForPlayer(&focused);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_FLOAT_EQ(both[0], -0.5f);
    EXPECT_FLOAT_EQ(both[1], 4.0f - t);

    // One entry per checkpoint: the focused racer has the smaller time at the first, is alone at
    // the second, and nobody has reached the third, which gives null.
    auto leaders = world.Gameplay->GetLeadingPlayersForCheckpoints();
    ASSERT_EQ(leaders.size(), 3u);
    EXPECT_EQ(leaders[0], &focused);
    EXPECT_EQ(leaders[1], &focused);
    EXPECT_EQ(leaders[2], nullptr);

    // A third racer makes a comparison between two ambiguous. The frame update then stays silent,
    // while the direct query returns an empty list and logs an error.
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "h", 1), false, false);
    world.SplitUpdates.clear();
    world.Gameplay->RunFrameUpdate();
    EXPECT_TRUE(world.SplitUpdates.empty()) << "three racers";
    LogCapture log;
    EXPECT_TRUE(world.Gameplay->GetSplittimeDiffsForPlayer(&focused).empty());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "This function is not yet compatible with more than 2 players"));
}

TEST(RaceDriver, WinnerHasTheSmallestOfRecordedAndSimulatedTimes)
{
    RaceWorld<GameplayDownhill> world;
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "g", 50000)});
    PlayerLogicBase& live = *world.Gameplay->GetPlayers()[0];
    PlayerLogicBase& ghost = *world.Gameplay->GetPlayers()[1];
    ghost.FinishTimeMsec = 49000; // finished: counts with max(recorded, simulated) = 50,000
    live.FinishTimeMsec = 50500;
    EXPECT_TRUE(world.Gameplay->HasPlayerWon(ghost.Physics()));
    // A tie only because the ghost counts with its recorded 50,000. If its simulated 49,000 were
    // used, the ghost would win here.
    live.FinishTimeMsec = 50000;
    EXPECT_TRUE(world.Gameplay->HasPlayerWon(live.Physics())) << "the earlier racer wins ties";
    // This value marks a racer without a finish time, who can never be the winner.
    live.FinishTimeMsec = PlayerLogicBase::FINISH_TIME_MAX_MSEC;
    EXPECT_FALSE(world.Gameplay->HasPlayerWon(live.Physics())) << "not finished";
}

TEST(RaceDriver, ReplayNamesMarkOwnRunsWhenThePlayerRacesThemself)
{
    RaceWorld<GameplayDownhill> world;
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "other", 1), false, false);
    EXPECT_EQ(world.Gameplay->GetReplayPlayerNames(), (std::vector<std::string>{"Me", "ghost other"}));
    // This replay has the same id as the live racer. From then on both names carry the mark, while
    // the other ghost's name stays as it was.
    ReplayData own = test::MakeReplay(EncodedRun(), "me", 1);
    world.Gameplay->AddReplayPlayer(own, false, true);
    EXPECT_EQ(world.Gameplay->GetReplayPlayerNames(),
              (std::vector<std::string>{"Me (You)", "ghost other", "ghost me (You)"}));
    const std::vector<ReplayData> all = world.Gameplay->GetAllReplays();
    ASSERT_EQ(all.size(), 3u);
    // The exported replays carry a suffix that tells a live racer from a ghost.
    EXPECT_EQ(all[0].PlayerName, "Me-live");
    EXPECT_EQ(all[1].PlayerName, "ghost other-ghost");
}

TEST(RaceDriver, StartRaceTwiceIsRefusedAndHiddenGhostsStayHidden)
{
    RaceWorld<GameplayDownhill> world;
    // Hiding affects only what is shown: the ghost is still initialised and enters the starting
    // phase like a visible one.
    world.Services.HideGhosts = true;
    world.StartLiveRace({test::MakeReplay(EncodedRun(), "g", 1)});
    EXPECT_TRUE(world.Gameplay->GetPlayers()[0]->Visible);
    EXPECT_FALSE(world.Gameplay->GetPlayers()[1]->Visible);
    EXPECT_EQ(world.PhysicsOf(1)->GetSimulationPhase(), SkierPhysicsBase::ESimulationPhase::Starting);
    EXPECT_EQ(world.PhysicsOf(1)->Visuals()->InitCalls, 1);
    EXPECT_EQ(world.Area.StartSounds, 1);
    LogCapture log;
    // The second start must be refused before it has any effect, which the unchanged count of
    // start sounds confirms.
    world.Start();
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "StartRace called, but already started"));
    EXPECT_EQ(world.Area.StartSounds, 1);
}

TEST(RaceDriver, BeforeTheStartOnlyTheLiveRacerTicks)
{
    RaceWorld<GameplayDownhill> world;
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "g", 1), false, false);
    ASSERT_TRUE(world.Setup());
    world.Gameplay->ResetToStart();
    const int liveTicks = world.PhysicsOf(0)->Ticks;
    const int ghostTicks = world.PhysicsOf(1)->Ticks;
    EXPECT_EQ(liveTicks, 2) << "two prewarm ticks each";
    EXPECT_EQ(ghostTicks, 2);
    // Set up and reset but not started: these steps tick the live racer, while the ghost keeps its
    // two ticks. The race frame stays at 0 as well, so frame numbers are measured from the start
    // of the race.
    world.Steps(5);
    EXPECT_EQ(world.PhysicsOf(0)->Ticks, liveTicks + 5);
    EXPECT_EQ(world.PhysicsOf(1)->Ticks, ghostTicks);
    EXPECT_EQ(world.Gameplay->Frame(), 0u);
}

TEST(RaceDriver, FailingSetupStopsLaterRacersAndTheSteps)
{
    RaceWorld<GameplayDownhill> world;
    // The failing outfit belongs to the second of three racers, so there is one racer before the
    // failure and one after it.
    world.Services.FailingOutfits = {"ghost a"};
    world.Gameplay->AddLivePlayer("me", "Me", nullptr);
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "a", 1), false, false);
    world.Gameplay->AddReplayPlayer(test::MakeReplay(EncodedRun(), "b", 1), false, false);
    const engine::Result<void> outcome = world.Setup();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.Error(), "outfit of ghost a failed to load");
    EXPECT_FALSE(world.Gameplay->PlayersLoaded());
    EXPECT_EQ(world.Services.OutfitCalls, 2) << "racers after the failure are not set up";
    // With the set-up incomplete the steps do nothing, not even for the live racer, whose own
    // outfit was not the one that failed.
    world.Steps(3);
    EXPECT_EQ(world.PhysicsOf(0)->Ticks, 0);
}

TEST(RaceDriver, ReleaseRemovesRacersAndDestroysTheCourse)
{
    RaceWorld<GameplayDownhill> world;
    world.StartLiveRace();
    // Fetched before the release, which empties the racer list that PhysicsOf looks into.
    ScriptedSkierPhysics* physics = world.PhysicsOf(0);
    world.Gameplay->Release();
    EXPECT_TRUE(world.Gameplay->GetPlayers().empty());
    EXPECT_EQ(physics->CleanupCalls, 1);
    EXPECT_EQ(world.Course->ReleaseCalls, 1);
    EXPECT_EQ(world.Gameplay->TrackRenderer, nullptr);
    // Destruction is deferred, so the course still exists here and is only marked. The mark may
    // sit on the component or on its game object.
    EXPECT_TRUE(world.Course->IsPendingDestroy() || world.Course->GetGameObject()->IsPendingDestroy());
}

TEST(RaceDriver, AppVersionBuildNumberGoesIntoTheLiveStream)
{
    struct Case
    {
        const char* version;
        bool ok;
        std::uint32_t build;
    };
    // The build number is the part after the last dot, or the whole text if there is none. Letters
    // in that part or an empty text make the parse fail, and build is then 0.
    for (const Case& c : {Case{"1.4.27", true, 27}, Case{"31", true, 31}, Case{"1.4.x", false, 0}, Case{"", false, 0}})
    {
        std::uint32_t build = 0;
        EXPECT_EQ(PlayerLogicBase::ParseAppVersion(c.version, build), c.ok) << c.version;
        EXPECT_EQ(build, c.build) << c.version;
    }
    RaceWorld<GameplayDownhill> world;
    world.StartLiveRace();
    const InputStream& stream = *world.Gameplay->GetPlayers()[0]->Stream;
    EXPECT_EQ(stream.AppVersion(), 27u);
    EXPECT_EQ(stream.PhysicsVersion(), 5u);
}

TEST(RaceDriver, UpdateSettingsChangesOnlyTheSkiShares)
{
    RaceWorld<GameplayDownhill> world;
    auto settings = std::make_shared<TrackPlayerSettings>();
    settings->PlayerOutfit.StartNumber = 9;
    world.Gameplay->AddLivePlayer("me", "Me", settings);
    ASSERT_TRUE(world.Setup());
    TrackPlayerSettings changed;
    changed.SkiSettings.Turning = 0.5f;
    changed.SkiSettings.Glide = 0.3f;
    changed.SkiSettings.Edges = 0.2f;
    // Differs from the racer's 9, so a wholesale copy of the settings would be noticed: only the
    // ski values may come across.
    changed.PlayerOutfit.StartNumber = 77;
    world.Gameplay->SetLivePlayerSettings(changed);
    const PlayerLogicBase& live = *world.Gameplay->GetPlayers()[0];
    EXPECT_FLOAT_EQ(live.Settings->SkiSettings.Turning, 0.5f);
    EXPECT_FLOAT_EQ(live.Settings->SkiSettings.Edges, 0.2f);
    EXPECT_EQ(live.Settings->PlayerOutfit.StartNumber, 9);
    // Compares pointers, not contents. The settings have to be changed in place, because replacing
    // the racer's record would leave the stream encoding the old one.
    EXPECT_EQ(live.Stream->GetPlayerSettings(), live.Settings) << "the stream encodes the racer's record";
}

// ---- Free ride ----

class FreeRide : public ::testing::Test
{
protected:
    FreeRide()
    {
        // Segment 0 below z = 100, segment 1 (with the finish area 4 at z = 150, facing +z) above it.
        mWorld.Area.SegmentAt = [](const Vector2& p) { return p.y < 100.0f ? 0 : 1; };
        mWorld.Area.Groups[1].FinishId = 4;
        mWorld.Area.Finishes[4] = {Vector3(0, 0, 150), Vector3(0, 0, 1), Vector3(1, 0, 0)};
    }

    // Starts a run at a fixed side offset x. Forward, the skier covers 0.05 m per frame and stands
    // at 149.96 after frame 2999 and at 150.01 after frame 3000; the extra 0.01 keeps it from
    // landing exactly on the line.
    void Run(float x, bool backwards = false)
    {
        mWorld.Templates[0]->Path = [x, backwards](std::uint32_t f)
        {
            // Crosses the finish line z = 150 in the step of frame 3000 (forward) or crosses it backwards.
            const float z = backwards ? 3200.0f - static_cast<float>(f) : static_cast<float>(f) * 0.05f + 0.01f;
            return Vector3(x, 0.0f, z);
        };
        mWorld.StartLiveRace();
    }

    PlayerLogicFree& Live() { return dynamic_cast<PlayerLogicFree&>(*mWorld.Gameplay->GetPlayers().at(0)); }

    RaceWorld<GameplayFree> mWorld;
};

TEST_F(FreeRide, FinishLineCrossedWithinSixMetresFinishesWithoutInterpolation)
{
    struct Case
    {
        float x;
        bool backwards;
        bool finishes;
    };
    // The finish reaches 6 m to each side of its centre, so 5.9 m counts and 6.1 m passes by.
    for (const Case& c : {Case{5.9f, false, true}, Case{6.1f, false, false}})
    {
        // The same world serves both cases, so the end reported by the first has to be cleared.
        mWorld.Ends.clear();
        Run(c.x, c.backwards);
        mWorld.Steps(3001);
        EXPECT_EQ(Live().HasFinished, c.finishes) << c.x;
        if (c.finishes)
        {
            // Whole frames only: the float 0.02 is slightly below 0.02, which puts the product
            // just under 60,000 before truncation.
            EXPECT_EQ(Live().FinishTimeMsec, 59999) << "3000 x 0.02f x 1000, truncated";
            EXPECT_EQ(Live().FinishFrame, 3000u);
            ASSERT_EQ(mWorld.Ends.size(), 1u);
        }
    }
}

TEST_F(FreeRide, FinishLineCrossedBackwardsDoesNotFinish)
{
    // Starts beyond the finish and crosses z = 150 at frame 10 against its facing direction. The
    // 30 steps carry the skier on to z = 131.
    mWorld.Templates[0]->Path = [](std::uint32_t f) { return Vector3(0.0f, 0.0f, 160.0f - static_cast<float>(f)); };
    mWorld.StartLiveRace();
    mWorld.Steps(30);
    EXPECT_FALSE(Live().HasFinished);
}

TEST_F(FreeRide, OffPisteFromTheFrameAfterLeavingTheSegments)
{
    mWorld.Area.SegmentAt = [](const Vector2& p) { return p.x > 50.0f ? -1 : 0; };
    mWorld.Templates[0]->Path = [](std::uint32_t f)
    { return Vector3(f >= 500 && f < 600 ? 100.0f : 0.0f, 0.0f, static_cast<float>(f) * 0.01f); };
    mWorld.StartLiveRace();
    mWorld.Steps(500);
    EXPECT_FALSE(Live().IsOffPiste());
    mWorld.Steps(1); // the step of frame 500 leaves; the driver's frame is 501 afterwards
    EXPECT_EQ(Live().OffPisteStartFrame(), 500u);
    ASSERT_EQ(mWorld.Gameplay->Frame(), 501u);
    EXPECT_TRUE(Live().IsOffPiste());
    EXPECT_FALSE(Live().CrashedAtLeastOnce) << "leaving the segments does not crash in free ride";
    // The last of these runs frame 600, where the path is back at x = 0 and on a segment, so the
    // off-piste state clears itself.
    mWorld.Steps(100);
    EXPECT_FALSE(Live().IsOffPiste()) << "back on a segment";
}

TEST_F(FreeRide, EnteringASegmentNearAnEdgeCrashes)
{
    struct Case
    {
        std::vector<Vector2> edge;
        bool crashes;
    };
    // The crash limit lies between 1.9 and 2.1 m. In the second case the first span comes no
    // nearer than its end at (1.9, 110), about 10 m from the entry point (0, 100), so it does not
    // trigger a crash.
    const Case cases[] = {
        // 1.9 m from the skier's path where it enters segment 1 (z = 100).
        {{Vector2(1.9f, 90.0f), Vector2(1.9f, 110.0f), Vector2(30.0f, 110.0f)}, true},
        // The same distance on the last span of the polyline, which is not tested.
        {{Vector2(30.0f, 110.0f), Vector2(1.9f, 110.0f), Vector2(1.9f, 90.0f)}, false},
        {{Vector2(2.1f, 90.0f), Vector2(2.1f, 110.0f), Vector2(30.0f, 110.0f)}, false},
    };
    for (const Case& c : cases)
    {
        mWorld.Area.Groups[1].Edges = {c.edge};
        // Half a metre per frame from z = 95 enters segment 1 at frame 10, where z reaches 100.
        // The 20 steps end at 104.5, so the border is crossed once.
        mWorld.Templates[0]->Path = [](std::uint32_t f)
        { return Vector3(0.0f, 0.0f, 95.0f + static_cast<float>(f) * 0.5f); };
        mWorld.StartLiveRace();
        mWorld.Steps(20);
        EXPECT_EQ(Live().CrashedAtLeastOnce, c.crashes);
    }
}

TEST(FreeRideGeometry, PointLineDistanceSqr)
{
    // The result is squared: 3 m beside the span gives 9. A point beyond the end, such as (-3, 4),
    // is measured to the nearest end point, 9 + 16 = 25. A span of zero length counts as a single
    // point and must not lead to a division by zero.
    EXPECT_FLOAT_EQ(PlayerLogicFree::PointLineDistanceSqr(Vector2(0, 0), Vector2(10, 0), Vector2(5, 3)), 9.0f);
    EXPECT_FLOAT_EQ(PlayerLogicFree::PointLineDistanceSqr(Vector2(0, 0), Vector2(10, 0), Vector2(-3, 4)), 25.0f);
    EXPECT_FLOAT_EQ(PlayerLogicFree::PointLineDistanceSqr(Vector2(2, 2), Vector2(2, 2), Vector2(5, 6)), 25.0f);
}

} // namespace
} // namespace korveld
