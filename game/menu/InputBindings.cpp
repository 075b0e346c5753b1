/*
 * Edits the key and axis bindings in ConfigData and captures the input for them. The assign
 * functions ignore values that stand for no binding, refuse one that another function of the same
 * table holds, and otherwise store it. KeyCapture reads through its Source: for an axis capture
 * the constructor records the start values, and each Poll compares the current ones with them. A
 * cancelled capture yields no key and an empty axis name, which the assign functions answer with
 * Unchanged.
 */
#include "game/menu/InputBindings.h"

#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "game/core/TranslationDB.h"

#include <cmath>

namespace korveld::menu
{

namespace
{

constexpr std::int32_t KEY_NONE = 0;
constexpr std::int32_t KEY_ESCAPE = 27;

// Shared by the keyboard and gamepad key tables. The index is not checked, so function must lie
// inside the table.
template <class Table> EAssignResult AssignInTable(Table& table, std::size_t function, std::int32_t keyCode)
{
    if (keyCode == KEY_NONE || keyCode == KEY_ESCAPE)
    {
        return EAssignResult::Unchanged;
    }
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        // The function's own entry is skipped, so assigning the key it already has counts as
        // Assigned.
        if (i != function && table[i] == keyCode)
        {
            return EAssignResult::Refused;
        }
    }
    table[function] = keyCode;
    return EAssignResult::Assigned;
}

} // namespace

EAssignResult AssignKeyboardKey(ConfigData& config, ConfigData::EKeyboardKey function, std::int32_t keyCode)
{
    return AssignInTable(config.KeyboardKeys, static_cast<std::size_t>(function), keyCode);
}

EAssignResult AssignGamepadKey(ConfigData& config, ConfigData::EGamepadKey function, std::int32_t keyCode)
{
    return AssignInTable(config.GamepadKeys, static_cast<std::size_t>(function), keyCode);
}

EAssignResult AssignGamepadAxis(ConfigData& config, ConfigData::EGamepadAxis function, const std::string& axis)
{
    // Only the length is checked. Names built by AxisName fit because joystick and axis are single
    // digits, up to "Y5A6".
    if (axis.size() != 4)
    {
        return EAssignResult::Unchanged;
    }
    const auto index = static_cast<std::size_t>(function);
    for (std::size_t i = 0; i < config.GamepadAxis.size(); ++i)
    {
        if (i != index && config.GamepadAxis[i] == axis)
        {
            return EAssignResult::Refused;
        }
    }
    config.GamepadAxis[index] = axis;
    return EAssignResult::Assigned;
}

std::string KeyboardFunctionName(ConfigData::EKeyboardKey function)
{
    static constexpr std::array<const char*, 6> NAMES{"Hocke", "Brake", "Left", "Right", "Press Jump",
                                                      "Reset to Start"};
    const auto index = static_cast<std::size_t>(function);
    // The names are looked up by enum value, so their order must match the enum; an index past the
    // list gives an empty string.
    return index < NAMES.size() ? TranslationDB::Get(NAMES[index]) : std::string();
}

std::string GamepadFunctionName(ConfigData::EGamepadKey function)
{
    static constexpr std::array<const char*, 2> NAMES{"Press Jump", "Reset to Start"};
    const auto index = static_cast<std::size_t>(function);
    return index < NAMES.size() ? TranslationDB::Get(NAMES[index]) : std::string();
}

std::string ReadableAxisName(std::string_view axis)
{
    // The digits must be 1 to 9: "Y1A2" becomes "Joystick 1 Axis 2", while "Y0A1" is returned as
    // it is.
    if (axis.size() == 4 && axis[0] == 'Y' && axis[2] == 'A' && axis[1] >= '1' && axis[1] <= '9' && axis[3] >= '1' &&
        axis[3] <= '9')
    {
        return "Joystick " + std::string(1, axis[1]) + " Axis " + std::string(1, axis[3]);
    }
    return std::string(axis);
}

KeyCapture::Source KeyCapture::Source::FromInput()
{
    return {[](std::int32_t key) { return engine::Input::GetKey(static_cast<engine::KeyCode>(key)); },
            [](const std::string& name) { return engine::Input::GetAxisRaw(name); }};
}

std::string KeyCapture::AxisName(int joystick, int axis)
{
    return "Y" + std::to_string(joystick) + "A" + std::to_string(axis);
}

KeyCapture::KeyCapture(bool testForAxis, Source source) : mTestForAxis(testForAxis), mSource(std::move(source))
{
    if (mTestForAxis)
    {
        for (int joystick = 1; joystick <= JOYSTICKS; ++joystick)
        {
            for (int axis = 1; axis <= AXES_PER_JOYSTICK; ++axis)
            {
                // Joystick and axis count from 1 but the array from 0: joystick 2, axis 3 lands at
                // (2 - 1) * 6 + 3 - 1 = 8. Poll must use the same formula.
                mAxisStartValues[static_cast<std::size_t>((joystick - 1) * AXES_PER_JOYSTICK + axis - 1)] =
                    mSource.AxisValue(AxisName(joystick, axis));
            }
        }
    }
}

std::optional<KeyCapture::Result> KeyCapture::Poll() const
{
    // Checked first, so Escape cancels both kinds of capture. The empty Result means cancelled,
    // whereas nullopt means nothing was captured yet.
    if (mSource.KeyHeld(KEY_ESCAPE))
    {
        return Result{};
    }
    if (mTestForAxis)
    {
        for (int joystick = 1; joystick <= JOYSTICKS; ++joystick)
        {
            for (int axis = 1; axis <= AXES_PER_JOYSTICK; ++axis)
            {
                const std::string name = AxisName(joystick, axis);
                const float start =
                    mAxisStartValues[static_cast<std::size_t>((joystick - 1) * AXES_PER_JOYSTICK + axis - 1)];
                // Measured from the start value, so an axis resting at -1 is not taken for a
                // movement; going to -0.4 is a change of 0.6 and captures it.
                if (std::fabs(mSource.AxisValue(name) - start) > AXIS_THRESHOLD)
                {
                    return Result{KEY_NONE, name};
                }
            }
        }
        return std::nullopt;
    }
    // Starts at 1 to leave out KEY_NONE. If several keys are held, the lowest code wins.
    for (std::int32_t key = 1; key < static_cast<std::int32_t>(engine::KeyCode::Count); ++key)
    {
        if (engine::IsValidKeyCode(key) && mSource.KeyHeld(key))
        {
            return Result{key, {}};
        }
    }
    return std::nullopt;
}

} // namespace korveld::menu
