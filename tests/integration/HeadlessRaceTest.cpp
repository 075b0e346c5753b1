#include "tests/integration/HeadlessRace.h"

#include "engine/core/Log.h"
#include "game/race/input/InputStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
};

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

    const RaceOutcome live = race.RunLive(c.stepsPerFrame);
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
    EXPECT_EQ(ghost.TimeMsec, live.TimeMsec);
    EXPECT_EQ(ghost.SplitTimes, live.SplitTimes);
    EXPECT_EQ(ghost.PositionDrift, 0.0f) << "zero keyframe correction";
    EXPECT_FALSE(ghost.ReplayErrorsLogged);
    EXPECT_FALSE(ghost.Crashed);
}

INSTANTIATE_TEST_SUITE_P(Area0, HeadlessRaceTest,
                         ::testing::Values(RaceCase{"Downhill", &SampleDownhill, "downhill.json", 1, true},
                                           RaceCase{"Downhill", &SampleDownhill, "downhill.json", 2, true},
                                           RaceCase{"Downhill", &SampleDownhill, "downhill.json", 3, true},
                                           RaceCase{"SuperG", &SampleSuperG, "superg.json", 1, true},
                                           RaceCase{"SuperG", &SampleSuperG, "superg.json", 2, true},
                                           RaceCase{"SuperG", &SampleSuperG, "superg.json", 3, true},
                                           RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 1, false},
                                           RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 2, false},
                                           RaceCase{"FreeRide", &SampleFreeRide, "freeride.json", 3, false}),
                         CaseName);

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

/// Golden replays: runs recorded by this code, checked in. Racing them as ghosts must give their recorded finish
/// frame with zero correction, and the scripted live run must record exactly the same run again (the decoded
/// record, not its compressed text, which another zlib may write differently): any change of the simulation's
/// floats (a different build type included) shows here. KORVELD_UPDATE_GOLDEN=1 rewrites them.
TEST(HeadlessRace, GoldenReplaysReSimulateBitForBit)
{
    struct Golden
    {
        const char* name;
        SampleCourse (*course)();
        const char* templateFile;
    };
    const bool update = std::getenv("KORVELD_UPDATE_GOLDEN") != nullptr;
    for (const Golden& g :
         {Golden{"downhill", &SampleDownhill, "downhill.json"}, Golden{"superg", &SampleSuperG, "superg.json"},
          Golden{"freeride", &SampleFreeRide, "freeride.json"}})
    {
        HeadlessRace race(g.course(), TemplatePath(g.templateFile));
        ASSERT_TRUE(race.Prepare()) << race.Error();
        const RaceOutcome live = race.RunLive(1);
        ASSERT_TRUE(live.Replay.has_value()) << g.name;
        if (update)
        {
            std::ofstream(GoldenPath(g.name)) << live.Replay->InputStreamData << "\n";
        }
        std::ifstream file(GoldenPath(g.name));
        ASSERT_TRUE(file.good()) << "missing golden replay " << GoldenPath(g.name);
        std::string text;
        std::getline(file, text);
        InputStream decoded(text);
        ASSERT_TRUE(decoded.IsValid()) << g.name;
        InputStream recorded(live.Replay->InputStreamData);
        ASSERT_TRUE(recorded.IsValid()) << g.name;
        EXPECT_EQ(recorded.GetRecordBytes(), decoded.GetRecordBytes())
            << g.name << ": the simulation records a different run";

        ReplayData replay;
        replay.InputStreamData = text;
        replay.PlayerId = "golden";
        replay.PlayerName = g.name;
        replay.FinishTimeMsec = decoded.FinishTimeMsec();
        const RaceOutcome ghost = race.RunGhost(replay, 1);
        ASSERT_TRUE(ghost.Ended) << g.name;
        EXPECT_EQ(ghost.FinishFrame, decoded.FinishFrame()) << g.name;
        EXPECT_EQ(ghost.PositionDrift, 0.0f) << g.name;
        EXPECT_FALSE(ghost.ReplayErrorsLogged) << g.name;
    }
}

} // namespace
} // namespace korveld::test
