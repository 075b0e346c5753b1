/*
 * Carries out the race controller's online operations as backend RPC calls: fetching ranked
 * replays, uploading the live run, scoring ghosts and rating the course. Downloads share one path:
 * the public call checks its ids and builds the parameters, a launched coroutine makes the call
 * under the loading screen, and the reply text is parsed into a ReplayData for the callback.
 * Uploads, scores and ratings first read the shared state for the course and the player's account,
 * and may answer without contacting the server. A null backend is tolerated in each of these
 * operations.
 */
#include "game/controllers/RaceControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/StateService.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/model/util/JsonHelper.h"
#include "game/model/util/UUID.h"
#include "game/race/GameplayBase.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

namespace
{
// These texts are the loading categories, so PushLoading and the matching RemoveLoading must be
// given the same constant.
constexpr const char* RETRIEVING_REPLAY = "Retrieving Replay Data";
constexpr const char* UPLOADING_REPLAY = "Uploading Replay";
constexpr const char* SAVING_SETTINGS = "Saving Player Settings";

// The RPCs carry a challengeid member even outside a challenge; an empty id is then replaced by
// the nil UUID text.
std::string ChallengeOrNil(const std::string& challengeId)
{
    return challengeId.empty() ? std::string(UUID::NULL_TEXT) : challengeId;
}

// Sends the enum's numeric value, and ReadReplayReply casts such a number back to WeatherType.
// Renumbering the enum would change what the ranking calls mean.
std::int32_t WeatherNumber(WeatherType weather)
{
    return static_cast<std::int32_t>(weather);
}

/// A free-ride course id ("<start>_...") has no ranking.
bool IsFreeRideId(const std::string& trackId)
{
    // An underscore at any position counts, so "3_x" is a free-ride id and "3-x" is not.
    return trackId.find('_') != std::string::npos;
}
} // namespace

std::int32_t RaceControllerNakamaV1::ScoreOfDrift(float drift)
{
    const float scaled = drift * 100.0f;
    // The comparison is negated because NaN compares false with everything; a plain "scaled <=
    // SCORE_MIN" would let NaN through to the integer cast, which is undefined for it.
    if (!(scaled > static_cast<float>(SCORE_MIN)))
    {
        return SCORE_MIN; // negative, tiny and NaN drifts
    }
    // Tested as a float before the cast, since converting an infinite or too large float to an
    // integer is undefined.
    if (scaled >= static_cast<float>(SCORE_MAX))
    {
        return SCORE_MAX;
    }
    return std::clamp(static_cast<std::int32_t>(scaled), SCORE_MIN, SCORE_MAX);
}

// Converts a download's reply into a replay, or into no replay plus a text telling why. Checks run
// from the outside in: the call failed, the text is empty, the array is empty, the object is
// unreadable, a required member is missing.
std::pair<std::optional<ReplayData>, std::string> RaceControllerNakamaV1::ReadReplayReply(const BackendReply& reply)
{
    if (!reply.Success())
    {
        return {std::nullopt, reply.Message()};
    }
    // A successful call with empty text means there is no replay. DownloadReplay relies on this
    // for free-ride courses, where it passes on an untouched successful reply.
    if (reply.Message().empty())
    {
        return {std::nullopt, "no replay available"};
    }
    const std::vector<std::string> elements = JsonHelper::SplitJsonArray(reply.Message());
    if (elements.size() > 1)
    {
        engine::Log::Warning("replay replay contained " + std::to_string(elements.size()) + " replays, using first.");
    }
    if (elements.empty())
    {
        return {std::nullopt, "error, replay reply contained no replays"};
    }
    const JsonHelper::ParsedObject object = JsonHelper::ParseJsonObject(elements.front());
    // Fewer than two members is taken as a failed parse; the members themselves are checked after
    // reading.
    if (object.Count() < 2)
    {
        engine::Log::Error("could not parse replay");
        return {std::nullopt, "error, could not parse replay data object"};
    }
    ReplayData replay;
    replay.InputStreamData = object.Get("replay", "");
    replay.FinishTimeMsec = object.Get("time", std::int32_t{0});
    replay.PlayerId = object.Get("playerid", "");
    replay.PlayerName = object.Get("username", "");
    replay.Weather = static_cast<WeatherType>(object.Get("weather", std::int32_t{0}));
    replay.Season = object.Get("season", std::int32_t{0});
    // The defaults given to Get double as markers for absent members, so a finish time of 0 is
    // rejected like a missing one. Name, weather and season are optional and keep their defaults.
    if (replay.InputStreamData.empty() || replay.FinishTimeMsec == 0 || replay.PlayerId.empty())
    {
        engine::Log::Error("could not parse replay contents");
        return {std::nullopt, "could not parse replay data contents"};
    }
    return {std::move(replay), "ok"};
}

// The shared body of the three downloads. Its parameters are taken by value because the launched
// coroutine can outlive the call that started it.
engine::Task<void> RaceControllerNakamaV1::DownloadReplay(std::string rpcName, RpcParams params, std::string trackId,
                                                          ReplayCallback callback)
{
    PushLoading(RETRIEVING_REPLAY);
    // This initial reply stays in place for a free-ride course, so the caller gets "no replay
    // available" without a server call, even when there is no backend.
    BackendReply reply(true, "");
    if (!IsFreeRideId(trackId))
    {
        if (mBackend == nullptr)
            reply = BackendReply(false, "no backend");
        else
            reply = co_await mBackend->CallRpcAsync(std::move(rpcName), std::move(params));
    }
    // Removed before the callback runs, so the callback finds this loading step finished and can
    // begin another one.
    RemoveLoading(RETRIEVING_REPLAY);
    auto [replay, message] = ReadReplayReply(reply);
    if (callback)
        callback(std::move(replay), std::move(message));
}

namespace
{
/// The members of the downloads that name a player.
RpcParams PlayerReplayParams(const std::string& trackId, const std::string& playerId, const std::string& challengeId,
                             WeatherType weather, std::int32_t season)
{
    return RpcParams::Create()
        .Add("trackid", trackId)
        .Add("playerid", playerId)
        .Add("challengeid", ChallengeOrNil(challengeId))
        .Add("weather", WeatherNumber(weather))
        .Add("season", season);
}

/// The answer of a download decided without the server.
void Refuse(const RaceControllerCommon::ReplayCallback& callback, const char* message)
{
    // Runs the callback directly inside the LoadReplay or LoadNextBestReplay call, before it
    // returns and without the loading screen. Callers must therefore be ready for an answer during
    // the call itself.
    if (callback)
        callback(std::nullopt, message);
}
} // namespace

void RaceControllerNakamaV1::LoadReplay(std::string playerId, std::string trackId, std::string challengeId,
                                        WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    if (playerId.empty())
        return Refuse(callback, "empty playerid");
    if (trackId.empty())
        return Refuse(callback, "empty track id");
    RpcParams params = PlayerReplayParams(trackId, playerId, challengeId, weather, season);
    // The track id is passed a second time beside the parameters because DownloadReplay needs it
    // for the free-ride test. The result reaches the caller only through the callback.
    Launch(DownloadReplay("ranking_getentry", std::move(params), trackId, std::move(callback)));
}

void RaceControllerNakamaV1::LoadReplay(std::int32_t rank, std::string trackId, std::string challengeId,
                                        WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    if (trackId.empty())
        return Refuse(callback, "empty track id");
    RpcParams params = RpcParams::Create()
                           .Add("trackid", trackId)
                           .Add("rank", rank)
                           .Add("challengeid", ChallengeOrNil(challengeId))
                           .Add("weather", WeatherNumber(weather))
                           .Add("season", season);
    Launch(DownloadReplay("ranking_getbyrank", std::move(params), trackId, std::move(callback)));
}

void RaceControllerNakamaV1::LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId,
                                                WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    if (playerId.empty())
        return Refuse(callback, "empty playerid");
    RpcParams params = PlayerReplayParams(trackId, playerId, challengeId, weather, season);
    Launch(DownloadReplay("ranking_getnextbest", std::move(params), trackId, std::move(callback)));
}

// Keeps the finished live run as the player's own replay when it is the fastest so far, and sends
// it to the ranking when the account and physics permit. Unpublished courses take a separate
// branch that only records the trial run. Reasons not to upload, such as an invalid run, are
// answered as success with a text; a missing course or backend is a failure.
engine::Task<BackendReply> RaceControllerNakamaV1::SaveLivePlayerReplay()
{
    StateService& state = State();
    const std::shared_ptr<TrackData> track = state.GameStateData->RaceState.TrackData;
    std::optional<ReplayData> replay = GetLivePlayerReplay();
    if (!track)
    {
        co_return BackendReply(false, "no course");
    }
    if (!track->IsPublished)
    {
        if (replay && mBackend != nullptr)
        {
            // The flag is set on the shared course data before the call and stays set whatever the
            // server answers, as the reply is discarded. It needs a replay, so a run without one
            // does not count as a trial.
            track->Flags = track->Flags | TrackFlags::HadTrialRun;
            (void)co_await mBackend->CallRpcAsync(
                "track_flagsupdate",
                RpcParams::Create().Add("trackid", track->Id).Add("flags", static_cast<std::int32_t>(track->Flags)));
        }
        co_return BackendReply(true, "Can not save replay, track not published");
    }
    if (!replay)
    {
        co_return BackendReply(true, "Can not save replay, invalid run");
    }
    PushLoading(UPLOADING_REPLAY);
    // A reference to the pointer in the race state, so the assignments below replace the stored
    // replay itself. It receives a copy because the upload still reads the local one.
    auto& held = state.GameStateData->RaceState.PlayerReplay;
    if (!held)
    {
        engine::Log::Info("setting own replay time = " + std::to_string(replay->FinishTimeMsec));
        held = std::make_shared<ReplayData>(*replay);
    }
    else if (held->FinishTimeMsec > replay->FinishTimeMsec)
    {
        engine::Log::Info("replacing own replay time = " + std::to_string(held->FinishTimeMsec) +
                          " with new replay time = " + std::to_string(replay->FinishTimeMsec));
        held = std::make_shared<ReplayData>(*replay);
    }
    BackendReply result(true, "ok");
    // Both the discipline and the player's configuration must say so. Such runs, like those of
    // guests, update the held replay above but are not uploaded and answer "ok".
    const bool experimental = HasExperimentalPhysics(track->RaceType) && state.ConfigState.ExperimentalPhysics;
    if (!state.PlayerState.IsGuest() && !experimental)
    {
        if (mBackend == nullptr)
        {
            result = BackendReply(false, "no backend");
        }
        else
        {
            // The new run is sent even when it did not beat the held replay.
            RpcParams params = RpcParams::Create()
                                   .Add("trackid", track->Id)
                                   .Add("challengeid", ChallengeOrNil(state.GameStateData->RaceState.ChallengeId))
                                   .Add("time", replay->FinishTimeMsec)
                                   .Add("weather", WeatherNumber(replay->Weather))
                                   .Add("replay", replay->InputStreamData)
                                   .Add("country", state.PlayerState.Settings.PlayerOutfit.CountryCode);
            result = co_await mBackend->CallRpcAsync("ranking_update", std::move(params));
        }
    }
    // No path returns between the push and this line, so a missing backend or a failed call also
    // clears the loading step.
    RemoveLoading(UPLOADING_REPLAY);
    co_return result;
}

// Sends the score for one ghost and waits for the reply, which lets the caller score ghosts one
// after the other.
engine::Task<BackendReply> RaceControllerNakamaV1::ScoreReplay(std::string playerId, std::string trackId,
                                                               std::string challengeId, WeatherType weather,
                                                               std::int32_t season, float drift)
{
    if (playerId.empty())
    {
        engine::Log::Info("No PlayerId, skipping");
        co_return BackendReply(false, "ScoreReplay failed: no playerid");
    }
    if (trackId.empty())
    {
        engine::Log::Error("ScoreReplay: no track id");
        co_return BackendReply(false, "ScoreReplay failed: no trackid");
    }
    const PlayerData& player = State().PlayerState;
    // Answered as success, since having no right to score is an expected state and not a failed
    // call.
    if (player.IsGuest() || !player.IsConfirmed)
    {
        co_return BackendReply(true, "No replay scoring for guests and unconfirmed accounts");
    }
    if (mBackend == nullptr)
    {
        co_return BackendReply(false, "no backend");
    }
    RpcParams params = RpcParams::Create()
                           .Add("trackid", trackId)
                           .Add("playerid", playerId)
                           .Add("challengeid", ChallengeOrNil(challengeId))
                           .Add("weather", WeatherNumber(weather))
                           .Add("score", ScoreOfDrift(drift))
                           .Add("season", season);
    BackendReply reply = co_await mBackend->CallRpcAsync("ranking_score", std::move(params));
    if (!reply.Success())
    {
        engine::Log::Error("Score Reply: " + reply.Message());
    }
    co_return reply;
}

// Hands the settings to the race driver when there is one. Without a driver or settings nothing is
// applied, and the callback still gets success.
void RaceControllerNakamaV1::UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings> settings, DoneCallback callback)
{
    PushLoading(SAVING_SETTINGS);
    if (GamePlay() != nullptr && settings)
    {
        GamePlay()->SetLivePlayerSettings(*settings);
    }
    RemoveLoading(SAVING_SETTINGS);
    if (callback)
        callback(true, "ok");
}

// Returns at once; the rating runs as its own task and its outcome is only logged on failure.
void RaceControllerNakamaV1::RateTrack(std::int32_t score)
{
    Launch(RateTrackAsync(score));
}

engine::Task<void> RaceControllerNakamaV1::RateTrackAsync(std::int32_t score)
{
    StateService& state = State();
    const std::shared_ptr<TrackData> track = state.GameStateData->RaceState.TrackData;
    // Only confirmed, non-guest accounts can rate, and only with a current course; otherwise the
    // rating is dropped silently.
    if (!track || !state.PlayerState.IsConfirmed || state.PlayerState.IsGuest() || mBackend == nullptr)
    {
        co_return;
    }
    const BackendReply reply = co_await mBackend->CallRpcAsync(
        "track_rate",
        RpcParams::Create().Add("trackid", track->Id).Add("score", std::clamp(score, RATING_MIN, RATING_MAX)));
    if (!reply.Success())
    {
        engine::Log::Error("rate track error: " + reply.Message());
    }
}

} // namespace korveld
