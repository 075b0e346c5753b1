/*
 * Answers the race screens from values a test has set and logs most commands as text, so the test
 * can check what was asked and in which order. The three replay loaders build a key and share
 * Request, which looks it up in ReplaysByKey and calls back at once, or queues the request until
 * AnswerPending. Setup, live player and AddReplay calls all write PlayType, so the latest change
 * wins. FocusedIndex decides from whose side checkpoint leaders and split times are reported.
 */
#include "tests/support/racescreens/FakeRaceScreenController.h"

#include <algorithm>

namespace korveld::racescreens
{

bool FakeRaceScreenController::Called(const std::string& prefix) const { return CountCalls(prefix) > 0; }

int FakeRaceScreenController::CountCalls(const std::string& prefix) const
{
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. A prefix of "Request rank:1" therefore also counts "Request rank:12 season 0"; add the
    // following space to tell them apart.
    return static_cast<int>(std::count_if(Calls.begin(), Calls.end(),
                                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

void FakeRaceScreenController::SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType,
                                         ChallengeFlags challengeFlags, std::int32_t run)
{
    // An empty replay id still leaves its separator, so challenge "c1" with run 0 is logged with
    // two spaces between "c1" and "0".
    Calls.push_back("SetupRace " + challengeId + " " + requestedReplayId + " " + std::to_string(run));
    Flags = challengeFlags;
    PlayType = requestedReplayId.empty() ? ERacePlayType::Live : ERacePlayType::ReplayFromScoreboard;
}

void FakeRaceScreenController::LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData>, WeatherType,
                                                std::string, std::string, DoneCallback callback)
{
    Calls.push_back("LoadAreaAndTrack " + std::to_string(areaId));
    if (DeferLoad)
    {
        // The test has to invoke the stored callback itself. There is one slot, so a second
        // deferred load replaces the first callback.
        PendingLoad = std::move(callback);
        return;
    }
    // LoadMessage is passed only on failure; a successful load reports an empty message.
    callback(LoadSucceeds, LoadSucceeds ? "" : LoadMessage);
}

void FakeRaceScreenController::UnloadArea(bool keepCore, DoneCallback callback)
{
    Calls.push_back(std::string("UnloadArea ") + (keepCore ? "keep" : "all"));
    callback(UnloadSucceeds, UnloadSucceeds ? "" : "unload failed");
}

std::vector<EReplaySelection> FakeRaceScreenController::GetAvailableReplayTypes() const
{
    if (Flags == ChallengeFlags::Collection || Flags == ChallengeFlags::Tutorial)
    {
        return {EReplaySelection::Trainer, EReplaySelection::Own, EReplaySelection::None};
    }
    return {EReplaySelection::NextBest, EReplaySelection::Own, EReplaySelection::Leader, EReplaySelection::Custom,
            EReplaySelection::None};
}

void FakeRaceScreenController::EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings)
{
    Calls.push_back(std::string("EnableLivePlayer ") + (enable ? "on" : "off"));
    LivePlayer = enable;
    LiveSettings = std::move(playerSettings);
    if (enable)
    {
        PlayType = ERacePlayType::Live;
    }
    else if (PlayType == ERacePlayType::Live)
    {
        // Only a live session changes type when the live player is switched off; a replay opened
        // from the scoreboard keeps its own.
        PlayType = ERacePlayType::ReplayFromRaceStart;
    }
}

void FakeRaceScreenController::AddReplay(const ReplayData& replay, bool, bool)
{
    Calls.push_back("AddReplay " + replay.PlayerId);
    Replays.push_back(replay);
    // Set even while a live player is enabled. SetReplays, in contrast, replaces the list and
    // leaves PlayType alone.
    PlayType = ERacePlayType::ReplayFromRaceStart;
}

void FakeRaceScreenController::SetReplays(const std::vector<ReplayData>& replays)
{
    // Logs the number passed in, not the number kept: three replays with DropReplays set give
    // "SetReplays 3" and an empty list.
    Calls.push_back("SetReplays " + std::to_string(replays.size()));
    Replays = DropReplays ? std::vector<ReplayData>() : replays;
}

void FakeRaceScreenController::RemoveAllPlayers()
{
    Calls.push_back("RemoveAllPlayers");
    // Only the racers go; the play type, focused index and live settings keep their values.
    Replays.clear();
    LivePlayer = false;
}

std::int32_t FakeRaceScreenController::GetPlayerCount() const
{
    return static_cast<std::int32_t>(Replays.size()) + (LivePlayer ? 1 : 0);
}

void FakeRaceScreenController::SetFocusedPlayer(std::int32_t index)
{
    Calls.push_back("SetFocusedPlayer " + std::to_string(index));
    // Stored without a range check against GetPlayerCount. Index 1 switches the leader and split
    // read-outs to the second racer's side.
    FocusedIndex = index;
}

engine::Task<engine::Result<void>> FakeRaceScreenController::LoadPlayerResources()
{
    Calls.push_back("LoadPlayerResources");
    co_return engine::Result<void>::Ok();
}

std::vector<std::string> FakeRaceScreenController::GetReplayPlayerNames() const
{
    std::vector<std::string> names;
    for (const ReplayData& replay : Replays)
    {
        names.push_back(replay.PlayerName);
    }
    return names;
}

void FakeRaceScreenController::StartRace(RaceCallbacks callbacks, float livePlayerStartFactor)
{
    Calls.push_back("StartRace");
    // Nothing is called here; the callbacks are held so the test can fire race events when it
    // chooses.
    Callbacks = std::move(callbacks);
    StartFactor = livePlayerStartFactor;
}

void FakeRaceScreenController::UpdateInputs(float xAxis, float yAxis, bool jumpKey)
{
    // Goes to its own list and not to Calls, so input updates do not affect call counts or order
    // checks.
    Inputs.push_back({xAxis, yAxis, jumpKey});
}

void FakeRaceScreenController::GetRaceProgress(float& focused, float& other) const
{
    focused = FocusedProgress;
    other = OtherProgress;
}

void FakeRaceScreenController::GetLeadingPlayersForCheckpoints(std::vector<ECheckpointLeader>& leaders) const
{
    leaders = Leaders;
    // Leaders is scripted from the first racer's side. With index 1 focused, Focused and Other
    // trade places in the caller's copy and other values pass through; the script itself stays
    // unchanged, so switching focus back restores the original view.
    if (FocusedIndex == 1)
    {
        for (ECheckpointLeader& leader : leaders)
        {
            leader = leader == ECheckpointLeader::Focused ? ECheckpointLeader::Other
                     : leader == ECheckpointLeader::Other ? ECheckpointLeader::Focused
                                                          : leader;
        }
    }
}

std::vector<float> FakeRaceScreenController::GetSplittimeDiffsForFocusedPlayer() const
{
    if (FocusedIndex == 1)
    {
        std::vector<float> flipped;
        for (float d : SplitDiffs)
        {
            // A lead for one racer is a deficit for the other: 0.5 and -0.2 become -0.5 and 0.2.
            flipped.push_back(-d);
        }
        return flipped;
    }
    return SplitDiffs;
}

void FakeRaceScreenController::SetCameraMode(CameraMode mode)
{
    Calls.push_back("SetCameraMode " + std::to_string(static_cast<int>(mode)));
    Camera = mode;
}

void FakeRaceScreenController::Request(const std::string& key, std::int32_t season, ReplayCallback callback)
{
    // All three loaders are logged under this name, so a test looks for "Request next:" and not
    // for "LoadNextBestReplay".
    Calls.push_back("Request " + key + " season " + std::to_string(season));
    if (DeferReplayAnswers)
    {
        // Only the key is queued, not an answer, so a table entry added or changed before
        // AnswerPending still takes effect.
        Pending.push_back({key, std::move(callback)});
        return;
    }
    const auto found = ReplaysByKey.find(key);
    if (found != ReplaysByKey.end())
    {
        callback(found->second, "ok");
    }
    else
    {
        callback(std::nullopt, "no replay");
    }
}

bool FakeRaceScreenController::AnswerPending()
{
    if (Pending.empty())
    {
        return false;
    }
    // Taken off the queue before its callback runs, so a callback that makes another request, or
    // answers the next one, works on a consistent queue.
    PendingReplay pending = std::move(Pending.front());
    Pending.pop_front();
    const auto found = ReplaysByKey.find(pending.Key);
    if (found != ReplaysByKey.end())
    {
        pending.Callback(found->second, "ok");
    }
    else
    {
        pending.Callback(std::nullopt, "no replay");
    }
    return true;
}

void FakeRaceScreenController::LoadReplay(std::string playerId, std::string, std::string, WeatherType,
                                          std::int32_t season, ReplayCallback callback)
{
    Request(playerId, season, std::move(callback));
}

void FakeRaceScreenController::LoadReplayByRank(std::int32_t rank, std::string, std::string, WeatherType,
                                                std::int32_t season, ReplayCallback callback)
{
    // The prefix keeps ranks apart from player ids in the shared table: rank 7 looks up "rank:7",
    // player "7" looks up "7".
    Request("rank:" + std::to_string(rank), season, std::move(callback));
}

void FakeRaceScreenController::LoadNextBestReplay(std::string playerId, std::string, std::string, WeatherType,
                                                  std::int32_t season, ReplayCallback callback)
{
    Request("next:" + playerId, season, std::move(callback));
}

engine::Task<BackendReply> FakeRaceScreenController::SaveLivePlayerReplay()
{
    Calls.push_back("SaveLivePlayerReplay");
    ++Uploads;
    co_return UploadReply;
}

// Fills in just the id, name and finish time; a test that needs other fields sets them on the
// returned record.
ReplayData MakeReplay(const std::string& playerId, const std::string& name, std::int32_t finishMsec)
{
    ReplayData replay;
    replay.PlayerId = playerId;
    replay.PlayerName = name;
    replay.FinishTimeMsec = finishMsec;
    return replay;
}

} // namespace korveld::racescreens
