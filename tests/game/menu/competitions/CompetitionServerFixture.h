#pragma once

// The competition screens' fixture with the online competitions controller on a local game server (one per test
// suite, with "boss" as its admin): the game plays as a registered player through the server's RPCs, the
// server's clock can be moved for a test, and the seed's sample courses are offered in the test area.

#include "game/backend/controllers/ChallengesControllerNakamaV1.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"
#include "tests/support/ServerRpcBackend.h"
#include "tests/support/server/SuiteServer.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korveld::menutest
{

constexpr std::int64_t HOUR_MS = 3600 * 1000;
constexpr std::int64_t DAY_MS = 24 * HOUR_MS;
/// The seed's sample courses are in the test area (id 0).
constexpr int SAMPLE_AREA = 0;

class CompetitionServerFixture : public test::SuiteServer<CompetitionFixture>
{
protected:
    static inline const BackendReply TIMED_OUT{false, "did not end"};

    std::unique_ptr<IChallengesController> MakeChallengesController() override
    {
        auto online = std::make_unique<ChallengesControllerNakamaV1>();
        mOnline = online.get();
        return online;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ServerError().empty()) << ServerError();
        CompetitionFixture::SetUp();
        mBackend.Client = sClient;
        mOnline->Init(&mBackend, &StateService::Get());
    }
    void TearDown() override
    {
        if (mClockAdvanced != 0)
        {
            sServer->TestControl("clock", {{"advance_ms", -mClockAdvanced}});
        }
        CompetitionFixture::TearDown();
    }

    /// The game plays as `player` from now on.
    void PlayAs(const test::Player& player)
    {
        mBackend.Player = player;
        PlayerData& state = StateService::Get().PlayerState;
        state.PlayerId = player.Id;
        state.Name = player.Name;
    }
    /// Moves the server's clock; the test puts it back when it ends.
    void AdvanceServerClock(std::int64_t ms)
    {
        ASSERT_EQ(sServer->TestControl("clock", {{"advance_ms", ms}}).Status, 200);
        mClockAdvanced += ms;
    }
    static std::int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    /// How many of `item` the player holds on the server.
    static int Holds(const test::Player& player, int item)
    {
        const std::map<int, int> items = sClient->Inventory(player);
        const auto found = items.find(item);
        return found != items.end() ? found->second : 0;
    }
    /// Whether the player has a notification with this subject.
    static bool Told(const test::Player& player, const std::string& subject)
    {
        for (const nlohmann::json& note : sClient->Notifications(player))
        {
            if (note.value("subject", "") == subject)
            {
                return true;
            }
        }
        return false;
    }

    /// The test area in the area catalogue and the sample course `id` among the courses the game can load.
    void OfferSampleCourse(const std::string& id)
    {
        AreaDB* areas = AreaDB::Get();
        if (areas->GetById(SAMPLE_AREA) == nullptr)
        {
            areas->Areas.push_back(Area(SAMPLE_AREA, "Testgelände"));
        }
        auto course = std::make_shared<TrackData>();
        course->Id = id;
        course->AreaId = SAMPLE_AREA;
        course->IsPublished = true;
        course->Data = TrackDefinition().Serialize();
        Tracks->Tracks[id] = course;
    }

    /// Uploads `player`'s run of `ms` on the course and in the competition a race was started with, as the race
    /// controller sends a finished run.
    static test::RpcAnswer UploadRun(const test::Player& player, const RaceMenuStartParameters& started, int ms)
    {
        return sClient->Call(player, "ranking_update",
                             {{"trackid", started.TrackData->Id},
                              {"challengeid", started.ChallengeId},
                              {"time", std::to_string(ms)},
                              {"weather", std::to_string(static_cast<int>(started.Weather))},
                              {"replay", "AAAA"},
                              {"country", "AT"}});
    }

    /// Runs a task of the online controller on the menu's loop to its end; `none` when it does not end.
    template <class T> T Await(engine::Task<T> task, T none)
    {
        std::optional<T> answer;
        auto run = [](engine::Task<T> inner, std::optional<T>& out) -> engine::Task<void>
        { out.emplace(co_await std::move(inner)); };
        engine::Task<void> runner = run(std::move(task), answer);
        Menu.Menu().StartTask(std::move(runner));
        EXPECT_TRUE(Menu.RunUntil([&] { return answer.has_value(); }));
        return answer.has_value() ? std::move(*answer) : none;
    }

    test::ServerRpcBackend mBackend;
    ChallengesControllerNakamaV1* mOnline = nullptr;
    std::int64_t mClockAdvanced = 0;
};

} // namespace korveld::menutest
