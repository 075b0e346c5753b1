#pragma once

#include <string>
#include <string_view>

namespace korveld
{

/// Names of gamepad axes as the settings store them: "Y" + joystick (1..5) + "A" + axis (1..6).
class GamepadAxis
{
public:
    /// "Y{j}A{a}" for joystick 1..5 and axis 1..6; any other pair gives "Y1A1".
    static std::string ToName(int joystickNum, int axisNum);
    /// Reads the 2nd and 4th characters of a 4-character name as digits (the 1st and 3rd are not examined).
    /// Sets both outputs to 1 first; false (outputs 1) for another length or a non-digit.
    static bool ToJoystickAxis(std::string_view name, int& joystickNum, int& axisNum);
    /// "Stick {j} X-Axis" .. "T-Axis" for axis 1..6; "None" for an invalid name or axis.
    static std::string ToReadableName(std::string_view name);
};

} // namespace korveld
