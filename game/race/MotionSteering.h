#pragma once

namespace korveld
{

class ConfigData;

/// Tilt steering from the gyroscope's gravity vector or, without one, the accelerometer (eased); without
/// either sensor the arrow keys steer. Created when a tilt input element is shown, released when it is hidden.
class MotionSteering
{
public:
    /// Reads the device's sensors, logs them and switches the gyroscope on (0.02 s interval) when there is one.
    /// `configData` must outlive this object.
    explicit MotionSteering(const ConfigData& configData);

    /// Steering value -1..1 of this frame; `deltaTime` in seconds eases the non-gyroscope value.
    float ProcessSteering(float deltaTime);
    /// Switches the gyroscope off.
    void Release();

    bool HasGyro() const { return mHasGyro; }
    bool CanDoMotion() const { return mCanDoMotion; }

private:
    const ConfigData* mConfigData;
    float mSteeringValue = 0.0f;
    bool mHasGyro = false;
    bool mCanDoMotion = false;
};

} // namespace korveld
