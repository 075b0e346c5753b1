/*
 * Adds the current offset to the system time on every call, so Advance takes effect at once.
 */
#include "server/store/WallClock.h"

#include <chrono>

namespace korveld::server
{

std::int64_t WallClock::NowMs() const
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + mOffsetMs.load();
}

} // namespace korveld::server
