/*
 * Runs the game frame by frame, calling time, scheduler, scenes and hook lists in a fixed order.
 * RunFrame does the whole sequence, while focus and quit notices arrive separately and act only on
 * a change or the first call.
 */
#include "engine/scene/FrameLoop.h"

#include "engine/core/Log.h"

namespace korveld::engine
{

namespace
{
// Accumulated scaled time within this much of a whole fixed step counts as a whole step, so frames of exactly
// fixedDeltaTime never miss a step to rounding.
constexpr double FIXED_STEP_TOLERANCE = 1e-7;
} // namespace

FrameLoop::FrameLoop(const IClock& clock) : mTime(clock), mMilliseconds(clock)
{
    mScenes.SetScheduler(&mScheduler);
    MakeCurrent();
}

FrameLoop::~FrameLoop() = default;

void FrameLoop::MakeCurrent()
{
    // Both switch together, so the current time and the current scenes belong to one loop.
    mTime.MakeCurrent();
    mScenes.MakeCurrent();
}

void FrameLoop::RunFrame()
{
    KV_GUARD_VOID(!mInFrame, "RunFrame: already inside a frame");
    mInFrame = true;
    SceneManager::CallbackScope scope(&mScenes);
    mTime.BeginFrame();
    mScheduler.BeginFrame(mTime.FrameRealtime());
    mInputHooks.Invoke();
    mScenes.RunPendingStarts();

    int steps = 0;
    // The tolerance lets 0.01999995 accumulated seconds still count as a 0.02 step. Both values
    // are read again before each step.
    while (mTime.FixedAccumulator() + FIXED_STEP_TOLERANCE >= static_cast<double>(mTime.FixedDeltaTime()))
    {
        mTime.BeginFixedStep();
        mScenes.RunFixedUpdate();
        mPhysicsStepHooks.Invoke(mTime.FixedDeltaTime());
        mCollisionHooks.Invoke();
        mTime.EndFixedStep();
        ++steps;
    }
    mFixedStepsLastFrame = steps;

    mScenes.RunPendingStarts();
    mScenes.RunUpdate();
    mScheduler.AfterUpdate();
    mScenes.RunLateUpdate();
    mRenderHooks.Invoke();
    mScheduler.AfterRender();
    // Comes last so that render hooks and end-of-frame tasks run before deferred objects go.
    mScenes.RunDeferredDestroys();
    mInFrame = false;
}

void FrameLoop::SetFocus(bool hasFocus)
{
    if (mTime.HasFocus() == hasFocus)
    {
        return;
    }
    mTime.SetFocus(hasFocus);
    SceneManager::CallbackScope scope(&mScenes);
    mFocusHooks.Invoke(hasFocus);
}

void FrameLoop::NotifyQuit()
{
    if (mQuitNotified)
    {
        return;
    }
    // Set before the hooks run, so a hook calling NotifyQuit again returns at once.
    mQuitNotified = true;
    SceneManager::CallbackScope scope(&mScenes);
    mQuitHooks.Invoke();
}

} // namespace korveld::engine
