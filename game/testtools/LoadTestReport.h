#pragma once

#include "game/backend/StatsAggregator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// The figures of one load-test run: requests per second overall and, per request name, the count, the
/// requests per second and the smallest, largest, mean, median and 99th-percentile durations.
struct LoadTestReport
{
    struct Request
    {
        std::string Name;
        std::size_t Count = 0;
        double PerSecond = 0.0;
        /// Milliseconds.
        double Min = 0.0;
        double Max = 0.0;
        double Mean = 0.0;
        double P50 = 0.0;
        double P99 = 0.0;
    };

    /// The aggregator's series over a run of `seconds`.
    static LoadTestReport From(const StatsAggregator& stats, double seconds);
    /// A plain-text table, one request per line, sorted by name, with a total line.
    std::string Table() const;

    double Seconds = 0.0;
    std::size_t Requests = 0;
    double PerSecond = 0.0;
    std::vector<Request> PerRequest;
};

} // namespace korveld
