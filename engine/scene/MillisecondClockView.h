#pragma once

#include "engine/async/IMillisecondClock.h"
#include "engine/core/Clock.h"

#include <cmath>
#include <cstdint>

namespace korveld::engine
{

/// The frame loop's real-time source read as a millisecond stopwatch (whole milliseconds, rounded down), so time
/// slicing (FrameBudget) and the frame clocks share one source: under the headless host both follow its manual
/// clock.
class MillisecondClockView final : public IMillisecondClock
{
public:
    /// `clock` must outlive the view.
    explicit MillisecondClockView(const IClock& clock) : mClock(&clock) {}

    std::int64_t NowMilliseconds() const override
    {
        return static_cast<std::int64_t>(std::floor(mClock->NowSeconds() * 1000.0));
    }

private:
    const IClock* mClock;
};

} // namespace korveld::engine
