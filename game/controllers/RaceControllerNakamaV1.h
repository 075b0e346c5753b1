#pragma once

#include "game/controllers/RaceControllerCommon.h"

#include <string_view>
#include <utility>

namespace korveld
{

class RpcParams;

/// The race controller the application registers: the online operations against the game server. Replays are
/// downloaded by player, by rank and as the next better run ("ranking_getentry", "ranking_getbyrank",
/// "ranking_getnextbest"), the live run is uploaded ("ranking_update"; on an unpublished course only its trial-run
/// flag, "track_flagsupdate"), ghosts are scored ("ranking_score") and courses rated ("track_rate").
///
/// An upload the server refuses answers that failure to the caller; the run stays the held own replay when it is
/// faster, and the finish page keeps it, so it can be sent again.
class RaceControllerNakamaV1 final : public RaceControllerCommon
{
public:
    /// Ghost score bounds (the drift x 100).
    static constexpr std::int32_t SCORE_MIN = 1;
    static constexpr std::int32_t SCORE_MAX = 1000;
    /// Course rating bounds.
    static constexpr std::int32_t RATING_MIN = 0;
    static constexpr std::int32_t RATING_MAX = 5;

    void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override;
    void LoadReplay(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override;
    void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) override;
    engine::Task<BackendReply> SaveLivePlayerReplay() override;
    engine::Task<BackendReply> ScoreReplay(std::string playerId, std::string trackId, std::string challengeId,
                                           WeatherType weather, std::int32_t season, float drift) override;
    void UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings> settings, DoneCallback callback) override;
    void RateTrack(std::int32_t score) override;

    /// The score of a ghost's drift: drift x 100 truncated, clamped to SCORE_MIN..SCORE_MAX.
    static std::int32_t ScoreOfDrift(float drift);
    /// A reply of the three download RPCs read as its first replay; the message says why there is none.
    static std::pair<std::optional<ReplayData>, std::string> ReadReplayReply(const BackendReply& reply);

private:
    /// Which download: the RPC name and whether it names a player or a rank.
    engine::Task<void> DownloadReplay(std::string rpcName, RpcParams params, std::string trackId,
                                      ReplayCallback callback);
    engine::Task<void> RateTrackAsync(std::int32_t score);
};

} // namespace korveld
