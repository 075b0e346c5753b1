#pragma once

// Shared by the libFuzzer targets under fuzz/.

#include "engine/core/Log.h"

#include <cstdlib>

namespace korveld::fuzzing
{

/// Mutes the stderr log once: decoders log a line for every damaged input, which would drown libFuzzer's own output.
inline void MuteLog()
{
    static const bool muted = []
    {
        engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)muted;
}

/// Stops the run as a finding when a property the decoder promises does not hold.
inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace korveld::fuzzing
