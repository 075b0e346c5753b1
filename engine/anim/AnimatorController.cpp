/*
 * Finds parameters by an exact, case-sensitive scan in declaration order, so a duplicated name
 * resolves to its first entry.
 */
#include "engine/anim/AnimatorController.h"

namespace korveld::engine
{

int AnimatorController::FindParameter(const std::string& parameterName) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].name == parameterName)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace korveld::engine
