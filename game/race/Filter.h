#pragma once

#include <cstdint>
#include <vector>

namespace korveld
{

/// Time-weighted box filter over the recent input history: the mean of the input over the last `duration`
/// seconds, where each recorded value counts from its time to the next newer one and time before the oldest
/// entry counts as 0. The history is a ring of change points (an unchanged input adds nothing).
class Filter
{
public:
    /// Window max(0.05, duration) seconds; `bufferSize` change points (at least 1).
    Filter(float duration, int bufferSize);

    /// Every value 0, every slot empty.
    void Clear();
    /// Feeds `input` at `timestamp` (seconds, never decreasing) and answers the mean over the window.
    /// `deltaTime` is not used.
    float Update(float input, float timestamp, float deltaTime);

    float Duration() const { return mFilterDuration; }

private:
    std::vector<float> mInputValues;
    std::vector<float> mInputTimestamps;
    std::int32_t mIndex = 0;
    float mFilterDuration = 0.05f;
};

} // namespace korveld
