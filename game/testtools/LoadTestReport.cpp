/*
 * Condenses the durations recorded in a load test into one set of figures per request name and
 * prints them as a text table. From copies and sorts each series, so that smallest, largest and
 * percentiles can be read by position, and adds up the totals. Table only formats what From has
 * stored.
 */
#include "game/testtools/LoadTestReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace korveld
{

namespace
{
/// The nearest-rank percentile `p` (0..100) of sorted values.
double Percentile(const std::vector<float>& sorted, double p)
{
    // Has to come first: with no values the clamp's upper limit would lie below its lower one.
    if (sorted.empty())
    {
        return 0.0;
    }
    // For five values and p = 50, 2.5 rounds up to rank 3, the element at index 2. For p = 0 the
    // rank is 0, which the clamp raises to 1 so that subtracting one cannot wrap.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
} // namespace

LoadTestReport LoadTestReport::From(const StatsAggregator& stats, double seconds)
{
    LoadTestReport report;
    report.Seconds = seconds;
    for (const StatsAggregator::Data& series : stats.GetAll())
    {
        std::vector<float> values = series.Values();
        if (values.empty())
        {
            continue;
        }
        std::sort(values.begin(), values.end());
        Request request;
        request.Name = series.Name;
        request.Count = values.size();
        request.PerSecond = seconds > 0.0 ? static_cast<double>(values.size()) / seconds : 0.0;
        request.Min = values.front() * 1000.0;
        request.Max = values.back() * 1000.0;
        // The start value 0.0 makes the sum run in double although the values are float; the
        // factor 1000 turns seconds into milliseconds.
        request.Mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()) * 1000.0;
        request.P50 = Percentile(values, 50.0) * 1000.0;
        request.P99 = Percentile(values, 99.0) * 1000.0;
        report.Requests += values.size();
        report.PerRequest.push_back(std::move(request));
    }
    std::sort(report.PerRequest.begin(), report.PerRequest.end(),
              [](const Request& a, const Request& b) { return a.Name < b.Name; });
    report.PerSecond = seconds > 0.0 ? static_cast<double>(report.Requests) / seconds : 0.0;
    return report;
}

std::string LoadTestReport::Table() const
{
    std::string text;
    char line[256];
    std::snprintf(line, sizeof(line), "%-24s %8s %8s %9s %9s %9s %9s %9s\n", "request", "count", "per s", "min ms",
                  "mean ms", "p50 ms", "p99 ms", "max ms");
    text += line;
    for (const Request& r : PerRequest)
    {
        // Column widths and order must match the heading. A name longer than 24 characters is not
        // cut to the column but pushes the figures of its row to the right.
        std::snprintf(line, sizeof(line), "%-24s %8zu %8.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", r.Name.c_str(), r.Count,
                      r.PerSecond, r.Min, r.Mean, r.P50, r.P99, r.Max);
        text += line;
    }
    std::snprintf(line, sizeof(line), "%-24s %8zu %8.2f   over %.1f s\n", "all", Requests, PerSecond, Seconds);
    text += line;
    return text;
}

} // namespace korveld
