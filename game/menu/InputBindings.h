#pragma once

// The bindings the input settings edit: keyboard and gamepad keys and the two gamepad axes, each table refusing a
// key or axis that another function of the same table already holds; and the capture of one key press or one
// axis movement for a binding.

#include "game/core/ConfigData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::menu
{

enum class EAssignResult
{
    /// Stored.
    Assigned,
    /// None, Escape or an axis name that is not 4 characters: accepted, nothing changes.
    Unchanged,
    /// Another function of the same table holds it; nothing changes.
    Refused,
};

/// Assigns `keyCode` to `function` of the keyboard table.
EAssignResult AssignKeyboardKey(ConfigData& config, ConfigData::EKeyboardKey function, std::int32_t keyCode);
/// Assigns `keyCode` to `function` of the gamepad key table.
EAssignResult AssignGamepadKey(ConfigData& config, ConfigData::EGamepadKey function, std::int32_t keyCode);
/// Assigns the axis named `axis` ("Y1A2": joystick 1, axis 2) to `function`.
EAssignResult AssignGamepadAxis(ConfigData& config, ConfigData::EGamepadAxis function, const std::string& axis);

/// Translated names of the functions, as the capture popup's title shows them.
std::string KeyboardFunctionName(ConfigData::EKeyboardKey function);
std::string GamepadFunctionName(ConfigData::EGamepadKey function);
/// "Joystick 1 Axis 2" for "Y1A2"; the text itself when it is no axis name.
std::string ReadableAxisName(std::string_view axis);

/// The capture popup's work: one key press (any key code, mouse and gamepad buttons included) or one axis moved
/// by more than 0.5 from where it stood when the capture began; Escape ends it without a result.
class KeyCapture
{
public:
    static constexpr int JOYSTICKS = 5;
    static constexpr int AXES_PER_JOYSTICK = 6;
    static constexpr float AXIS_THRESHOLD = 0.5f;

    struct Result
    {
        /// None when an axis was captured or the capture was cancelled.
        std::int32_t Key = 0;
        /// Empty unless an axis was captured.
        std::string Axis;
    };
    /// Whether a key code is held, and an axis value by name; the input system's by default.
    struct Source
    {
        std::function<bool(std::int32_t)> KeyHeld;
        std::function<float(const std::string&)> AxisValue;
        static Source FromInput();
    };

    /// Starts a capture of a key, or of an axis (the axes' values are read now as their start values).
    KeyCapture(bool testForAxis, Source source = Source::FromInput());

    /// Checks the input of this frame: a result once something was captured or Escape is held.
    std::optional<Result> Poll() const;

    /// "Y1A1" .. "Y5A6" in the order the capture checks them.
    static std::string AxisName(int joystick, int axis);

private:
    bool mTestForAxis = false;
    Source mSource;
    std::array<float, JOYSTICKS * AXES_PER_JOYSTICK> mAxisStartValues{};
};

} // namespace korveld::menu
