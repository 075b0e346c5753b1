/*
 * Fetches pages of course and event rankings by RPC and turns the JSON replies into ranked rows.
 * GetRankings and GetEventRankings differ only in their parameters and RPC name; both hand over to
 * FetchPage, which makes the call, has ParseRankings read a successful reply and passes rows or a
 * failure text to the callback. Init must run before either, because FetchPage calls through the
 * stored backend.
 */
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/core/LoadingScope.h"
#include "game/backend/controllers/ReplyReader.h"

#include <cmath>

namespace korveld
{

namespace
{
constexpr const char* GETTING_SCOREBOARD = "Getting Scoreboard";

std::string OrNil(std::string id)
{
    return id.empty() ? std::string(ScoreboardControllerNakamaV1::NIL_ID) : id;
}
} // namespace

void ScoreboardControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

// Ranks come from the position in the reply, not from a field in it: with startIdx 20, three
// elements get ranks 20, 21 and 22. An empty array gives an empty list, which callers can tell
// apart from the missing result of an unreadable reply.
std::optional<std::vector<RankingData>> ScoreboardControllerNakamaV1::ParseRankings(const std::string& reply,
                                                                                     std::int32_t startIdx)
{
    const auto elements = ReplyReader::ObjectArray(reply);
    if (!elements)
    {
        return std::nullopt;
    }
    std::vector<RankingData> rows;
    rows.reserve(elements->size());
    std::int32_t rank = startIdx;
    for (const JsonHelper::ParsedObject& element : *elements)
    {
        // For example, a "drift" of 1234 becomes 12.34, while a "score" of 2.5 becomes 2 and 3.5
        // becomes 4 under the default rounding mode.
        RankingData row;
        row.PlayerName = element.Get("username", "");
        row.PlayerId = element.Get("playerid", "");
        row.TimeMsec = element.Get("time", std::int32_t{0});
        row.Status = static_cast<RankingStatus>(element.Get("status", std::int32_t{0}));
        // The wire carries hundredths.
        row.Drift = static_cast<float>(element.Get("drift", std::int32_t{0})) / 100.0f;
        // Halves go to the even neighbour.
        row.ScoreFixed = static_cast<std::int32_t>(std::nearbyint(element.Get("score", 0.0)));
        row.CountryCode = element.Get("country", "");
        row.Rank = rank++;
        rows.push_back(std::move(row));
    }
    return rows;
}

// startIdx is used twice, as the server's offset and as the first rank of the parsed rows; the two
// must agree or the ranks would not match the page.
engine::Task<void> ScoreboardControllerNakamaV1::GetRankings(std::string trackId, std::string challengeId,
                                                             WeatherType weather, std::int32_t season,
                                                             std::int32_t startIdx, std::int32_t count,
                                                             RankingCallback callback)
{
    RpcParams params = RpcParams::Create();
    params.Add("trackid", OrNil(std::move(trackId)))
        .Add("challengeid", OrNil(std::move(challengeId)))
        .Add("weather", static_cast<std::int32_t>(weather))
        .Add("season", season)
        .Add("offset", startIdx)
        .Add("count", count);
    co_await FetchPage("ranking_getlist", std::move(params), startIdx, "could not get ranking: ", std::move(callback));
}

// An event is identified by competition and event id alone, so neither course, weather nor season
// is sent.
engine::Task<void> ScoreboardControllerNakamaV1::GetEventRankings(std::string challengeId, std::int32_t eventId,
                                                                  std::int32_t startIdx, std::int32_t count,
                                                                  RankingCallback callback)
{
    RpcParams params = RpcParams::Create();
    params.Add("challengeid", OrNil(std::move(challengeId)))
        .Add("eventid", eventId)
        .Add("offset", startIdx)
        .Add("count", count);
    co_await FetchPage("ranking_geteventlist", std::move(params), startIdx, "could not get event ranking: ",
                       std::move(callback));
}

// Strings, parameters and callback are taken by value so that they live in the coroutine across
// the wait, whatever happens to the caller's own copies.
engine::Task<void> ScoreboardControllerNakamaV1::FetchPage(std::string rpc, RpcParams params, std::int32_t startIdx,
                                                           std::string errorPrefix, RankingCallback callback)
{
    // Starts as a failure and is overwritten by the awaited reply; it is declared outside the
    // block so that it outlasts the loading scope.
    BackendReply reply(false, "");
    {
        // The block ends this scope as soon as the reply is in, so parsing and the callback run
        // after it is gone.
        LoadingScope loading(mState, GETTING_SCOREBOARD);
        reply = co_await mBackend->CallRpcAsync(std::move(rpc), std::move(params));
    }
    // Missing rows are the single sign of failure, covering both a refused call, which keeps the
    // server's message, and a successful reply of the wrong shape, which gets BAD_REPLY.
    std::optional<std::vector<RankingData>> rows;
    std::string message = reply.Message();
    if (reply.Success())
    {
        rows = ParseRankings(reply.Message(), startIdx);
        message = rows ? "ok" : ReplyReader::BAD_REPLY;
    }
    // Logged independently of the callback, so a request made without one still leaves a trace.
    if (!rows)
    {
        engine::Log::Error(errorPrefix + message);
    }
    if (callback)
    {
        callback(std::move(rows), message);
    }
}

engine::Task<void> ScoreboardControllerNakamaV1::GetPlayerCenteredRanking(std::string, std::string, std::string,
                                                                          WeatherType, std::int32_t,
                                                                          RankingCallback callback)
{
    co_await engine::NextFrame();
    // This server offers no player-centred ranking; the caller still hears back once.
    if (callback)
    {
        callback(std::nullopt, NOT_SUPPORTED);
    }
}

// No request is sent; the task just completes after a frame.
engine::Task<void> ScoreboardControllerNakamaV1::SetReplayStatus(std::string, std::string, std::string, WeatherType,
                                                                 std::int32_t, RankingStatus)
{
    co_await engine::NextFrame();
}

} // namespace korveld
