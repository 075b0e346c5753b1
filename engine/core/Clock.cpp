/*
 * Reads the monotonic clock in whole nanoseconds and reports seconds since construction.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace korveld::engine
{

namespace
{
long long SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SteadyClock::SteadyClock() : mOriginNanoseconds(SteadyNanoseconds()) {}

double SteadyClock::NowSeconds() const
{
    // Subtracting whole numbers first keeps precision that a large double would lose.
    return static_cast<double>(SteadyNanoseconds() - mOriginNanoseconds) * 1e-9;
}

} // namespace korveld::engine
