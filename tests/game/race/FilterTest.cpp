/*
 * Pins down how raw steering input becomes a smooth value. The filter averages its input over a
 * sliding time window, keyboard steering eases its output toward two such filters, and motion
 * steering turns gravity, acceleration or arrow keys into a value from -1 to 1. Times are passed
 * in by hand for the filter and keyboard tests, while the motion tests feed scripted device frames
 * through the static Input class. Expected values are worked out from the window length and the
 * frame time.
 */
#include "game/race/Filter.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"
#include "game/race/KeyboardSteeringV2.h"
#include "game/race/MotionSteering.h"
#include "game/core/ConfigData.h"

#include <gtest/gtest.h>

#include <functional>

namespace korveld
{
namespace
{

using engine::Input;
using engine::KeyCode;
using engine::LogCapture;
using engine::LogLevel;

TEST(Filter, ConstantInputRisesLinearlyOverTheWindow)
{
    Filter filter(0.1f, 100);
    // Time before the first sample counts as 0, and a new value has no duration yet, so the first
    // answer is 0. At 10.05 the value 1 fills 0.05 s of the 0.1 s window, which gives 0.5.
    EXPECT_FLOAT_EQ(filter.Update(1.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_NEAR(filter.Update(1.0f, 10.05f, 0.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(filter.Update(1.0f, 10.10f, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(filter.Update(1.0f, 12.0f, 0.0f), 1.0f, 1e-6f);
}

TEST(Filter, SwitchToAnotherValueBlendsOverTheWindow)
{
    Filter filter(0.1f, 100);
    filter.Update(1.0f, 10.0f, 0.0f);
    filter.Update(1.0f, 10.5f, 0.0f);
    // The 0 has only just arrived and the whole window still holds 1. After 0.05 s the window is
    // half 1 and half 0.
    EXPECT_NEAR(filter.Update(0.0f, 11.0f, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(filter.Update(0.0f, 11.05f, 0.0f), 0.5f, 1e-3f);
    filter.Clear();
    filter.Update(1.0f, 20.0f, 0.0f);
    filter.Update(-1.0f, 21.0f, 0.0f);
    // Half a window of 1 and half of -1 cancel out to 0.
    EXPECT_NEAR(filter.Update(-1.0f, 21.05f, 0.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(filter.Update(-1.0f, 21.10f, 0.0f), -1.0f, 1e-3f);
}

TEST(Filter, WindowIsAtLeastFiftyMilliseconds)
{
    Filter filter(0.01f, 10);
    // The requested 0.01 s is raised to 0.05 s. With the shorter window the answer at 5.025 would
    // already be 1 instead of 0.025 / 0.05 = 0.5.
    EXPECT_FLOAT_EQ(filter.Duration(), 0.05f);
    filter.Update(1.0f, 5.0f, 0.0f);
    EXPECT_NEAR(filter.Update(1.0f, 5.025f, 0.0f), 0.5f, 1e-3f);
}

TEST(Filter, FullRingCountsOnlyItsChangePoints)
{
    // Two slots for four changes: the first 0.01 s of 1 is overwritten. A larger ring would still
    // count it and answer 0.02.
    Filter filter(1.0f, 2);
    filter.Update(1.0f, 10.00f, 0.0f);
    filter.Update(0.0f, 10.01f, 0.0f);
    filter.Update(1.0f, 10.02f, 0.0f);
    // Ring now holds (1 at 10.02) and (0 at 10.03): 0.01 s of 1 over a 1 s window, earlier time counts as 0.
    EXPECT_NEAR(filter.Update(0.0f, 10.03f, 0.0f), 0.01f, 1e-4f);
}

TEST(Filter, ChangesAtOneInstantAroundTheWholeRingEnd)
{
    // Every slot holds the same time: the backwards walk must stop after one lap instead of spinning.
    Filter filter(0.1f, 3);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        filter.Update(v, 1.0f, 0.0f);
    }
    EXPECT_FLOAT_EQ(filter.Update(4.0f, 1.0f, 0.0f), 0.0f);
    // With one slot, repeating the same value must not restart its time. The 1 from t = 1.0 has
    // lasted 0.05 s of the 0.1 s window, hence 0.5.
    Filter single(0.1f, 1);
    single.Update(1.0f, 1.0f, 0.0f);
    EXPECT_NEAR(single.Update(1.0f, 1.05f, 0.0f), 0.5f, 1e-4f);
}

TEST(KeyboardSteeringV2, EasesTowardTheFilterValueBySmoothing)
{
    struct Case
    {
        float smoothing;
        float expectedK; // fraction per 0.02 s frame
    };
    // The fractions fit frame time x 10 x (1 - smoothing), with smoothing held to 0.99 at most:
    // 0.02 x 10 x 0.1 = 0.02, and both 1 and 5 give 0.02 x 10 x 0.01 = 0.002, so the output still
    // creeps forward.
    const Case cases[] = {{0.9f, 0.02f}, {0.0f, 0.2f}, {1.0f, 0.002f}, {5.0f, 0.002f}};
    for (const Case& c : cases)
    {
        ConfigData config;
        config.KeyboardDeflectDuration = 0.05f;
        config.KeyboardSmoothing = c.smoothing;
        KeyboardSteeringV2 steering(config);
        // Held long enough that both filters read a full 1 and -1.
        steering.ProcessSteering(1.0f, -1.0f, 0.0f, 0.0f);
        steering.ProcessSteering(1.0f, -1.0f, 1.0f, 0.02f);
        EXPECT_NEAR(steering.FilteredSteering(), c.expectedK, 1e-5f) << c.smoothing;
        EXPECT_NEAR(steering.FilteredPose(), -c.expectedK, 1e-5f) << c.smoothing;
        steering.ProcessSteering(1.0f, -1.0f, 1.02f, 0.02f);
        // The second frame covers the same share of what remains. For a fraction of 0.2 that is
        // 0.2 + 0.8 x 0.2 = 0.36.
        EXPECT_NEAR(steering.FilteredSteering(), c.expectedK + (1.0f - c.expectedK) * c.expectedK, 1e-5f);
    }
}

TEST(KeyboardSteeringV2, TheWindowAndSmoothingComeFromTheUserSettingsRecord)
{
    // A fresh record: 0.2 s to full deflection. Frames of 1 s ease all the way (k limited to 1).
    ConfigData config;
    ASSERT_EQ(config.KeyboardDeflectDuration, 0.2f);
    KeyboardSteeringV2 steering(config);
    steering.ProcessSteering(1.0f, 0.0f, 10.0f, 1.0f);
    steering.ProcessSteering(1.0f, 0.0f, 10.1f, 1.0f);
    EXPECT_NEAR(steering.FilteredSteering(), 0.5f, 1e-4f) << "half the 0.2 s window";
    steering.ProcessSteering(1.0f, 0.0f, 10.2f, 1.0f);
    EXPECT_NEAR(steering.FilteredSteering(), 1.0f, 1e-4f);

    // The smoothing is read on every frame: a change on the settings page takes effect at once.
    config.KeyboardSmoothing = 0.9f;
    // At 10.4 the -1 has no duration yet, so the filter still reads 1 and the output stays put. By
    // 10.6 it fills the 0.2 s window, and one frame moves 2 % of the distance of 2.
    steering.ProcessSteering(-1.0f, 0.0f, 10.4f, 0.02f);
    steering.ProcessSteering(-1.0f, 0.0f, 10.6f, 0.02f);
    EXPECT_NEAR(steering.FilteredSteering(), 1.0f - 0.02f * 2.0f, 1e-4f) << "2 % of the way toward -1";
}

TEST(KeyboardSteeringV2, LongFrameJumpsToTheFilterValue)
{
    ConfigData config;
    config.KeyboardDeflectDuration = 0.1f;
    KeyboardSteeringV2 steering(config);
    steering.ProcessSteering(-1.0f, 0.0f, 0.0f, 0.0f);
    steering.ProcessSteering(-1.0f, 0.0f, 1.0f, 0.5f); // k = 5, limited to 1
    EXPECT_FLOAT_EQ(steering.FilteredSteering(), -1.0f);
    // Without the reset the window would still be full of -1 and the long frame would jump there.
    steering.Reset();
    steering.ProcessSteering(1.0f, 0.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(steering.FilteredSteering(), 0.0f) << "a cleared filter starts from 0";
}

// Input is static state shared by the whole process and is handed a pointer to this fixture's
// backend, so it is reset before and after each test.
class MotionSteeringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Input::Reset();
        Input::SetBackend(&mBackend);
    }
    void TearDown() override { Input::Reset(); }

    // The scripted frame has to be filled before Input::Update, which makes it the current one.
    void Frame(const std::function<void(engine::ScriptedFrame&)>& build)
    {
        build(mBackend.AddFrame());
        Input::Update();
    }

    engine::ScriptedInputBackend mBackend;
};

TEST_F(MotionSteeringTest, GyroscopeGravityTimesGain)
{
    // Capabilities have to be set before MotionSteering is built, because its construction logs
    // them and switches the gyroscope on.
    mBackend.SetCapabilities({.gyroscope = true, .accelerometer = true});
    ConfigData config;
    config.MotionInputSensitivity = 0.5f;
    LogCapture log;
    MotionSteering steering(config);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "gyro support: True, accel support: True"));
    EXPECT_TRUE(Input::GyroEnabled());
    EXPECT_FLOAT_EQ(Input::GyroUpdateInterval(), 0.02f);

    engine::GyroState gyro;
    gyro.gravity = engine::Vector3(0.1f, -1.0f, 0.0f);
    Frame([&](engine::ScriptedFrame& f) { f.Gyro(gyro); });
    // At sensitivity 0.5 the default mode multiplies by 8 and FullRangeSteering by 3.5: 0.1
    // becomes 0.8 and then 0.35, while 0.5 x 3.5 = 1.75 is limited to 1. The mode is read from the
    // config on each call, so the change needs no new object.
    EXPECT_FLOAT_EQ(steering.ProcessSteering(0.02f), 0.8f);
    config.MotionMode = ConfigData::EMotionMode::FullRangeSteering;
    EXPECT_FLOAT_EQ(steering.ProcessSteering(0.02f), 0.35f);
    gyro.gravity = engine::Vector3(0.5f, -1.0f, 0.0f);
    Frame([&](engine::ScriptedFrame& f) { f.Gyro(gyro); });
    EXPECT_FLOAT_EQ(steering.ProcessSteering(0.02f), 1.0f) << "clamped";
    steering.Release();
    EXPECT_FALSE(Input::GyroEnabled());
}

TEST_F(MotionSteeringTest, AccelerometerValueIsEased)
{
    mBackend.SetCapabilities({.gyroscope = false, .accelerometer = true});
    ConfigData config;
    config.MotionInputSensitivity = 0.5f;
    MotionSteering steering(config);
    Frame([](engine::ScriptedFrame& f) { f.Acceleration(engine::Vector3(0.1f, 0.0f, 0.0f)); });
    // The eased share is 30 x frame time, limited to 1: 0.01 s covers 0.3 of the way and 1 s
    // covers all of it.
    EXPECT_NEAR(steering.ProcessSteering(0.01f), 0.8f * 0.3f, 1e-6f);
    EXPECT_NEAR(steering.ProcessSteering(1.0f), 0.8f, 1e-6f);
}

TEST_F(MotionSteeringTest, WithoutSensorsTheArrowKeysSteer)
{
    mBackend.SetCapabilities({});
    LogCapture log;
    ConfigData config;
    MotionSteering steering(config);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "gyro support: False, accel support: False"));
    struct Case
    {
        KeyCode key;
        float target;
    };
    // One steering object runs through the cases, so each starts at the target of the one before.
    // Left, for example, goes from 1 toward -1 and reads 1 - 2 x 0.3 = 0.4 after 0.01 s.
    for (const Case& c : {Case{KeyCode::RightArrow, 1.0f}, Case{KeyCode::LeftArrow, -1.0f}, Case{KeyCode::None, 0.0f}})
    {
        Frame(
            [&](engine::ScriptedFrame& f)
            {
                f.ReleaseAll();
                if (c.key != KeyCode::None)
                {
                    f.Hold(c.key);
                }
            });
        // A frame of 0 s moves nothing, so this call just reads the current value.
        const float before = steering.ProcessSteering(0.0f);
        EXPECT_NEAR(steering.ProcessSteering(0.01f), before + (c.target - before) * 0.3f, 1e-6f);
        EXPECT_NEAR(steering.ProcessSteering(0.5f), c.target, 1e-6f);
    }
}

} // namespace
} // namespace korveld
