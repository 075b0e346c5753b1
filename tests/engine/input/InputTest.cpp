/*
 * Plays scripted frames through the static Input front end and checks what game code reads back. A
 * test queues frames on the backend, and each Input::Update moves on by one frame, from which key
 * edges, axes, touches and text are derived. Some settings show at once while others show after
 * the next update, so the order of setters, updates and reads matters. Input is static, so the
 * fixture resets it before and after a test.
 */
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korveld::engine;

namespace
{

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Input::Reset();
        Input::SetBackend(&mBackend);
    }
    // Runs before the fixture's members are destroyed, while the backend whose address was given
    // to Input is still alive.
    void TearDown() override { Input::Reset(); }

    // With every capability on, a feature that reads as off in these tests is off because of a
    // setting or a later capability change.
    ScriptedInputBackend mBackend{InputCapabilities{true, true, true, true, true}};
};

} // namespace

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame)
{
    mBackend.AddFrame().Hold(KeyCode::Space);
    mBackend.AddFrame(); // still held
    mBackend.AddFrame().Release(KeyCode::Space);
    mBackend.AddFrame();

    struct Expect
    {
        bool held, down, up, anyDown;
    };
    // Down and up are differences between neighbouring frames: held goes 1, 1, 0, 0, so down is
    // true in the first and up in the third. A release does not count as any key down.
    const Expect frames[] = {{true, true, false, true},
                             {true, false, false, false},
                             {false, false, true, false},
                             {false, false, false, false}};
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        SCOPED_TRACE(i);
        Input::Update();
        EXPECT_EQ(Input::GetKey(KeyCode::Space), frames[i].held);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), frames[i].down);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), frames[i].up);
        EXPECT_EQ(Input::AnyKeyDown(), frames[i].anyDown);
        EXPECT_FALSE(Input::GetKey(KeyCode::R));
    }
}

TEST_F(InputTest, MouseButtonsAreKeyCodesAndJoystickButtonsToo)
{
    // Button 1 of joystick 0 is code 330 + 1 = 331, the number read back below through the plain
    // key query.
    mBackend.AddFrame().Hold(KeyCode::Mouse1).Hold(JoystickButtonKey(0, 1)).MouseAt({100, 50});
    Input::Update();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKey(static_cast<KeyCode>(331)));
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 50));
    EXPECT_FALSE(Input::GetMouseButton(99)); // out of range reads as not held
}

TEST_F(InputTest, NamedAxes)
{
    // The values cover the separate ranges of an axis: beyond the dead zone, inside it and past
    // full deflection.
    mBackend.AddFrame().Axis("Y1A3", 0.6f).Axis("Y2A1", -0.1f).Axis("Y5A6", 3.0f).Scroll(2).MouseAt({10, 10});
    mBackend.AddFrame().MouseAt({30, 5});
    Input::Update();

    struct AxisCase
    {
        const char* name;
        float raw;
        float smooth;
    };
    const float dz = Input::JOYSTICK_DEAD_ZONE;
    // Raw values skip the dead zone but are still clamped. The smoothed value is rescaled by (v -
    // dz) / (1 - dz), so it grows from 0 at the edge of the zone and still reaches 1 at full
    // deflection, without a jump. The wheel is scaled by 0.1, turning 2 into 0.2, and an unknown
    // name reads as 0.
    const AxisCase cases[] = {
        {"Y1A3", 0.6f, (0.6f - dz) / (1 - dz)},
        {"Y2A1", -0.1f, 0.0f}, // inside the dead zone
        {"Y5A6", 1.0f, 1.0f},  // clamped to the axis range
        {"Y4A4", 0.0f, 0.0f},  // a named axis with no device behind it
        {"Mouse ScrollWheel", 0.2f, 0.2f},
        {"NoSuchAxis", 0.0f, 0.0f},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.name), c.raw);
        EXPECT_FLOAT_EQ(Input::GetAxis(c.name), c.smooth);
    }

    Input::Update();
    EXPECT_FLOAT_EQ(Input::GetAxis(Input::SCROLL_AXIS), 0.0f); // the wheel is per frame
    // Mouse axes are the movement since the previous frame times 0.1: x went from 10 to 30, giving
    // 2, and y from 10 to 5, giving -0.5.
    EXPECT_FLOAT_EQ(Input::GetAxis(Input::MOUSE_X_AXIS), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis(Input::MOUSE_Y_AXIS), -0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Y1A3"), (0.6f - dz) / (1 - dz)); // held axes carry over
    EXPECT_EQ(Input::JoystickAxisName(3, 4), "Y3A4");
}

TEST_F(InputTest, NonFiniteAxisReadsAsZero)
{
    // NaN fails ordinary comparisons, so clamping alone may let it through to game code.
    mBackend.AddFrame().Axis("Y1A1", std::numeric_limits<float>::quiet_NaN());
    Input::Update();
    EXPECT_EQ(Input::GetAxis("Y1A1"), 0.0f);
}

TEST_F(InputTest, TouchesAndMouseSimulation)
{
    // Backend finger ids 11 and 12 are arbitrary; Input reports them as the small ids 0 and 1.
    mBackend.AddFrame().FingerDown(11, {40, 60});
    mBackend.AddFrame().FingerMove(11, {44, 60}).FingerDown(12, {200, 60});
    mBackend.AddFrame().FingerUp(11, {44, 60});
    mBackend.AddFrame();

    Input::Update();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0)); // simulated from the first touch by default
    EXPECT_EQ(Input::MousePosition(), Vector2(40, 60));

    // The switch is set before the update, so the still-pressed first finger no longer holds mouse
    // button 0 in the next frame.
    Input::SetSimulateMouseWithTouches(false);
    Input::Update();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(4, 0));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_FALSE(Input::GetMouseButton(0));    // no simulated press any more
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0); // out of range: a default touch

    // With multi-touch off one touch is reported at a time. Finger 11 is first in line and shows
    // its end; once it is gone, finger 12, held all along, takes its place as stationary.
    Input::SetMultiTouchEnabled(false);
    Input::Update();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Input::Update();
    EXPECT_EQ(Input::TouchCount(), 1); // the second finger stays down
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, GyroscopeIsSwitchedThroughTheBackendAndReadsNothingWhileOff)
{
    GyroState gyro;
    gyro.gravity = {0.25f, -0.9f, 0.1f};
    mBackend.AddFrame().Gyro(gyro).Acceleration({0.1f, -1.0f, 0.0f});
    // The empty frame inherits the gyro reading, so there is still gravity to report once the
    // gyroscope is on.
    mBackend.AddFrame();

    Input::Update();
    EXPECT_FALSE(Input::GyroEnabled());
    EXPECT_EQ(Input::Gyro().gravity, Vector3::Zero());
    EXPECT_EQ(Input::Acceleration(), Vector3(0.1f, -1.0f, 0.0f)); // the accelerometer needs no switch

    Input::SetGyroUpdateInterval(0.04f);
    // The setter reaches the backend immediately, but the reading is checked after another update.
    // Switching off again hides the reading without waiting for one.
    Input::SetGyroEnabled(true);
    EXPECT_TRUE(mBackend.GyroEnabled());
    EXPECT_FLOAT_EQ(mBackend.GyroUpdateInterval(), 0.04f);
    Input::Update();
    EXPECT_EQ(Input::Gyro().gravity, gyro.gravity);

    Input::SetGyroEnabled(false);
    EXPECT_FALSE(mBackend.GyroEnabled());
    EXPECT_EQ(Input::Gyro().gravity, Vector3::Zero());

    Input::SetGyroUpdateInterval(-1.0f); // nonsense is ignored
    EXPECT_FLOAT_EQ(Input::GyroUpdateInterval(), 0.04f);
}

TEST_F(InputTest, TypedTextAndCapabilities)
{
    mBackend.AddFrame().Type("ab");
    mBackend.AddFrame();
    Input::Update();
    EXPECT_EQ(Input::InputString(), "ab");
    Input::Update();
    EXPECT_EQ(Input::InputString(), "");

    EXPECT_TRUE(Input::TouchSupported());
    EXPECT_TRUE(Input::Capabilities().gyroscope);
    // Multi-touch needs the capability as well as the setting: nobody turned it off here, yet it
    // reads as disabled as soon as the backend lacks it.
    mBackend.SetCapabilities({true, false, false, true, true});
    EXPECT_FALSE(Input::MultiTouchEnabled());

    // Without a backend, updating still works and leaves no capabilities and no held keys.
    Input::SetBackend(nullptr);
    Input::Update();
    EXPECT_FALSE(Input::Capabilities().accelerometer);
    EXPECT_FALSE(Input::AnyKey());
}
