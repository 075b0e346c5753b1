#pragma once

#include "engine/core/Clock.h"

#include <cstdint>

namespace korveld::engine
{

/// The clocks of one frame loop, all fed from one injected real-time source (IClock).
///
/// Per frame the loop calls BeginFrame(), which reads the source once; every query answers that frame's values, so
/// a frame sees one consistent time. Inside fixed steps (between BeginFixedStep and EndFixedStep) GetTime() and
/// DeltaTime() answer the fixed-step values, as physics code expects.
///
/// - unscaled delta: real seconds since the previous frame (0 on a backwards clock);
/// - delta: min(unscaled delta, maximumDeltaTime) * timeScale; timeScale 0 pauses scaled time and fixed steps;
/// - focused time: unscaled seconds counted only while the application has focus.
///
/// Game code reaches the running loop's clocks through Time::Current(); simulation code should take the values it
/// needs as inputs instead.
class Time
{
public:
    /// Default fixed step, seconds.
    static constexpr float DEFAULT_FIXED_DELTA_TIME = 0.02f;
    /// Default cap of the scaled delta of one frame, seconds (also caps the fixed steps of a frame).
    static constexpr float DEFAULT_MAXIMUM_DELTA_TIME = 1.0f / 3.0f;

    /// `clock` must outlive this object. Start-up is the clock's reading now.
    explicit Time(const IClock& clock);
    ~Time();
    Time(const Time&) = delete;
    Time& operator=(const Time&) = delete;

    /// The clocks of this thread's running frame loop (the latest Time made current on this thread), or a still
    /// clock at zero when none.
    static Time& Current();
    /// Makes this the object answered by Current() on this thread until another one is made current or this one
    /// dies.
    void MakeCurrent();

    // ---- Driven by the frame loop ----

    /// Reads the source and advances every clock by one frame; increments FrameCount().
    void BeginFrame();
    /// Enters one fixed step: FixedTime() advances by FixedDeltaTime().
    void BeginFixedStep();
    void EndFixedStep();
    /// True between BeginFixedStep and EndFixedStep.
    bool InFixedStep() const { return mInFixedStep; }
    /// Scaled seconds not yet consumed by fixed steps (the loop steps while this reaches FixedDeltaTime()).
    double FixedAccumulator() const { return mTimeD - mFixedTimeD; }
    /// Fixed steps start over from this frame: the scaled time no fixed step has consumed yet is dropped, so what
    /// follows steps the same way whatever frames came before.
    void DropFixedRemainder();

    // ---- Queries (seconds) ----

    /// Scaled time since start-up at the start of this frame; FixedTime() inside fixed steps.
    float GetTime() const { return static_cast<float>(mInFixedStep ? mFixedTimeD : mTimeD); }
    /// Scaled seconds of this frame; FixedDeltaTime() inside fixed steps.
    float DeltaTime() const { return mInFixedStep ? mFixedDeltaTime : mDeltaTime; }
    float UnscaledTime() const { return static_cast<float>(mUnscaledTimeD); }
    float UnscaledDeltaTime() const { return mUnscaledDeltaTime; }
    /// Exponentially smoothed DeltaTime() of frames (weight 0.2 for the newest frame).
    float SmoothDeltaTime() const { return mSmoothDeltaTime; }
    /// Scaled time of the latest fixed step.
    float FixedTime() const { return static_cast<float>(mFixedTimeD); }
    float FixedDeltaTime() const { return mFixedDeltaTime; }
    /// Sets the fixed step; values ≤ 0 are refused (logged) and leave it unchanged.
    void SetFixedDeltaTime(float seconds);
    float MaximumDeltaTime() const { return mMaximumDeltaTime; }
    /// Sets the per-frame cap of scaled time; values ≤ 0 are refused (logged).
    void SetMaximumDeltaTime(float seconds);
    float TimeScale() const { return mTimeScale; }
    /// Sets the time scale (0 pauses scaled time); negative values are refused (logged).
    void SetTimeScale(float scale);
    /// Real seconds since start-up, read from the source now (not frame-stable).
    float RealtimeSinceStartup() const { return static_cast<float>(RealtimeSinceStartupAsDouble()); }
    double RealtimeSinceStartupAsDouble() const;
    /// Real seconds since start-up at the start of this frame.
    double FrameRealtime() const { return mFrameRealtime; }
    /// Frames begun so far (0 before the first frame).
    std::int64_t FrameCount() const { return mFrameCount; }

    // ---- Focus ----

    /// Unscaled seconds during which the application had focus, up to the start of this frame or the latest focus
    /// change.
    float FocusedTime() const { return static_cast<float>(mFocusedTimeD); }
    double FocusedTimeAsDouble() const { return mFocusedTimeD; }
    bool HasFocus() const { return mHasFocus; }
    /// Reports a focus change; the time up to now is counted with the previous state.
    void SetFocus(bool hasFocus);

private:
    double ReadSource() const;

    const IClock* mClock;
    double mStart = 0.0;
    double mLastReading = 0.0;
    double mFocusMark = 0.0;
    double mTimeD = 0.0;
    double mUnscaledTimeD = 0.0;
    double mFixedTimeD = 0.0;
    double mFocusedTimeD = 0.0;
    double mFrameRealtime = 0.0;
    float mDeltaTime = 0.0f;
    float mUnscaledDeltaTime = 0.0f;
    float mSmoothDeltaTime = 0.0f;
    float mFixedDeltaTime = DEFAULT_FIXED_DELTA_TIME;
    float mMaximumDeltaTime = DEFAULT_MAXIMUM_DELTA_TIME;
    float mTimeScale = 1.0f;
    std::int64_t mFrameCount = 0;
    bool mInFixedStep = false;
    bool mHasFocus = true;
};

} // namespace korveld::engine
