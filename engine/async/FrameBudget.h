#pragma once

#include "engine/async/IMillisecondClock.h"
#include "engine/async/Scheduler.h"

#include <coroutine>
#include <cstdint>

namespace korveld::engine
{

/// Time slicing of long main-thread passes: a pass does units of work and, once more than the budget of
/// milliseconds passed since its reference time, waits for the end of the frame before going on.
///
/// The reference time is taken by Start() (or on first use); after each wait it is the clock value read just before
/// that wait. So the time the rest of the frame took is charged to the next slice on purpose: when the other work of
/// a frame alone exceeds the budget, the pass does one checked unit per frame instead of crowding the frame further.
/// A unit of work is never split: callers test after whole units.
///
///     FrameBudget budget(clock);
///     for (int i = 0; i < count; ++i) {
///         DoUnit(i);
///         if (i % 10 == 0) co_await budget.YieldIfOverBudget();
///     }
class FrameBudget
{
public:
    /// Default budget in milliseconds of work per frame.
    static constexpr std::int64_t MAX_TIME_PER_FRAME = 50;

    /// `clock` must outlive the budget.
    explicit FrameBudget(const IMillisecondClock& clock, std::int64_t maxMilliseconds = MAX_TIME_PER_FRAME)
        : mClock(&clock), mMax(maxMilliseconds)
    {
    }

    /// Takes the current clock value as the reference time.
    void Start()
    {
        mReference = mClock->NowMilliseconds();
        mLastRead = mReference;
        mStarted = true;
    }

    /// Reads the clock; true when it exceeds the reference by more than the budget (strictly more). Starts the
    /// budget first when it was not started.
    bool ShouldYield()
    {
        if (!mStarted)
        {
            Start();
        }
        mLastRead = mClock->NowMilliseconds();
        return mLastRead - mReference > mMax;
    }

    /// Awaitable: waits for the end of the frame, then takes the clock value read before the wait (by the last
    /// ShouldYield, or now when none) as the new reference.
    struct SliceAwaiter
    {
        FrameBudget* mBudget = nullptr;
        bool mOnlyWhenOver = false;
        bool mSuspended = false;
        std::int64_t mReadBefore = 0;

        bool await_ready() { return mOnlyWhenOver && !mBudget->ShouldYield(); }
        template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
        {
            if (!mOnlyWhenOver)
            {
                mBudget->mLastRead = mBudget->mClock->NowMilliseconds();
            }
            mReadBefore = mBudget->mLastRead;
            mSuspended = true;
            ++mBudget->mWaits;
            EndOfFrameAwaiter{}.await_suspend(self);
        }
        void await_resume()
        {
            if (mSuspended)
            {
                mBudget->mReference = mReadBefore;
                mBudget->mStarted = true;
            }
        }
    };

    /// `co_await budget.NextSlice();` — always waits for the end of the frame (see SliceAwaiter).
    SliceAwaiter NextSlice() { return SliceAwaiter{this, false}; }
    /// `co_await budget.YieldIfOverBudget();` — ShouldYield(), and NextSlice() when it answers true.
    SliceAwaiter YieldIfOverBudget() { return SliceAwaiter{this, true}; }

    /// Reference time in milliseconds.
    std::int64_t ReferenceMilliseconds() const { return mReference; }
    /// Number of end-of-frame waits so far.
    int WaitCount() const { return mWaits; }
    /// Budget in milliseconds.
    std::int64_t MaxMilliseconds() const { return mMax; }

private:
    const IMillisecondClock* mClock;
    std::int64_t mMax;
    std::int64_t mReference = 0;
    std::int64_t mLastRead = 0;
    bool mStarted = false;
    int mWaits = 0;
};

} // namespace korveld::engine
