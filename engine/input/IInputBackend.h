#pragma once

#include "engine/input/InputFrame.h"

namespace korveld::engine
{

/// Source of raw input for `Input`. A backend is polled once at the start of every frame.
class IInputBackend
{
public:
    virtual ~IInputBackend() = default;

    /// Writes the complete input state of the frame that begins now into `frame`, overwriting
    /// every field (the caller may have changed the previous contents).
    virtual void Poll(InputFrame& frame) = 0;

    /// What the device supports.
    virtual InputCapabilities Capabilities() const = 0;

    /// Switches the orientation sensor on or off; `updateInterval` in seconds between readings.
    virtual void SetGyroEnabled(bool enabled, float updateInterval) = 0;
};

} // namespace korveld::engine
