/*
 * Turns an analytics event into one info line of the log and reports success every time.
 */
#include "engine/platform/LogAnalyticsSink.h"

#include "engine/core/Log.h"

namespace korveld::engine
{

Result<void> LogAnalyticsSink::Send(std::string_view eventName, const std::vector<AnalyticsParameter>& parameters)
{
    std::string line = "Analytics event ";
    line += eventName;
    // Event "start" with parameters a and b gives "Analytics event start (a, b)"; without
    // parameters the brackets are left out.
    if (!parameters.empty())
    {
        line += " (";
        for (std::size_t i = 0; i < parameters.size(); ++i)
        {
            if (i > 0)
            {
                line += ", ";
            }
            line += parameters[i].name;
        }
        line += ")";
    }
    Log::Info(line);
    return Result<void>::Ok();
}

} // namespace korveld::engine
