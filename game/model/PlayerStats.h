#pragma once

#include <cstdint>
#include <map>

namespace korveld
{

/// Racing statistics: a map from statistic to value; a statistic not in the map counts as 0.
class PlayerStats
{
public:
    /// Stored numbers; starts and finishes are counted for downhill and super-G only.
    enum class EStat : std::int32_t
    {
        StartsDownhill = 0,
        StartsSuperG = 1,
        FinishesDownhill = 2,
        FinishesSuperG = 3,
        /// Seconds raced.
        TimeOnTrack = 4,
    };

    /// The value, 0 when absent.
    std::int32_t Get(EStat stat) const;
    void Set(EStat stat, std::int32_t value);
    /// The live map (for sending).
    std::map<EStat, std::int32_t>& GetDict() { return mValues; }
    const std::map<EStat, std::int32_t>& GetDict() const { return mValues; }
    void Clear() { mValues.clear(); }

    std::int32_t StartsDownhill() const { return Get(EStat::StartsDownhill); }
    void SetStartsDownhill(std::int32_t value) { Set(EStat::StartsDownhill, value); }
    std::int32_t StartsSuperG() const { return Get(EStat::StartsSuperG); }
    void SetStartsSuperG(std::int32_t value) { Set(EStat::StartsSuperG, value); }
    std::int32_t FinishesDownhill() const { return Get(EStat::FinishesDownhill); }
    void SetFinishesDownhill(std::int32_t value) { Set(EStat::FinishesDownhill, value); }
    std::int32_t FinishesSuperG() const { return Get(EStat::FinishesSuperG); }
    void SetFinishesSuperG(std::int32_t value) { Set(EStat::FinishesSuperG, value); }
    std::int32_t TimeOnTrack() const { return Get(EStat::TimeOnTrack); }
    void SetTimeOnTrack(std::int32_t value) { Set(EStat::TimeOnTrack, value); }

    /// The five statistics in number order.
    static constexpr EStat ALL[] = {EStat::StartsDownhill, EStat::StartsSuperG, EStat::FinishesDownhill,
                                    EStat::FinishesSuperG, EStat::TimeOnTrack};

private:
    std::map<EStat, std::int32_t> mValues;
};

} // namespace korveld
