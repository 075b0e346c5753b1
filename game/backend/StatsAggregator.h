#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// Named series of numbers: the game-server client adds the duration of each call (seconds) when one is
/// attached, and the load-test tools read the smallest, largest and mean of the most recent values per series.
/// Series names are compared exactly (letter case matters).
class StatsAggregator
{
public:
    /// One series: its name and every value added to it, in the order of adding (never removed).
    class Data
    {
    public:
        explicit Data(std::string name) : Name(std::move(name)) {}

        /// Smallest value of the last `n` values (all of them when the series holds fewer); the largest finite
        /// float (3.4028235e38) for an empty window.
        float GlidingMin(int n) const;
        /// Largest value of the window; -3.4028235e38 for an empty window.
        float GlidingMax(int n) const;
        /// Sum of the window divided by min(n, count); 0 for an empty window (n ≤ 0 or no values).
        float GlidingAvg(int n) const;

        const std::vector<float>& Values() const { return mValues; }

        std::string Name;

    private:
        friend class StatsAggregator;
        /// First index of the window of the last `n` values.
        std::size_t WindowStart(int n) const;

        std::vector<float> mValues;
    };

    StatsAggregator() = default;

    /// Appends `value` to the series `key`, creating the series on first use.
    void AddValue(std::string_view key, float value);
    /// Copies of every series, in the order the series were created.
    std::vector<Data> GetAll() const;

private:
    std::vector<Data> mData;
    std::map<std::string, std::size_t, std::less<>> mIndex;
};

} // namespace korveld
