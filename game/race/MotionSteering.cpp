/*
 * Converts device tilt, or arrow keys when there is no sensor, into one steering value per frame.
 * The constructor picks the source once, and each later call scales, clamps and, except for the
 * gyroscope, eases the reading from the previous result.
 */
#include "game/race/MotionSteering.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "game/core/ConfigData.h"
#include "game/race/input/LogText.h"

#include <string>

namespace korveld
{

using engine::Input;
using engine::KeyCode;
namespace Mathf = engine::Mathf;

MotionSteering::MotionSteering(const ConfigData& configData) : mConfigData(&configData)
{
    const engine::InputCapabilities capabilities = Input::Capabilities();
    mHasGyro = capabilities.gyroscope;
    mCanDoMotion = capabilities.gyroscope || capabilities.accelerometer;
    engine::Log::Info(std::string("gyro support: ") + LogText::Bool(mHasGyro) +
                      ", accel support: " + LogText::Bool(mCanDoMotion));
    if (mHasGyro)
    {
        Input::SetGyroEnabled(true);
        Input::SetGyroUpdateInterval(0.02f);
    }
}

float MotionSteering::ProcessSteering(float deltaTime)
{
    const float g = mConfigData->MotionMode == ConfigData::EMotionMode::FullRangeSteering ? 5.0f : 14.0f;
    // The added 1 keeps tilt working at sensitivity 0. At sensitivity 0.5 the gain is 3.5 in
    // full-range mode and 8 otherwise, so a reading of 0.2 steers 0.7 or saturates at 1.
    const float gain = mConfigData->MotionInputSensitivity * g + 1.0f;
    float value = 0.0f;
    if (mHasGyro)
    {
        value = Mathf::Clamp(gain * Input::Gyro().gravity.x, -1.0f, 1.0f);
    }
    else if (mCanDoMotion)
    {
        value = Mathf::Clamp(gain * Input::Acceleration().x, -1.0f, 1.0f);
    }
    else if (Input::GetKey(KeyCode::RightArrow))
    {
        value = 1.0f;
    }
    else if (Input::GetKey(KeyCode::LeftArrow))
    {
        value = -1.0f;
    }
    if (!mHasGyro)
    {
        // At 0.02 s the factor is 0.6, so a held right key gives 0.6, then 0.84; from 1/30 s
        // upward the value jumps straight to its target.
        value = mSteeringValue + (value - mSteeringValue) * Mathf::Min(1.0f, 30.0f * deltaTime);
    }
    mSteeringValue = value;
    return value;
}

void MotionSteering::Release()
{
    Input::SetGyroEnabled(false);
}

} // namespace korveld
