#pragma once

namespace korveld
{

/// The two engine times the skier simulation reads: the fixed step of its ticks and, for the per-frame
/// interpolation of the visuals, where the current frame lies between the last two ticks.
class SkierTime
{
public:
    /// The engine's fixed step, seconds (0.02 in a race).
    static float FixedStep();
    /// (frame time - time of the last fixed step) / fixed step, clamped to 0..1.
    static float FrameFactor();
};

} // namespace korveld
