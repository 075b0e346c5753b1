/*
 * Combines steering lean and automatic lean into one body lean, and maps the relative ground lean
 * to a leg tilt: 0 up to 0.5, 0.5 at 0.75, 1 from 1 on.
 */
#include "game/physics/SkierSlalomBalancer1.h"

#include "engine/math/Mathf.h"

namespace korveld
{

using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::Sign;

float SkierSlalomBalancer1::SmoothPoseAndLean(float pose, float lean)
{
    if (Sign(pose) != Sign(lean))
    {
        return Clamp(pose + lean, -1.0f, 1.0f);
    }
    return Abs(pose) > Abs(lean) ? pose : lean;
}

float SkierSlalomBalancer1::LeanLegTilt(float relativeGroundLean) const
{
    return Clamp(2.0f * relativeGroundLean - 1.0f, 0.0f, 1.0f);
}

} // namespace korveld
