#pragma once

#include "engine/core/Clock.h"
#include "engine/scene/FrameLoop.h"

#include <cstdint>

namespace korveld::engine
{

/// The frame loop without a window, driven by a manual clock: tests (and tools) step it frame by frame with exact
/// times. A null render hook counts the frames that reached rendering.
///
///     HeadlessHost host;
///     GameObject* o = host.GetScenes().CreateScene("test").CreateGameObject("o");
///     host.StepFrames(3, 0.02);
class HeadlessHost
{
public:
    /// Clock at 0 s; the loop is made current.
    HeadlessHost();
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    /// Advances the clock by `deltaSeconds` (real seconds, ≥ 0; negative counts as 0) and runs one frame.
    void Step(double deltaSeconds);
    /// `count` frames of `deltaSeconds` each.
    void StepFrames(int count, double deltaSeconds);

    FrameLoop& GetLoop() { return mLoop; }
    ManualClock& GetClock() { return mClock; }
    Time& GetTime() { return mLoop.GetTime(); }
    SceneManager& GetScenes() { return mLoop.GetScenes(); }
    Scheduler& GetScheduler() { return mLoop.GetScheduler(); }

    /// Frames that reached the render phase.
    std::int64_t RenderedFrames() const { return mRenderedFrames; }

private:
    // Declared before the loop: the loop reads it from construction to destruction.
    ManualClock mClock;
    FrameLoop mLoop;
    std::int64_t mRenderedFrames = 0;
};

} // namespace korveld::engine
