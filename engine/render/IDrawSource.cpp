/*
 * Computes the on-screen scale of a camera view, with lower bounds on its inputs that keep the
 * divisors above zero.
 */
#include "engine/render/IDrawSource.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

float CameraView::PixelsPerMetre(float distance) const
{
    constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
    const float height = static_cast<float>(std::max(pixelHeight, 1));
    if (orthographic)
    {
        return height / (2.0f * std::max(orthographicSize, 1e-4f));
    }
    const float span = 2.0f * std::tan(std::clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * DEGREES_TO_RADIANS);
    // At 90 degrees and 1000 pixels, 10 metres away gives 50.
    return height / (span * std::max(distance, 1e-3f));
}

} // namespace korveld::engine
