/*
 * Reduces two surface values to one, using the higher-ranked of their two combine modes.
 */
#include "engine/physics/PhysicMaterial.h"

#include <algorithm>

namespace korveld::engine
{

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB)
{
    // The enum values double as ranks: Average (0) with Multiply (2) picks Multiply, so 0.5 and
    // 0.4 give 0.2.
    const PhysicMaterialCombine mode = std::max(modeA, modeB);
    switch (mode)
    {
    case PhysicMaterialCombine::Minimum:
        return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
        return a * b;
    case PhysicMaterialCombine::Maximum:
        return std::max(a, b);
    case PhysicMaterialCombine::Average:
    default:
        return (a + b) * 0.5f;
    }
}

} // namespace korveld::engine
