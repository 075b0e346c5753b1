/*
 * Puts fake race and scoreboard controllers behind the real menu pages and moves those pages by
 * scripted input. The constructor installs the fakes and the default player, settings and track,
 * and the navigation helpers then trigger a transition and pump frames until the wanted page is
 * open and settled. Ranking requests are recorded first and answered a frame later from the entry
 * list, or held back until the test releases them. Navigation helpers report failure through
 * gtest's fatal assertions, which need a void return type.
 */
#include "tests/support/racescreens/RaceScreensRig.h"

#include "engine/input/ScriptedInputBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/core/ControllerManager.h"
#include "game/core/StateService.h"
#include "game/menu/race/IRaceScreenController.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"

#include <gtest/gtest.h>

namespace korveld::racescreens
{

// Fail wins over any entries. Otherwise the reply holds the entries whose rank lies in the
// half-open window from Start to Start + Count: Start 10 with Count 5 gives ranks 10 to 14. A
// window beyond the last entry still succeeds, with an empty page.
void FakeScoreboardController::Reply(const Request& request, const RankingCallback& callback) const
{
    if (Fail)
    {
        callback(std::nullopt, "rankings unavailable");
        return;
    }
    std::vector<RankingData> page;
    for (const RankingData& entry : Entries)
    {
        if (entry.Rank >= request.Start && entry.Rank < request.Start + request.Count)
        {
            page.push_back(entry);
        }
    }
    callback(page, "ok");
}

void FakeScoreboardController::Answer()
{
    // The list is moved out before any callback runs, so a request that joins Waiting meanwhile is
    // kept for the next Answer() and cannot disturb this loop.
    auto waiting = std::move(Waiting);
    Waiting.clear();
    for (auto& [request, callback] : waiting)
    {
        Reply(request, callback);
    }
}

// The request is recorded before the one-frame wait, so a test can see it while the answer is
// still pending. Defer is read after the wait, and Fail and Entries only when the reply is built,
// so changing them in between affects a request already under way. The challenge id and the
// weather are neither recorded nor used for filtering.
engine::Task<void> FakeScoreboardController::GetRankings(std::string trackId, std::string, WeatherType,
                                                         std::int32_t season, std::int32_t startIdx,
                                                         std::int32_t count, RankingCallback callback)
{
    Request request{trackId, season, startIdx, count};
    Requests.push_back(request);
    co_await engine::NextFrame();
    if (Defer)
    {
        Waiting.emplace_back(request, std::move(callback));
        co_return;
    }
    Reply(request, callback);
}

// Fails at once, without waiting a frame and without leaving an entry in Requests.
engine::Task<void> FakeScoreboardController::GetPlayerCenteredRanking(std::string, std::string, std::string,
                                                                      WeatherType, std::int32_t,
                                                                      RankingCallback callback)
{
    callback(std::nullopt, "not supported");
    co_return;
}

engine::Task<void> FakeScoreboardController::SetReplayStatus(std::string, std::string, std::string, WeatherType,
                                                             std::int32_t, RankingStatus)
{
    // Makes the body a coroutine that ends with no effect.
    co_return;
}

// Shares the rank window and the Fail switch with GetRankings but does not look at Defer, so the
// answer comes after one frame even while course rankings are held back. Challenge "cup" with
// event 3 is recorded as "event cup 3", season 0.
engine::Task<void> FakeScoreboardController::GetEventRankings(std::string challengeId, std::int32_t eventId,
                                                              std::int32_t startIdx, std::int32_t count,
                                                              RankingCallback callback)
{
    Request request{"event " + challengeId + " " + std::to_string(eventId), 0, startIdx, count};
    Requests.push_back(request);
    co_await engine::NextFrame();
    Reply(request, callback);
}

// Ranks count from zero, so rank 3 gets 63000 ms. An ownRank outside 0 to count - 1, such as -1,
// yields a list without the player.
std::vector<RankingData> MakeRanking(int count, int ownRank, const std::string& ownId)
{
    std::vector<RankingData> entries;
    for (int i = 0; i < count; ++i)
    {
        RankingData entry;
        entry.Rank = i;
        entry.PlayerId = i == ownRank ? ownId : "player-" + std::to_string(i);
        entry.PlayerName = i == ownRank ? "Me" : "Racer " + std::to_string(i);
        entry.TimeMsec = 60000 + 1000 * i;
        entries.push_back(entry);
    }
    return entries;
}

RaceScreensRig::RaceScreensRig()
{
    RaceScreens::SetController(&mRace);
    EXPECT_TRUE(mMenu.Settle());
    // The registry binds controllers to a backend; the screens here never reach it.
    if (ControllerManager::Instance().GetBackendService() == nullptr)
    {
        ControllerManager::InitManager(&Manager(), &mBackend, &StateService::Get(), nullptr);
    }
    auto scores = std::make_unique<FakeScoreboardController>();
    // The registry takes over the unique_ptr on the next line, so the plain pointer that Scores()
    // hands out has to be taken before the move.
    mScores = scores.get();
    ControllerManager::RegisterController(std::move(scores));
    EXPECT_NE(ControllerManager::TryGetController<IScoreboardController>(), nullptr);
    StateService& state = StateService::Get();
    state.PlayerState.PlayerId = PLAYER_ID;
    state.ConfigState.InputType = ConfigData::EInputType::Keyboard;
    state.ConfigState.ReplaySelection = EReplaySelection::NextBest;
    mTrack = std::make_shared<TrackData>();
    mTrack->Id = TRACK_ID;
    mTrack->TrackName = "Sample Downhill";
    mTrack->IsPublished = true;
    mTrack->CreatorUserId = "someone-else";
    mTrack->RaceType = TrackRaceType::Downhill;
}

// RaceScreens holds a plain pointer to mRace. The destructor body runs before the members are
// destroyed, so the pointer is cleared while mRace still exists.
RaceScreensRig::~RaceScreensRig() { RaceScreens::SetController(nullptr); }

RaceMenuStartParameters RaceScreensRig::StartParameters() const
{
    RaceMenuStartParameters parameters;
    parameters.AreaId = 0;
    parameters.TrackData = mTrack;
    parameters.Weather = WeatherType::Sun;
    return parameters;
}

void RaceScreensRig::Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        mMenu.Host().Frame();
    }
}

void RaceScreensRig::OpenStart()
{
    // The replay is filed under "next:" plus the same player id that the constructor put into
    // PlayerState, and before the transition so that it is there when the page opens.
    mRace.ReplaysByKey["next:" + std::string(PLAYER_ID)] = MakeReplay("ghost-1", "Anna", 83456);
    Manager().TransitionTo(StartParameters());
    ASSERT_TRUE(OpenWithin<RaceMenuStart>());
}

void RaceScreensRig::StartLiveRun()
{
    OpenStart();
    Click(Page<RaceMenuStart>()->StartButton);
    ASSERT_TRUE(OpenWithin<RaceMenuPreRace>());
    // The power-start page is left by key here, in line with the Keyboard input type chosen in the
    // constructor.
    Press(engine::KeyCode::DownArrow);
    ASSERT_TRUE(OpenWithin<RaceMenuRace>());
}

void RaceScreensRig::Click(engine::Component* widget)
{
    ASSERT_NE(widget, nullptr);
    mMenu.Drive().Click(*widget->GetGameObject());
    mMenu.Flush();
}

// Queues one scripted frame per step with every key held, then one that releases them, and only
// then flushes. Three frames therefore queue four; zero frames queue just the release.
void RaceScreensRig::Hold(const std::vector<engine::KeyCode>& keys, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        engine::ScriptedFrame& frame = mMenu.Host().Script().AddFrame();
        for (engine::KeyCode key : keys)
        {
            frame.Hold(key);
        }
    }
    mMenu.Host().Script().AddFrame().ReleaseAll();
    mMenu.Host().Flush();
}

void RaceScreensRig::Press(engine::KeyCode key)
{
    mMenu.Drive().Key(key);
    mMenu.Host().Flush();
}

} // namespace korveld::racescreens
