#include "engine/null/RealTimeRunner.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Unpaced and without a time limit, so the case does not depend on the wall clock.
TEST(RealTimeRunnerTest, RunsTheRequestedFramesOrStopsWhenAsked)
{
    RealTimeRunner runner;
    RealTimeRunner::Options options;
    options.maxFrames = 7;
    options.maxSeconds = 0.0;
    options.targetFrameSeconds = 0.0;
    EXPECT_EQ(runner.Run(options), 7);
    EXPECT_EQ(runner.GetLoop().FramesRun(), 7);

    runner.GetLoop().RenderHooks().Add([&runner] { runner.Stop(); });
    options.maxFrames = -1;
    EXPECT_EQ(runner.Run(options), 1);
}

TEST(RealTimeRunnerTest, StopsAfterTheFrameThatAskedToQuit)
{
    RealTimeRunner runner;
    int frames = 0;
    runner.GetLoop().RenderHooks().Add(
        [&]
        {
            if (++frames == 3)
            {
                runner.GetLoop().RequestQuit();
            }
        });
    RealTimeRunner::Options options;
    options.maxSeconds = 0.0;
    options.targetFrameSeconds = 0.0;
    EXPECT_EQ(runner.Run(options), 3);
}

} // namespace
} // namespace korveld::engine
