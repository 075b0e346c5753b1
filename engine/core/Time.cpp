#include "engine/core/Time.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <string>

namespace korveld::engine
{

namespace
{
// Per thread: a frame loop on a worker thread never becomes the main thread's.
thread_local Time* gCurrent = nullptr;

Time& StillTime()
{
    thread_local ManualClock clock;
    thread_local Time time(clock);
    return time;
}

// Weight of the newest frame in the smoothed delta.
constexpr float SMOOTHING = 0.2f;
} // namespace

Time::Time(const IClock& clock) : mClock(&clock)
{
    mStart = clock.NowSeconds();
    mLastReading = mStart;
    mFocusMark = mStart;
}

Time::~Time()
{
    if (gCurrent == this)
    {
        gCurrent = nullptr;
    }
}

Time& Time::Current()
{
    return gCurrent != nullptr ? *gCurrent : StillTime();
}

void Time::MakeCurrent()
{
    gCurrent = this;
}

double Time::ReadSource() const
{
    // A clock that steps backwards counts as no time passing.
    return std::max(mClock->NowSeconds(), mLastReading);
}

void Time::BeginFrame()
{
    const double now = ReadSource();
    const double unscaled = now - mLastReading;
    mLastReading = now;

    mUnscaledDeltaTime = static_cast<float>(unscaled);
    mUnscaledTimeD += unscaled;

    // The cap applies to scaled time, so a long hitch (or a large time scale) never asks for more than
    // maximumDeltaTime worth of fixed steps in one frame.
    const double scaled = std::min(unscaled * static_cast<double>(mTimeScale), static_cast<double>(mMaximumDeltaTime));
    mDeltaTime = static_cast<float>(scaled);
    mTimeD += scaled;

    if (mFrameCount == 0)
    {
        mSmoothDeltaTime = mDeltaTime;
    }
    else
    {
        mSmoothDeltaTime += (mDeltaTime - mSmoothDeltaTime) * SMOOTHING;
    }

    if (mHasFocus)
    {
        mFocusedTimeD += now - mFocusMark;
    }
    mFocusMark = now;

    mFrameRealtime = now - mStart;
    ++mFrameCount;
}

void Time::BeginFixedStep()
{
    mFixedTimeD += static_cast<double>(mFixedDeltaTime);
    mInFixedStep = true;
}

void Time::EndFixedStep()
{
    mInFixedStep = false;
}

void Time::DropFixedRemainder()
{
    mFixedTimeD = mTimeD;
}

void Time::SetFixedDeltaTime(float seconds)
{
    KV_GUARD_VOID(seconds > 0.0f, "fixedDeltaTime must be positive, got " + std::to_string(seconds));
    mFixedDeltaTime = seconds;
}

void Time::SetMaximumDeltaTime(float seconds)
{
    KV_GUARD_VOID(seconds > 0.0f, "maximumDeltaTime must be positive, got " + std::to_string(seconds));
    mMaximumDeltaTime = seconds;
}

void Time::SetTimeScale(float scale)
{
    KV_GUARD_VOID(scale >= 0.0f, "timeScale must not be negative, got " + std::to_string(scale));
    mTimeScale = scale;
}

double Time::RealtimeSinceStartupAsDouble() const
{
    return ReadSource() - mStart;
}

void Time::SetFocus(bool hasFocus)
{
    const double now = ReadSource();
    if (mHasFocus)
    {
        mFocusedTimeD += now - mFocusMark;
    }
    mFocusMark = now;
    mHasFocus = hasFocus;
}

} // namespace korveld::engine
