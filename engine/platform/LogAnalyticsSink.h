#pragma once

#include "engine/platform/IAnalyticsSink.h"

#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Default sink: one info line per event with the event name and the parameter names. Parameter values are not
/// logged, since they may hold free text of players (course names, messages).
class LogAnalyticsSink final : public IAnalyticsSink
{
public:
    Result<void> Send(std::string_view eventName, const std::vector<AnalyticsParameter>& parameters) override;
};

} // namespace korveld::engine
