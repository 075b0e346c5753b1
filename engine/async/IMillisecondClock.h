#pragma once

#include <cstdint>

namespace korveld::engine
{

/// A millisecond stopwatch: whole milliseconds since an arbitrary fixed origin, never going backwards in the game.
/// Injected wherever work is time-sliced, so tests can make time jump.
class IMillisecondClock
{
public:
    virtual ~IMillisecondClock() = default;
    /// Milliseconds since the clock's origin.
    virtual std::int64_t NowMilliseconds() const = 0;
};

/// The real stopwatch (std::chrono::steady_clock).
class SteadyMillisecondClock final : public IMillisecondClock
{
public:
    std::int64_t NowMilliseconds() const override;
};

/// A clock that moves only when told to (tests).
class ManualMillisecondClock final : public IMillisecondClock
{
public:
    std::int64_t NowMilliseconds() const override { return mNow; }
    /// Sets the reading.
    void Set(std::int64_t milliseconds) { mNow = milliseconds; }
    /// Moves the reading forward by `milliseconds`.
    void Advance(std::int64_t milliseconds) { mNow += milliseconds; }

private:
    std::int64_t mNow = 0;
};

} // namespace korveld::engine
