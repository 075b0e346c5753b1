#pragma once

#include "engine/platform/IAnalyticsSink.h"

#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Keeps every event in memory (tests of code that sends events).
class RecordingAnalyticsSink final : public IAnalyticsSink
{
public:
    struct Event
    {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };

    Result<void> Send(std::string_view eventName, const std::vector<AnalyticsParameter>& parameters) override
    {
        if (!mFailWith.empty())
        {
            return Result<void>::Fail(mFailWith);
        }
        mEvents.push_back(Event{std::string(eventName), parameters});
        return Result<void>::Ok();
    }
    const std::vector<Event>& Events() const { return mEvents; }
    /// Makes every later Send fail with `message` (empty: succeed again).
    void FailWith(std::string message) { mFailWith = std::move(message); }

private:
    std::vector<Event> mEvents;
    std::string mFailWith;
};

} // namespace korveld::engine
