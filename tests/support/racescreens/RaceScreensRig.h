#pragma once

// The race screens on the real menu framework (the menu scene as the content builder writes it), driven by a
// scripted race controller and a scripted scoreboard controller, with a player, a published course and frames
// pumped on the injected clock.

#include "game/backend/api/IScoreboardController.h"
#include "game/core/IMenuHost.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/racescreens/FakeRaceScreenController.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::racescreens
{

/// Answers ranking pages from a list of entries; records every request.
class FakeScoreboardController final : public IScoreboardController
{
public:
    std::vector<RankingData> Entries;
    bool Fail = false;
    struct Request
    {
        std::string TrackId;
        std::int32_t Season;
        std::int32_t Start;
        std::int32_t Count;
    };
    std::vector<Request> Requests;
    /// Requests wait here until Answer() when set.
    bool Defer = false;
    std::vector<std::pair<Request, RankingCallback>> Waiting;
    void Answer();

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    engine::Task<void> GetRankings(std::string trackId, std::string challengeId, WeatherType weather,
                                   std::int32_t season, std::int32_t startIdx, std::int32_t count,
                                   RankingCallback callback) override;
    engine::Task<void> GetPlayerCenteredRanking(std::string, std::string, std::string, WeatherType, std::int32_t,
                                                RankingCallback callback) override;
    engine::Task<void> SetReplayStatus(std::string, std::string, std::string, WeatherType, std::int32_t,
                                       RankingStatus) override;
    /// Recorded with the course id "event <competition> <event>".
    engine::Task<void> GetEventRankings(std::string challengeId, std::int32_t eventId, std::int32_t startIdx,
                                        std::int32_t count, RankingCallback callback) override;

private:
    void Reply(const Request& request, const RankingCallback& callback) const;
};

/// `count` ranking entries from rank 0, 60 s plus one second per rank; the entry at `ownRank` is the player's.
std::vector<RankingData> MakeRanking(int count, int ownRank, const std::string& ownId);

class RaceScreensRig
{
public:
    static constexpr const char* PLAYER_ID = "0b6a2d1e-1111-4c3b-9d8e-000000000001";
    static constexpr const char* TRACK_ID = "c0ffee00-2222-4c3b-9d8e-000000000002";

    RaceScreensRig();
    ~RaceScreensRig();

    menutest::MenuTestHost& Menu() { return mMenu; }
    MenuManager& Manager() { return mMenu.Menu(); }
    FakeRaceScreenController& Race() { return mRace; }
    FakeScoreboardController& Scores() { return *mScores; }
    /// A published downhill course by another player.
    std::shared_ptr<TrackData> Track() const { return mTrack; }
    RaceMenuStartParameters StartParameters() const;

    template <class T> T* Page() { return Manager().GetPage<T>(); }
    /// The open page's class (by the menu's last transition) is T.
    template <class T> bool IsOpen() { return Page<T>() != nullptr && Page<T>()->IsOpen(); }
    /// Frames until the page T is open (false after `frames`).
    template <class T> bool OpenWithin(int frames = 300)
    {
        return mMenu.RunUntil([this] { return IsOpen<T>() && !Manager().IsInTransition(); }, frames);
    }
    void Frames(int count);
    /// Opens the race start page as the course browser does, with a next-best ghost waiting.
    void OpenStart();
    /// Start page -> power start -> race page for a live run.
    void StartLiveRun();
    void Click(engine::Component* widget);
    /// Holds the keys for `frames` frames, then releases them.
    void Hold(const std::vector<engine::KeyCode>& keys, int frames);
    void Press(engine::KeyCode key);

private:
    menutest::MenuTestHost mMenu;
    testing::NullBackendService mBackend;
    FakeRaceScreenController mRace;
    FakeScoreboardController* mScores = nullptr;
    std::shared_ptr<TrackData> mTrack;
};

} // namespace korveld::racescreens
