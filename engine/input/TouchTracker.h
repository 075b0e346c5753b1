#pragma once

#include "engine/input/InputFrame.h"

#include <cstdint>
#include <vector>

namespace korveld::engine
{

/// Turns finger events (down, move, up, cancel) into per-frame touches with phases.
/// Raw finger ids of the device (any 64-bit value) become small finger ids: the lowest id not in
/// use when the finger goes down. A finger pressed and lifted within one frame still shows as
/// `Began` in that frame and as `Ended` in the next, so a quick tap is never lost.
class TouchTracker
{
public:
    /// Starts a new frame: ended and cancelled touches are dropped, the others become
    /// `Stationary` with zero movement; taps that ended in the previous frame now show `Ended`.
    void BeginFrame();

    /// A finger touched the screen at `position` (pixels, origin bottom-left). A finger already
    /// down is treated as a move.
    void Down(int64_t rawId, Vector2 position);
    /// A finger moved to `position`. An unknown finger is treated as a new touch.
    void Move(int64_t rawId, Vector2 position);
    /// A finger was lifted at `position`. Unknown fingers are ignored.
    void Up(int64_t rawId, Vector2 position);
    /// The system cancelled a touch. Unknown fingers are ignored.
    void Cancel(int64_t rawId);
    /// Cancels every touch (focus loss).
    void CancelAll();

    /// The touches of the current frame, ordered by the time their finger went down.
    const std::vector<Touch>& Touches() const { return mTouches; }

private:
    struct Finger
    {
        int64_t rawId = 0;
        /// Position at the start of the frame, for the frame's movement.
        Vector2 frameStart;
        /// Lifted in the frame it began: report `Ended` in the next frame.
        bool pendingEnd = false;
    };

    int FindFinger(int64_t rawId) const;
    int LowestFreeFingerId() const;

    std::vector<Touch> mTouches;
    std::vector<Finger> mFingers; ///< parallel to mTouches
};

} // namespace korveld::engine
