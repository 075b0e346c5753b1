/*
 * Gathers the figures of one course visit and sends them through the platform's analytics sink.
 * Track_Enter clears the counters and notes the start time, the counting calls only raise members,
 * and Track_Leave turns the totals into one event, so a visit has to begin with Track_Enter. The
 * editor pair works the same way with a start time of its own. A send that fails is logged and not
 * repeated.
 */
#include "game/core/AnalyticsService.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

#include <memory>

namespace korveld
{

namespace
{
std::unique_ptr<AnalyticsService>& Storage()
{
    static std::unique_ptr<AnalyticsService> instance;
    return instance;
}

// Event parameters go out as text, so a boolean becomes "True" or "False" with a capital letter;
// whatever evaluates the events has to match that spelling.
std::string Flag(bool value)
{
    return value ? "True" : "False";
}

// std::to_string writes a float with six decimals: 12.5 seconds are sent as "12.500000".
std::string Number(float value)
{
    return std::to_string(value);
}
} // namespace

AnalyticsService& AnalyticsService::Get()
{
    auto& instance = Storage();
    if (!instance)
    {
        instance = std::make_unique<AnalyticsService>();
    }
    return *instance;
}

void AnalyticsService::ResetInstance()
{
    Storage().reset();
}

void AnalyticsService::Track_Enter(const std::string& name, bool competition, bool replay)
{
    mTrackName = name;
    mIsCompetition = competition;
    // Track_Leave reads the same unscaled clock; the difference of the two readings is the time
    // played.
    mTrackEnterTime = engine::Time::Current().UnscaledTime();
    // The counters are cleared on entering and not on leaving, so a course that was never left
    // properly cannot pass its counts on to the next one.
    mTrackStartCount = 0;
    mTrackFinishCountValid = 0;
    mTrackFinishCountInvalid = 0;
    mTrackCrashCount = 0;
    mTrackFlagMissCount = 0;
    mTrackResetCount = 0;
    auto sent = engine::Platform::Get().Analytics().Send(
        LEVEL_START, {{"level_name", name}, {"competition", Flag(competition)}, {"replay", Flag(replay)}});
    if (!sent)
    {
        engine::Log::Error("analytics event failed: " + sent.Error());
    }
}

void AnalyticsService::Track_CountFinish(bool valid, bool improvedTime)
{
    (void)improvedTime;
    if (valid)
    {
        ++mTrackFinishCountValid;
    }
    else
    {
        ++mTrackFinishCountInvalid;
    }
}

void AnalyticsService::Track_ResetToStart(float time, float distance)
{
    (void)time;
    (void)distance;
    ++mTrackResetCount;
}

void AnalyticsService::Track_Leave()
{
    const float seconds = engine::Time::Current().UnscaledTime() - mTrackEnterTime;
    auto sent = engine::Platform::Get().Analytics().Send(LEVEL_QUIT,
                                                         {{"level_name", mTrackName},
                                                          {"start_count", std::to_string(mTrackStartCount)},
                                                          {"finish_valid", std::to_string(mTrackFinishCountValid)},
                                                          {"finish_invalid", std::to_string(mTrackFinishCountInvalid)},
                                                          {"crashes", std::to_string(mTrackCrashCount)},
                                                          {"flag_misses", std::to_string(mTrackFlagMissCount)},
                                                          {"reset_count", std::to_string(mTrackResetCount)},
                                                          {"seconds_played", Number(seconds)},
                                                          {"competition", Flag(mIsCompetition)}});
    if (!sent)
    {
        engine::Log::Warning("analytics level-quit event not sent: " + sent.Error());
    }
}

void AnalyticsService::Editor_Open()
{
    mEditorOpenTime = engine::Time::Current().UnscaledTime();
}

void AnalyticsService::Editor_Leave(bool savedTrack)
{
    // The start time is 0 until Editor_Open has run, so without that call the event would carry
    // the whole clock reading as time spent.
    const float seconds = engine::Time::Current().UnscaledTime() - mEditorOpenTime;
    auto sent = engine::Platform::Get().Analytics().Send(
        "editor", {{"time_spent", Number(seconds)}, {"saved", Flag(savedTrack)}});
    if (!sent)
    {
        engine::Log::Error("analytics event failed: " + sent.Error());
    }
}

} // namespace korveld
