/*
 * Reads the engine's current clock on each call and keeps no state, so a changed fixed step shows
 * at once in both results.
 */
#include "game/physics/SkierTime.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace korveld
{

float SkierTime::FixedStep()
{
    return engine::Time::Current().FixedDeltaTime();
}

float SkierTime::FrameFactor()
{
    const engine::Time& time = engine::Time::Current();
    const float step = time.FixedDeltaTime();
    if (step <= 0.0f)
    {
        return 1.0f;
    }
    return engine::Mathf::Clamp01((time.GetTime() - time.FixedTime()) / step);
}

} // namespace korveld
