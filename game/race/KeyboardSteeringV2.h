#pragma once

#include "game/race/Filter.h"

namespace korveld
{

class ConfigData;

/// Keyboard smoother: key states (-1, 0, +1) for steering and pose go through a box filter each and then ease
/// toward the filter value at a rate set by the smoothing setting.
class KeyboardSteeringV2
{
public:
    static constexpr int RING_BUFFER_SIZE = 100;

    /// `configData` must outlive this object; its deflect duration is read here, its smoothing on every call.
    explicit KeyboardSteeringV2(const ConfigData& configData);

    /// One rendered frame: key states, real time (seconds) and the frame's duration (seconds).
    void ProcessSteering(float steeringInput, float poseInput, float timestamp, float deltaTime);
    float FilteredSteering() const { return mLastFilteredSteerValue; }
    float FilteredPose() const { return mLastFilteredPoseValue; }
    /// Clears both filters.
    void Reset();

private:
    const ConfigData* mConfigData;
    Filter mSteeringFilter;
    Filter mPoseFilter;
    float mLastFilteredSteerValue = 0.0f;
    float mLastFilteredPoseValue = 0.0f;
};

} // namespace korveld
