#pragma once

#include "engine/core/Clock.h"
#include "engine/scene/FrameLoop.h"

#include <atomic>
#include <cstdint>

namespace korveld::engine
{

/// Runs the frame loop against the real clock with no window: the game executable's stand-in until a window
/// exists, and tools that need live time. Frames are paced to a target length by sleeping out the rest.
class RealTimeRunner
{
public:
    struct Options
    {
        /// Stop after this many frames (< 0: no frame limit).
        std::int64_t maxFrames = -1;
        /// Stop once this many real seconds passed (≤ 0: no time limit).
        double maxSeconds = 3.0;
        /// Target frame length in seconds (≤ 0: no pacing, frames back to back).
        double targetFrameSeconds = 1.0 / 60.0;
    };

    RealTimeRunner();
    ~RealTimeRunner();
    RealTimeRunner(const RealTimeRunner&) = delete;
    RealTimeRunner& operator=(const RealTimeRunner&) = delete;

    /// Runs frames until a limit of `options` is reached, Stop() is called or the loop is asked to quit
    /// (FrameLoop::RequestQuit); answers the number of frames run. With neither limit set it runs until stopped.
    std::int64_t Run(const Options& options);
    /// Asks Run to return after the current frame (any thread).
    void Stop() { mStop = true; }

    FrameLoop& GetLoop() { return mLoop; }

private:
    SteadyClock mClock;
    FrameLoop mLoop;
    std::atomic<bool> mStop{false};
};

} // namespace korveld::engine
