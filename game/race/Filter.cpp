#include "game/race/Filter.h"

#include <algorithm>
#include <limits>

namespace korveld
{

namespace
{
constexpr float EMPTY_SLOT = std::numeric_limits<float>::max();
constexpr float MIN_DURATION = 0.05f;
} // namespace

Filter::Filter(float duration, int bufferSize)
    : mInputValues(static_cast<std::size_t>(std::max(1, bufferSize))),
      mInputTimestamps(static_cast<std::size_t>(std::max(1, bufferSize))),
      mFilterDuration(std::max(MIN_DURATION, duration))
{
    Clear();
}

void Filter::Clear()
{
    std::fill(mInputValues.begin(), mInputValues.end(), 0.0f);
    std::fill(mInputTimestamps.begin(), mInputTimestamps.end(), EMPTY_SLOT);
    mIndex = 0;
}

float Filter::Update(float input, float timestamp, float /*deltaTime*/)
{
    const auto size = static_cast<std::int32_t>(mInputValues.size());
    auto slot = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    if (mInputTimestamps[slot(mIndex)] == EMPTY_SLOT)
    {
        mInputTimestamps[slot(mIndex)] = timestamp;
        mInputValues[slot(mIndex)] = input;
    }
    if (mInputValues[slot(mIndex)] != input)
    {
        mIndex = (mIndex + 1) % size;
        mInputValues[slot(mIndex)] = input;
        mInputTimestamps[slot(mIndex)] = timestamp;
    }

    float remaining = mFilterDuration;
    float sum = 0.0f;
    std::int32_t i = mIndex;
    float t = timestamp;
    // Each slot is visited at most once, so equal timestamps around the whole ring cannot keep the walk going.
    for (std::int32_t visited = 0; visited < size; ++visited)
    {
        const float span = std::min(remaining, t - mInputTimestamps[slot(i)]);
        sum += span * mInputValues[slot(i)];
        remaining -= span;
        const std::int32_t used = i;
        i = i == 0 ? size - 1 : i - 1;
        // An empty slot, or one newer than the slot just used (the walk wrapped past the oldest entry), ends it.
        if (mInputTimestamps[slot(i)] > mInputTimestamps[slot(used)])
        {
            remaining = 0.0f;
        }
        if (!(remaining > 0.0f))
        {
            break;
        }
        t = mInputTimestamps[slot(used)];
    }
    return sum / mFilterDuration;
}

} // namespace korveld
