#include "engine/null/RealTimeRunner.h"

#include <chrono>
#include <thread>

namespace korveld::engine
{

RealTimeRunner::RealTimeRunner() : mLoop(mClock) {}

RealTimeRunner::~RealTimeRunner() = default;

std::int64_t RealTimeRunner::Run(const Options& options)
{
    mStop = false;
    const double start = mClock.NowSeconds();
    std::int64_t frames = 0;
    while (!mStop && !mLoop.IsQuitRequested())
    {
        if (options.maxFrames >= 0 && frames >= options.maxFrames)
        {
            break;
        }
        if (options.maxSeconds > 0.0 && mClock.NowSeconds() - start >= options.maxSeconds)
        {
            break;
        }
        const double frameStart = mClock.NowSeconds();
        mLoop.RunFrame();
        ++frames;
        if (options.targetFrameSeconds > 0.0)
        {
            const double rest = options.targetFrameSeconds - (mClock.NowSeconds() - frameStart);
            if (rest > 0.0)
            {
                std::this_thread::sleep_for(std::chrono::duration<double>(rest));
            }
        }
    }
    return frames;
}

} // namespace korveld::engine
