/*
 * Turns on/off key states into gradual steering and pose values in two stages: a time-based filter
 * per axis, then easing toward the filter's output, which carries over from frame to frame.
 */
#include "game/race/KeyboardSteeringV2.h"

#include "engine/math/Mathf.h"
#include "game/core/ConfigData.h"

namespace korveld
{

KeyboardSteeringV2::KeyboardSteeringV2(const ConfigData& configData)
    : mConfigData(&configData), mSteeringFilter(configData.KeyboardDeflectDuration, RING_BUFFER_SIZE),
      mPoseFilter(configData.KeyboardDeflectDuration, RING_BUFFER_SIZE)
{
}

void KeyboardSteeringV2::ProcessSteering(float steeringInput, float poseInput, float timestamp, float deltaTime)
{
    const float a = mSteeringFilter.Update(steeringInput, timestamp, deltaTime);
    const float b = mPoseFilter.Update(poseInput, timestamp, deltaTime);
    // Share of the remaining gap closed this frame: smoothing 0.5 at 0.02 s gives 0.5 * 10 * 0.02
    // = 0.1. The 0.01 floor keeps the value moving at full smoothing, and the clamp prevents
    // overshoot on long frames.
    const float k =
        engine::Mathf::Clamp01(engine::Mathf::Max(0.01f, 1.0f - mConfigData->KeyboardSmoothing) * 10.0f * deltaTime);
    mLastFilteredSteerValue = engine::Mathf::Lerp(mLastFilteredSteerValue, a, k);
    mLastFilteredPoseValue = engine::Mathf::Lerp(mLastFilteredPoseValue, b, k);
}

void KeyboardSteeringV2::Reset()
{
    mSteeringFilter.Clear();
    mPoseFilter.Clear();
}

} // namespace korveld
