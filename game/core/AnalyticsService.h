#pragma once

#include "game/model/IService.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// Counts what a player does on one course and in the track editor and sends it as analytics events
/// ("level_start", "level_quit", "editor") through the platform's analytics sink.
class AnalyticsService : public IService
{
public:
    /// The single instance, created on first use.
    static AnalyticsService& Get();
    static void ResetInstance();

    void Track_Enter(const std::string& name, bool competition, bool replay);
    void Track_CountStart() { ++mTrackStartCount; }
    void Track_CountCrash() { ++mTrackCrashCount; }
    void Track_CountFlagMiss() { ++mTrackFlagMissCount; }
    void Track_CountFinish(bool valid, bool improvedTime);
    void Track_ResetToStart(float time, float distance);
    /// Sends the level-quit event; a failure of the sink is swallowed (logged).
    void Track_Leave();
    void Editor_Open();
    void Editor_Leave(bool savedTrack);

    /// Standard event names of the analytics platform.
    static constexpr const char* LEVEL_START = "level_start";
    static constexpr const char* LEVEL_QUIT = "level_quit";

private:
    std::string mTrackName;
    bool mIsCompetition = false;
    float mTrackEnterTime = 0.0f;
    std::int32_t mTrackStartCount = 0;
    std::int32_t mTrackFinishCountValid = 0;
    std::int32_t mTrackFinishCountInvalid = 0;
    std::int32_t mTrackCrashCount = 0;
    std::int32_t mTrackFlagMissCount = 0;
    std::int32_t mTrackResetCount = 0;
    float mEditorOpenTime = 0.0f;
};

} // namespace korveld
