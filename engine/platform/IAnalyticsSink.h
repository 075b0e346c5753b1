#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// One named value of an analytics event (numbers are sent as their text).
struct AnalyticsParameter
{
    std::string name;
    std::string value;
};

/// Where analytics events go. The platform's default sink writes them to the log; a deployment may plug in a
/// real analytics service. Sending may fail (the answer says why); callers decide whether that matters.
class IAnalyticsSink
{
public:
    virtual ~IAnalyticsSink() = default;
    virtual Result<void> Send(std::string_view eventName, const std::vector<AnalyticsParameter>& parameters) = 0;
};

} // namespace korveld::engine
