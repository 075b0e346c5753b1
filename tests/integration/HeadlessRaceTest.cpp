#include "tests/integration/HeadlessRace.h"

#include "engine/core/Log.h"
#include "game/course/FlagPair.h"
#include "game/course/IRaceCourse.h"
#include "game/race/GameplayBase.h"
#include "game/race/input/InputStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korveld::test
{
namespace
{

std::string TemplatePath(const std::string& file)
{
    return std::string(KORVELD_SOURCE_DIR) + "/content/skier/" + file;
}

std::string GoldenPath(const std::string& name)
{
    return std::string(KORVELD_SOURCE_DIR) + "/tests/integration/golden/" + name + ".replay";
}

struct RaceCase
{
    const char* name;
    SampleCourse (*course)();
    const char* templateFile;
    int stepsPerFrame;
    /// Whether the 70 .. 110 km/h band applies (the speed disciplines).
    bool checkSpeed;
    DriverStyle style = {};
};

/// Code version 1 turns its body and lets the grip turn its path, and its ForwardVector is not its heading: the
/// driver steers by the body's facing while slow.
DriverStyle Version1Style()
{
    DriverStyle style;
    style.SlowHeadingFromFacing = true;
    return style;
}

std::string CaseName(const ::testing::TestParamInfo<RaceCase>& info)
{
    return std::string(info.param.name) + "_" + std::to_string(info.param.stepsPerFrame) + "steps";
}

class HeadlessRaceTest : public ::testing::TestWithParam<RaceCase>
{
};

TEST_P(HeadlessRaceTest, ScriptedRunFinishesCleanlyAndItsReplayRacesIdenticallyAsAGhost)
{
    const RaceCase& c = GetParam();
    HeadlessRace race(c.course(), TemplatePath(c.templateFile));
    ASSERT_TRUE(race.Prepare()) << race.Error();

    const RaceOutcome live = race.RunLive(c.stepsPerFrame, c.style);
    ASSERT_TRUE(live.Ended) << "stopped at " << live.EndPosition.x << ", " << live.EndPosition.y << ", "
                            << live.EndPosition.z << " before gate " << live.NextGate;
    EXPECT_EQ(live.Reason, RaceEndReason::Finished);
    EXPECT_FALSE(live.Crashed) << "a clean line does not crash";
    EXPECT_FALSE(live.MissedGate);
    if (c.checkSpeed)
    {
        EXPECT_GE(live.AverageSpeedKmh, 70.0f);
        EXPECT_LE(live.AverageSpeedKmh, 110.0f);
    }
    ASSERT_TRUE(live.Replay.has_value()) << "a valid run is offered for upload";
    RecordProperty("average_kmh", std::to_string(live.AverageSpeedKmh));
    RecordProperty("max_kmh", std::to_string(live.MaxSpeedKmh));
    RecordProperty("finish_msec", std::to_string(live.TimeMsec));
    EXPECT_EQ(live.Replay->FinishTimeMsec, live.TimeMsec);

    // The replay text goes through its encoding and is raced again as a ghost.
    const RaceOutcome ghost = race.RunGhost(*live.Replay, c.stepsPerFrame);
    ASSERT_TRUE(ghost.Ended);
    EXPECT_EQ(ghost.Reason, RaceEndReason::ReplayFinished);
    EXPECT_EQ(ghost.FinishFrame, live.FinishFrame);
    EXPECT_EQ(ghost.TimeMsec, live.TimeMsec) << "the race reports the ghost's expected time";
    EXPECT_EQ(ghost.RacerFinishTimeMsec, live.RacerFinishTimeMsec) << "the ghost's own time at its finish line";
    EXPECT_EQ(ghost.SplitTimes, live.SplitTimes);
    EXPECT_EQ(ghost.CorrectedKeyframes, 0u) << "no keyframe changed a bit of the ghost";
    EXPECT_FALSE(ghost.ReplayErrorsLogged);
    EXPECT_FALSE(ghost.Crashed);

    // Open loop at one step per frame, whatever the live run's frames were: the simulation alone reaches every
    // recorded keyframe bit for bit, so nothing it computes depends on how often a frame was rendered.
    const InputStream recorded(live.Replay->InputStreamData);
    ASSERT_TRUE(recorded.IsValid());
    const RaceOutcome openLoop = race.RunGhost(*live.Replay, 1, true);
    EXPECT_EQ(openLoop.KeyframesChecked, static_cast<int>(recorded.Keyframes().size()));
    EXPECT_GT(openLoop.KeyframesChecked, 10);
    EXPECT_EQ(openLoop.KeyframesMissed, 0) << openLoop.FirstMissedKeyframe;
    EXPECT_EQ(openLoop.RacerFinishTimeMsec, live.RacerFinishTimeMsec);
    EXPECT_EQ(openLoop.SplitTimes, live.SplitTimes);
}

INSTANTIATE_TEST_SUITE_P(
    Area0, HeadlessRaceTest,
    ::testing::Values(RaceCase{"Downhill", &SampleDownhill, "downhill.json", 1, true},
                      RaceCase{"Downhill", &SampleDownhill, "downhill.json", 2, true},
                      RaceCase{"Downhill", &SampleDownhill, "downhill.json", 3, true},
                      RaceCase{"SuperG", &SampleSuperG, "superg.json", 1, true},
                      RaceCase{"SuperG", &SampleSuperG, "superg.json", 2, true},
                      RaceCase{"SuperG", &SampleSuperG, "superg.json", 3, true},
                      RaceCase{"DownhillCodeVersion4", &SampleDownhill, "downhill_v4.json", 1, true},
                      RaceCase{"DownhillCodeVersion4", &SampleDownhill, "downhill_v4.json", 3, true},
                      RaceCase{"DownhillPhysicsVersion3", &SampleDownhill, "downhill_v3.json", 2, true},
                      RaceCase{"DownhillCodeVersion2", &SampleDownhill, "downhill_v2.json", 1, false},
                      RaceCase{"DownhillCodeVersion2", &SampleDownhill, "downhill_v2.json", 3, false},
                      RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 1, false},
                      RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 2, false},
                      RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 3, false}),
    CaseName);

/// The slalom physics on the sample slalom: the scripted driver takes every gate, the vertical combination
/// included, without a crash and at slalom speed, however many fixed steps a rendered frame holds.
TEST(HeadlessRace, SlalomRunTakesEveryGateAtSlalomSpeed)
{
    HeadlessRace race(SampleSlalom(), TemplatePath("slalom.json"));
    ASSERT_TRUE(race.Prepare()) << race.Error();
    const std::vector<FlagPair>* gates = race.Driver()->GetTrackRenderer()->GetFlagPairs();
    ASSERT_NE(gates, nullptr);
    int verticalGates = 0;
    for (const FlagPair& gate : *gates)
    {
        verticalGates += gate.IsBidirectional() ? 1 : 0;
    }
    EXPECT_EQ(verticalGates, 3) << "the course holds its vertical combination";
    for (int stepsPerFrame : {1, 2, 3})
    {
        SCOPED_TRACE(stepsPerFrame);
        const RaceOutcome live = race.RunLive(stepsPerFrame, DriverStyle::Slalom());
        EXPECT_TRUE(live.Ended) << "stopped at " << live.EndPosition.x << ", " << live.EndPosition.z << " before gate "
                                << live.NextGate;
        EXPECT_EQ(live.Reason, RaceEndReason::Finished);
        EXPECT_FALSE(live.Crashed);
        EXPECT_FALSE(live.MissedGate);
        EXPECT_EQ(live.GatesPassed, static_cast<int>(gates->size()) - 2) << "every gate between start and finish";
        EXPECT_GT(live.MaxSpeedKmh, 20.0f);
        EXPECT_LT(live.MaxSpeedKmh, 60.0f);
        RecordProperty("slalom_max_kmh_" + std::to_string(stepsPerFrame), std::to_string(live.MaxSpeedKmh));
        RecordProperty("slalom_average_kmh_" + std::to_string(stepsPerFrame), std::to_string(live.AverageSpeedKmh));
        RecordProperty("slalom_finish_msec_" + std::to_string(stepsPerFrame), std::to_string(live.TimeMsec));
    }
}

TEST(HeadlessRace, TuckingOnTheStraightsIsFasterThanSkiingUpright)
{
    HeadlessRace race(SampleDownhill(), TemplatePath("downhill.json"));
    ASSERT_TRUE(race.Prepare()) << race.Error();
    DriverStyle tuck;
    DriverStyle upright;
    upright.StraightPose = -1.0f;
    upright.TurnPose = -1.0f;
    const RaceOutcome tucked = race.RunLive(1, tuck);
    const RaceOutcome standing = race.RunLive(1, upright);
    ASSERT_TRUE(tucked.Ended && standing.Ended);
    RecordProperty("tucked_kmh", std::to_string(tucked.AverageSpeedKmh));
    RecordProperty("upright_kmh", std::to_string(standing.AverageSpeedKmh));
    EXPECT_GT(tucked.TuckFrames, 0);
    EXPECT_LT(tucked.TimeMsec, standing.TimeMsec);
    EXPECT_GT(tucked.AverageSpeedKmh, standing.AverageSpeedKmh);
}

/// What a golden run gave: its finish frame, finish time and split times (exact, as text that reads back bit for
/// bit).
struct GoldenResults
{
    std::uint32_t FinishFrame = 0;
    std::int32_t FinishTimeMsec = 0;
    std::vector<double> SplitTimes;
};

std::string ResultsPath(const std::string& name)
{
    return std::string(KORVELD_SOURCE_DIR) + "/tests/integration/golden/" + name + ".results";
}

void WriteResults(const std::string& name, const RaceOutcome& run)
{
    std::ofstream out(ResultsPath(name));
    out << "finish_frame " << run.FinishFrame << "\nfinish_msec " << run.RacerFinishTimeMsec << "\nsplits";
    for (double split : run.SplitTimes)
    {
        char text[40];
        std::snprintf(text, sizeof text, " %.17g", split);
        out << text;
    }
    out << "\n";
}

std::optional<GoldenResults> ReadResults(const std::string& name)
{
    std::ifstream in(ResultsPath(name));
    GoldenResults results;
    std::string key;
    if (!(in >> key >> results.FinishFrame) || key != "finish_frame" || !(in >> key >> results.FinishTimeMsec) ||
        key != "finish_msec" || !(in >> key) || key != "splits")
    {
        return std::nullopt;
    }
    std::string rest;
    std::getline(in, rest);
    std::istringstream splits(rest);
    std::string number;
    while (splits >> number)
    {
        results.SplitTimes.push_back(std::strtod(number.c_str(), nullptr));
    }
    return results;
}

/// Golden replays: runs recorded by this code, checked in with what they gave. Racing one as a ghost must give its
/// recorded finish frame, finish time and split times with no keyframe changing a bit of the ghost; raced open
/// loop (keyframes taken out) it must reach every recorded keyframe bit for bit by the simulation alone; and the
/// scripted live run must record exactly the same run again (the decoded record, not its compressed text, which
/// another zlib may write differently). Any change of the simulation's floats (a different build type included)
/// shows here. KORVELD_UPDATE_GOLDEN=1 rewrites the replays and their results, =results the results only.
struct GoldenCase
{
    const char* name;
    SampleCourse (*course)();
    const char* templateFile;
    DriverStyle style = {};
};

std::string GoldenName(const ::testing::TestParamInfo<GoldenCase>& info)
{
    return info.param.name;
}

class GoldenReplayTest : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(GoldenReplayTest, ReSimulatesBitForBit)
{
    const GoldenCase& g = GetParam();
    const char* updateMode = std::getenv("KORVELD_UPDATE_GOLDEN");
    const std::string update = updateMode != nullptr ? updateMode : "";
    HeadlessRace race(g.course(), TemplatePath(g.templateFile));
    ASSERT_TRUE(race.Prepare()) << race.Error();
    const RaceOutcome live = race.RunLive(1, g.style);
    ASSERT_TRUE(live.Replay.has_value());
    if (update == "1")
    {
        std::ofstream(GoldenPath(g.name)) << live.Replay->InputStreamData << "\n";
    }
    if (update == "1" || update == "results")
    {
        WriteResults(g.name, live);
    }
    std::ifstream file(GoldenPath(g.name));
    ASSERT_TRUE(file.good()) << "missing golden replay " << GoldenPath(g.name);
    std::string text;
    std::getline(file, text);
    InputStream decoded(text);
    ASSERT_TRUE(decoded.IsValid());
    InputStream recorded(live.Replay->InputStreamData);
    ASSERT_TRUE(recorded.IsValid());
    EXPECT_EQ(recorded.GetRecordBytes(), decoded.GetRecordBytes()) << "the simulation records a different run";
    const std::optional<GoldenResults> expected = ReadResults(g.name);
    ASSERT_TRUE(expected.has_value()) << "missing or unreadable " << ResultsPath(g.name);

    ReplayData replay;
    replay.InputStreamData = text;
    replay.PlayerId = "golden";
    replay.PlayerName = g.name;
    replay.FinishTimeMsec = decoded.FinishTimeMsec();
    const RaceOutcome ghost = race.RunGhost(replay, 1);
    ASSERT_TRUE(ghost.Ended);
    if (decoded.FinishFrame() != 0u)
    {
        // Code version 1 does not write its finish frame into its stream; the results file holds it.
        EXPECT_EQ(ghost.FinishFrame, decoded.FinishFrame());
    }
    EXPECT_EQ(ghost.FinishFrame, expected->FinishFrame);
    EXPECT_EQ(ghost.RacerFinishTimeMsec, expected->FinishTimeMsec) << "the re-simulated finish time";
    EXPECT_EQ(ghost.SplitTimes, expected->SplitTimes) << "the re-simulated split times";
    EXPECT_EQ(ghost.CorrectedKeyframes, 0u);
    EXPECT_FALSE(ghost.ReplayErrorsLogged);

    const RaceOutcome openLoop = race.RunGhost(replay, 1, true);
    EXPECT_EQ(openLoop.KeyframesChecked, static_cast<int>(decoded.Keyframes().size()));
    EXPECT_GT(openLoop.KeyframesChecked, 10);
    EXPECT_EQ(openLoop.KeyframesMissed, 0) << openLoop.FirstMissedKeyframe;
    EXPECT_EQ(openLoop.CorrectedKeyframes, 0u) << "nothing to correct with: the keyframes were taken out";
    EXPECT_EQ(openLoop.RacerFinishTimeMsec, expected->FinishTimeMsec);
}

INSTANTIATE_TEST_SUITE_P(HeadlessRace, GoldenReplayTest,
                         ::testing::Values(GoldenCase{"downhill", &SampleDownhill, "downhill.json"},
                                           GoldenCase{"superg", &SampleSuperG, "superg.json"},
                                           GoldenCase{"freeride", &SampleFreeRide, "freeride.json"},
                                           GoldenCase{"downhill_v4", &SampleDownhill, "downhill_v4.json"},
                                           GoldenCase{"downhill_v3", &SampleDownhill, "downhill_v3.json"},
                                           GoldenCase{"downhill_v2", &SampleDownhill, "downhill_v2.json"},
                                           GoldenCase{"downhill_v1", &SampleDownhill, "downhill_v1.json",
                                                      Version1Style()},
                                           GoldenCase{"slalom", &SampleSlalom, "slalom.json", DriverStyle::Slalom()}),
                         GoldenName);

} // namespace
} // namespace korveld::test
