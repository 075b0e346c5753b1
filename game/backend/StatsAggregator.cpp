/*
 * Collects float samples in one series per key and computes minimum, maximum and average over the
 * newest values of a series. AddValue fills the series, and the three gliding methods take their
 * range from WindowStart.
 */
#include "game/backend/StatsAggregator.h"

#include <algorithm>
#include <limits>

namespace korveld
{

std::size_t StatsAggregator::Data::WindowStart(int n) const
{
    if (n <= 0)
    {
        return mValues.size();
    }
    const std::size_t window = static_cast<std::size_t>(n);
    // With 5 values, n = 3 gives index 2 and n = 10 gives 0; comparing first keeps the unsigned
    // subtraction from wrapping.
    return mValues.size() > window ? mValues.size() - window : 0;
}

float StatsAggregator::Data::GlidingMin(int n) const
{
    float result = std::numeric_limits<float>::max();
    for (std::size_t i = WindowStart(n); i < mValues.size(); ++i)
    {
        result = std::min(result, mValues[i]);
    }
    return result;
}

float StatsAggregator::Data::GlidingMax(int n) const
{
    // Starts at the lowest finite float so that negative samples count; an empty window returns it
    // unchanged.
    float result = -std::numeric_limits<float>::max();
    for (std::size_t i = WindowStart(n); i < mValues.size(); ++i)
    {
        result = std::max(result, mValues[i]);
    }
    return result;
}

float StatsAggregator::Data::GlidingAvg(int n) const
{
    const std::size_t start = WindowStart(n);
    const std::size_t count = mValues.size() - start;
    if (count == 0)
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (std::size_t i = start; i < mValues.size(); ++i)
    {
        sum += mValues[i];
    }
    return sum / static_cast<float>(count);
}

void StatsAggregator::AddValue(std::string_view key, float value)
{
    auto it = mIndex.find(key);
    if (it == mIndex.end())
    {
        // The index stores the position the new series is about to take, so this must come before
        // the append.
        it = mIndex.emplace(std::string(key), mData.size()).first;
        mData.emplace_back(std::string(key));
    }
    mData[it->second].mValues.push_back(value);
}

std::vector<StatsAggregator::Data> StatsAggregator::GetAll() const
{
    return mData;
}

} // namespace korveld
