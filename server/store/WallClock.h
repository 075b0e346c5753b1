#pragma once

#include <atomic>
#include <cstdint>

namespace korveld::server
{

/// The server's notion of the current time: the system clock plus an offset that only test mode moves, so tests
/// can let tokens expire or competitions end without waiting. Thread-safe.
class WallClock
{
public:
    /// Unix time in milliseconds.
    std::int64_t NowMs() const;
    /// Unix time in whole seconds (rounded down).
    std::int64_t NowSeconds() const { return NowMs() / 1000; }
    /// Moves the clock by `ms` (test mode); negative values move it back.
    void Advance(std::int64_t ms) { mOffsetMs.fetch_add(ms); }
    std::int64_t OffsetMs() const { return mOffsetMs.load(); }

private:
    std::atomic<std::int64_t> mOffsetMs{0};
};

} // namespace korveld::server
