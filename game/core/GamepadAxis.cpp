/*
 * Converts between joystick and axis numbers and four-character names such as "Y2A3", and turns
 * those names into text for display.
 */
#include "game/core/GamepadAxis.h"

namespace korveld
{

std::string GamepadAxis::ToName(int joystickNum, int axisNum)
{
    if (joystickNum < 1 || joystickNum > 5 || axisNum < 1 || axisNum > 6)
    {
        // Numbers out of range fall back to the first axis of the first joystick.
        return "Y1A1";
    }
    // Both numbers are single digits here.
    std::string name = "Y";
    name += static_cast<char>('0' + joystickNum);
    name += 'A';
    name += static_cast<char>('0' + axisNum);
    return name;
}

bool GamepadAxis::ToJoystickAxis(std::string_view name, int& joystickNum, int& axisNum)
{
    // Set first, so a caller that ignores a false result still gets 1 and 1.
    joystickNum = 1;
    axisNum = 1;
    if (name.size() != 4)
    {
        return false;
    }
    const char joystick = name[1];
    const char axis = name[3];
    // Only the length and these two digits decide. Any digit passes, so the range is wider than in
    // ToName.
    if (joystick < '0' || joystick > '9' || axis < '0' || axis > '9')
    {
        return false;
    }
    joystickNum = joystick - '0';
    axisNum = axis - '0';
    return true;
}

std::string GamepadAxis::ToReadableName(std::string_view name)
{
    int joystick = 1;
    int axis = 1;
    if (!ToJoystickAxis(name, joystick, axis))
    {
        return "None";
    }
    static constexpr const char* AXES[] = {" X-Axis", " Y-Axis", " Z-Axis", " R-Axis", " S-Axis", " T-Axis"};
    // The parser lets 0 and 7 to 9 through, which would index outside AXES. "Y2A3" passes and
    // becomes "Stick 2 Z-Axis".
    if (axis < 1 || axis > 6)
    {
        return "None";
    }
    std::string readable = "Stick ";
    readable += static_cast<char>('0' + joystick);
    readable += AXES[axis - 1];
    return readable;
}

} // namespace korveld
