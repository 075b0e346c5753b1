/*
 * Reads the steady clock as whole milliseconds, unaffected by changes to the system time.
 */
#include "engine/async/IMillisecondClock.h"

#include <chrono>

namespace korveld::engine
{

std::int64_t SteadyMillisecondClock::NowMilliseconds() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace korveld::engine
