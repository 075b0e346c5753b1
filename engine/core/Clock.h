#pragma once

namespace korveld::engine
{

/// Source of real time for the frame loop: seconds since an arbitrary fixed origin, never going backwards.
/// Injected so tests drive frames with exact times.
class IClock
{
public:
    virtual ~IClock() = default;
    /// Seconds since the clock's origin.
    virtual double NowSeconds() const = 0;
};

/// The real clock (std::chrono::steady_clock), origin at construction.
class SteadyClock final : public IClock
{
public:
    SteadyClock();
    double NowSeconds() const override;

private:
    long long mOriginNanoseconds = 0;
};

/// A clock that moves only when told to (tests, the headless host).
class ManualClock final : public IClock
{
public:
    double NowSeconds() const override { return mNow; }
    /// Sets the reading (seconds). Going backwards is the caller's fault; Time treats it as no time passing.
    void Set(double seconds) { mNow = seconds; }
    /// Moves the reading forward by `seconds`.
    void Advance(double seconds) { mNow += seconds; }

private:
    double mNow = 0.0;
};

} // namespace korveld::engine
