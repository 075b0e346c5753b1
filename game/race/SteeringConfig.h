#pragma once

namespace korveld
{

/// The user settings the steering filters read. The settings service owns the values; the filters keep a pointer
/// to them, so changes made on the settings pages take effect at once (the keyboard filter window is read once, at
/// construction).
struct SteeringConfig
{
    /// Tilt mapping; stored numbers.
    enum class EMotionMode : int
    {
        DefaultNeutral = 0,
        DefaultHocke = 1,
        FullRangeSteering = 2,
    };

    /// Averaging window of the keyboard filters, seconds.
    float KeyboardDeflectDuration = 0.1f;
    /// 0 (follow at once) .. 1 (slowest).
    float KeyboardSmoothing = 0.0f;
    /// Tilt gain factor.
    float MotionInputSensitivity = 0.5f;
    EMotionMode MotionMode = EMotionMode::DefaultNeutral;
};

} // namespace korveld
