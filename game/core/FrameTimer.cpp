/*
 * Measures frame phases and keeps them for averages and a median. The fixed step, update and
 * pre-cull hooks only note a start time; OnPostRender turns these into samples, stores them in one
 * ring slot and advances the shared index. The samples end at the same moment, so in a normal
 * frame the render time lies within the update time, and that within the fixed one.
 */
#include "game/core/FrameTimer.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/core/QuickSort.h"

#include <algorithm>

namespace korveld
{

FrameTimer::FrameTimer() = default;

// Copies start with empty rings and no camera: samples belong to the object that took them.
FrameTimer::FrameTimer(const FrameTimer& other) : Component(other), ICameraListener(), mClock(other.mClock) {}

FrameTimer::~FrameTimer()
{
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
    }
}

void FrameTimer::OnEnable()
{
    if (engine::Camera* camera = GetComponent<engine::Camera>())
    {
        camera->AddListener(*this);
        mCamera = engine::Handle<engine::Camera>(camera);
    }
}

void FrameTimer::OnDisable()
{
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
    }
    mCamera.Reset();
}

double FrameTimer::Now() const
{
    return mClock ? mClock() : engine::Time::Current().RealtimeSinceStartupAsDouble() * 1000.0;
}

void FrameTimer::OnFixedStep()
{
    // Several fixed steps can run in one frame; only the first sets the start. OnPostRender arms
    // the flag again.
    if (!mCapturedTiming)
    {
        mFixedStart = Now();
        mCapturedTiming = true;
    }
}

void FrameTimer::OnUpdate()
{
    mUpdateStart = Now();
}

void FrameTimer::OnPreCull()
{
    mRenderStart = Now();
}

void FrameTimer::OnPostRender()
{
    const double now = Now();
    const float render = static_cast<float>(now - mRenderStart);
    const float update = static_cast<float>(now - mUpdateStart);
    const float fixed = static_cast<float>(now - mFixedStart);
    const float frame = static_cast<float>(now - mFrameStart);
    const std::size_t slot = static_cast<std::size_t>(mSampleIndex);
    // Once the ring has wrapped, the slot holds a sample from SAMPLE_COUNT renders ago. It leaves
    // the sums before being overwritten, so they cover the ring without adding it up each frame.
    if (mEnoughSamples)
    {
        mRenderSum -= mRender[slot];
        mUpdateSum -= mUpdate[slot];
        mRefreshSum -= mRefresh[slot];
    }
    mRender[slot] = std::min(render, SAMPLE_CAP_MS);
    mUpdate[slot] = std::min(update, SAMPLE_CAP_MS);
    // A frame without a fixed step has no start of its own and takes the update time instead.
    mFixed[slot] = std::min(mCapturedTiming ? fixed : update, SAMPLE_CAP_MS);
    mRefresh[slot] = frame;
    mRenderSum += mRender[slot];
    mUpdateSum += mUpdate[slot];
    mRefreshSum += mRefresh[slot];
    mCapturedTiming = false;
    ++mSampleIndex;
    if (mSampleIndex >= SAMPLE_COUNT)
    {
        mSampleIndex = 0;
        mEnoughSamples = true;
    }
    mFrameStart = now;
}

float FrameTimer::GetAverageGpuFrameTime() const
{
    return mRenderSum / (mEnoughSamples ? static_cast<float>(SAMPLE_COUNT) : static_cast<float>(mSampleIndex + 1));
}

float FrameTimer::GetAverageFrameTime() const
{
    return mUpdateSum / (mEnoughSamples ? static_cast<float>(SAMPLE_COUNT) : static_cast<float>(mSampleIndex + 1));
}

engine::Task<float> FrameTimer::GetMedianGpuFrameTime()
{
    while (!mEnoughSamples)
    {
        co_await engine::NextFrame();
    }
    // Sorting a copy keeps the ring in slot order for the running sums. Nothing suspends between
    // the copy and the result, so several waiting callers can share mScratch.
    mScratch = mRender;
    QuickSort::Sort(mScratch);
    co_return mScratch[SAMPLE_COUNT / 2];
}

} // namespace korveld
