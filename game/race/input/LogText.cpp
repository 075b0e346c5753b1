/*
 * Writes floating-point values in the fewest digits that read back unchanged, using one template
 * so that each type keeps its own precision.
 */
#include "game/race/input/LogText.h"

#include <charconv>
#include <cmath>

namespace korveld
{

namespace
{
// T matters: 0.02f gives "0.02" as a float, but widened to double first it would give
// "0.019999999552965164".
template <class T> std::string Shortest(T value)
{
    if (std::isnan(value))
    {
        return "NaN";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}
} // namespace

std::string LogText::Float(float value)
{
    return Shortest(value);
}
std::string LogText::Double(double value)
{
    return Shortest(value);
}

} // namespace korveld
