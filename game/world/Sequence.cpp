/*
 * Turns a playing time into a camera position and look target by walking through a list of takes.
 * GetLocationTarget fits the time into the total from Duration, subtracts the length of the takes
 * already passed, and asks the current take's location and target for a point at the remaining
 * fraction.
 */
#include "game/world/Sequence.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/world/CameraLocation.h"
#include "game/world/Take.h"

#include <cmath>
#include <cstddef>

namespace korveld
{

float Sequence::Duration()
{
    if (mDuration == 0.0f)
    {
        for (const Take* take : Takes)
        {
            if (take != nullptr)
            {
                mDuration += take->Duration;
            }
        }
    }
    return mDuration;
}

bool Sequence::GetLocationTarget(float time, engine::Vector3& position, engine::Vector3& target)
{
    if (Takes.empty())
    {
        engine::Log::Error("Sequence " + GetName() + " has no takes");
        return false;
    }
    const float total = Duration();
    float t = 0.0f;
    if (Loop)
    {
        // Remainder with the sign of time; an empty total has nothing to wrap around.
        t = total > 0.0f ? std::fmod(time, total) : 0.0f;
    }
    else
    {
        t = engine::Mathf::Clamp(time, 0.0f, total);
    }
    std::size_t index = 0;
    // With takes of 4 and 6 seconds, time 7 leaves t = 3 in the second take, so f is 0.5. The
    // index bound keeps the last take current, and a null take ends the walk for the check below.
    while (Takes[index] != nullptr && Takes[index]->Duration < t && index + 1 < Takes.size())
    {
        t -= Takes[index]->Duration;
        ++index;
    }
    const Take* take = Takes[index];
    if (take == nullptr || take->CameraLocation == nullptr || take->CameraTarget == nullptr)
    {
        engine::Log::Error("Sequence " + GetName() + " has a take without camera location or target");
        return false;
    }
    // A take of no length shows its end state.
    const float f = take->Duration > 0.0f ? t / take->Duration : 1.0f;
    position = take->CameraLocation->GetPosition(f);
    target = take->CameraTarget->GetPosition(f);
    return true;
}

void Sequence::RemapReferences(const engine::CloneContext& context)
{
    for (Take*& take : Takes)
    {
        context.Remap(take);
    }
}

} // namespace korveld
