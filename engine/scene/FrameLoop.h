#pragma once

#include "engine/async/Scheduler.h"
#include "engine/core/Clock.h"
#include "engine/core/Time.h"
#include "engine/scene/HookList.h"
#include "engine/scene/MillisecondClockView.h"
#include "engine/scene/SceneManager.h"

#include <cstdint>

namespace korveld::engine
{

/// The game's frame loop: owns the clocks (Time), the scenes (SceneManager) and the task scheduler, and runs one
/// frame per RunFrame():
///
///  1. Time::BeginFrame, Scheduler::BeginFrame;
///  2. input hooks, then pending Starts;
///  3. fixed steps: while a whole fixedDeltaTime of scaled time is unconsumed (capped through maximumDeltaTime):
///     FixedUpdate of the components, then the physics-step hooks (with the fixed step in seconds), then the
///     collision hooks; pending Starts of components that began running during the steps;
///  4. Update, then the tasks waiting for the next frame (Scheduler::AfterUpdate);
///  5. LateUpdate;
///  6. render hooks (cameras);
///  7. tasks waiting for the end of the frame (Scheduler::AfterRender);
///  8. deferred destroys, then memory of destroyed objects is released.
///
/// Engine modules plug in through the hook lists, so the scene layer does not depend on them.
class FrameLoop
{
public:
    /// `clock` must outlive the loop. The new loop is made current (Time::Current, SceneManager::Current).
    explicit FrameLoop(const IClock& clock);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    /// Makes this loop's Time and SceneManager the current ones.
    void MakeCurrent();

    /// Runs one frame (see class comment). A call from inside a frame is refused (logged).
    void RunFrame();

    Time& GetTime() { return mTime; }
    SceneManager& GetScenes() { return mScenes; }
    Scheduler& GetScheduler() { return mScheduler; }
    /// The loop's real-time source in whole milliseconds (for FrameBudget).
    const IMillisecondClock& GetMillisecondClock() const { return mMilliseconds; }

    /// Called at the start of each frame, before the fixed steps (input polling).
    HookList<>& InputHooks() { return mInputHooks; }
    /// Called after FixedUpdate of each fixed step, with the step in seconds (physics simulation).
    HookList<float>& PhysicsStepHooks() { return mPhysicsStepHooks; }
    /// Called after the physics step of each fixed step (collision and trigger callbacks).
    HookList<>& CollisionHooks() { return mCollisionHooks; }
    /// Called after LateUpdate (camera rendering, presentation).
    HookList<>& RenderHooks() { return mRenderHooks; }

    /// Called with the new state when the application gains (true) or loses (false) the focus.
    HookList<bool>& FocusHooks() { return mFocusHooks; }
    /// Called once when the application ends (see NotifyQuit).
    HookList<>& QuitHooks() { return mQuitHooks; }

    /// Reports a focus change from the window or platform: the focused clock stops or resumes (Time::SetFocus), then
    /// the focus hooks run. Repeating the current state does nothing.
    void SetFocus(bool hasFocus);
    /// Asks the host to end the application after the current frame.
    void RequestQuit() { mQuitRequested = true; }
    bool IsQuitRequested() const { return mQuitRequested; }
    /// Runs the quit hooks; only the first call does anything. Hosts call it when the application ends.
    void NotifyQuit();

    /// Fixed steps run in the latest frame.
    int FixedStepsLastFrame() const { return mFixedStepsLastFrame; }
    /// Frames run so far.
    std::int64_t FramesRun() const { return mTime.FrameCount(); }

private:
    Time mTime;
    MillisecondClockView mMilliseconds;
    // The scheduler outlives the scenes: components' task scopes detach from it when they die.
    Scheduler mScheduler;
    SceneManager mScenes;
    HookList<> mInputHooks;
    HookList<float> mPhysicsStepHooks;
    HookList<> mCollisionHooks;
    HookList<> mRenderHooks;
    HookList<bool> mFocusHooks;
    HookList<> mQuitHooks;
    int mFixedStepsLastFrame = 0;
    bool mQuitRequested = false;
    bool mInFrame = false;
    bool mQuitNotified = false;
};

} // namespace korveld::engine
