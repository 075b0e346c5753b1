// The scoreboard controller against a scripted backend: payloads, the row reader, and one callback per request.
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/core/StateService.h"
#include "tests/support/backend/ControllerRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using Json = nlohmann::json;

// Records the answers to a ranking request, so a test can check both the rows and that there was
// exactly one answer. The callback keeps a pointer to this object, which therefore has to stay in
// place until the request has ended.
struct Pages
{
    std::vector<std::pair<std::optional<std::vector<RankingData>>, std::string>> calls;
    IScoreboardController::RankingCallback Callback()
    {
        return [this](std::optional<std::vector<RankingData>> rows, const std::string& text)
        { calls.emplace_back(std::move(rows), text); };
    }
};

class ScoreboardControllerTest : public ::testing::Test
{
protected:
    ScoreboardControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mScores = mRig.Add(std::make_unique<ScoreboardControllerNakamaV1>());
    }

    ControllerRig mRig;
    ScoreboardControllerNakamaV1* mScores = nullptr;
};

TEST_F(ScoreboardControllerTest, RowsAreRankedFromTheOffsetAndReadWithTheirDefaults)
{
    // The rows carry their numbers as strings. The later rows leave out fields or hold text where
    // a number belongs, to reach the defaults.
    const auto rows = ScoreboardControllerNakamaV1::ParseRankings(
        R"([{"username":"anna","playerid":"p1","time":"61234","status":"2","drift":"250","score":"12.5","country":"NO"},)"
        R"({"username":"ben","score":"13.5"},{"time":"x","drift":"-7","score":"abc"}])",
        20);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    const RankingData& first = (*rows)[0];
    // Ranks start at the offset itself: with offset 20 the three rows get 20, 21 and 22.
    EXPECT_EQ(first.Rank, 20);
    EXPECT_EQ(first.PlayerName, "anna");
    EXPECT_EQ(first.TimeMsec, 61234);
    EXPECT_EQ(first.Status, RankingStatus::Flagged);
    // Drift arrives in hundredths: 250 becomes 2.5, and -7 in the last row becomes -0.07.
    EXPECT_FLOAT_EQ(first.Drift, 2.5f);
    EXPECT_EQ(first.ScoreFixed, 12) << "a half goes to the even neighbour";
    EXPECT_EQ(first.CountryCode, "NO");
    // 13.5 goes up to 14 while 12.5 above went down to 12, which tells this rounding from one that
    // moves halves upwards.
    EXPECT_EQ((*rows)[1].ScoreFixed, 14);
    EXPECT_EQ((*rows)[1].CountryCode, "");
    EXPECT_EQ((*rows)[2].Rank, 22);
    // Text that is not a number reads as 0, the same as a missing field.
    EXPECT_EQ((*rows)[2].TimeMsec, 0);
    EXPECT_FLOAT_EQ((*rows)[2].Drift, -0.07f);
    EXPECT_EQ((*rows)[2].ScoreFixed, 0);
    EXPECT_EQ((*rows)[2].ReplayId, 0);
    EXPECT_TRUE(ScoreboardControllerNakamaV1::ParseRankings("[]", 0)->empty());
    // An empty array is a valid page without rows; an object in place of the array gives no value
    // at all, so the two can be told apart.
    EXPECT_FALSE(ScoreboardControllerNakamaV1::ParseRankings(R"({"rank":"1"})", 0).has_value());
}

TEST_F(ScoreboardControllerTest, PagesSendTheirIdsAndAnswerEachCallerOnce)
{
    mRig.Server.Reply("ranking_getlist", true, R"([{"username":"anna"}])");
    mRig.Server.Reply("ranking_geteventlist", true, R"([{"username":"ben"},{"username":"cleo"}])");
    Pages course;
    Pages event;
    ASSERT_TRUE(mRig.RunToEnd(mScores->GetRankings("", "", WeatherType::Ice, 3, 40, 20, course.Callback())));
    ASSERT_TRUE(mRig.RunToEnd(mScores->GetEventRankings("c1", 2, 0, 50, event.Callback())));
    const Json sent = Json::parse(mRig.Server.LastPayload("ranking_getlist"));
    // Empty ids are sent as NIL_ID, and the numbers travel as strings.
    EXPECT_EQ(sent["trackid"], ScoreboardControllerNakamaV1::NIL_ID);
    EXPECT_EQ(sent["challengeid"], ScoreboardControllerNakamaV1::NIL_ID);
    EXPECT_EQ(sent["weather"], "2");
    EXPECT_EQ(sent["season"], "3");
    EXPECT_EQ(sent["offset"], "40");
    EXPECT_EQ(sent["count"], "20");
    const Json eventSent = Json::parse(mRig.Server.LastPayload("ranking_geteventlist"));
    EXPECT_EQ(eventSent["challengeid"], "c1");
    EXPECT_EQ(eventSent["eventid"], "2");
    ASSERT_EQ(course.calls.size(), 1u);
    EXPECT_EQ(course.calls[0].second, "ok");
    // The first rank equals the requested offset, so the offset reaches the row reader as well as
    // the server.
    EXPECT_EQ(course.calls[0].first->at(0).Rank, 40);
    ASSERT_EQ(event.calls.size(), 1u);
    EXPECT_EQ(event.calls[0].first->size(), 2u);
}

TEST_F(ScoreboardControllerTest, FailuresAnswerWithoutRowsAndAreLogged)
{
    struct Case
    {
        bool event;
        bool ok;
        std::string reply;
        std::string message;
        std::string log;
    };
    // The last case succeeds as a call but brings an object instead of an array, so the failure
    // comes from reading the reply; its text reaches both the callback and the log.
    const std::vector<Case> cases = {
        {false, false, "Not found", "Not found", "could not get ranking: Not found"},
        {true, false, "Not found", "Not found", "could not get event ranking: Not found"},
        {false, true, R"({"bad":1})", "could not read the server's reply",
         "could not get ranking: could not read the server's reply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log);
        mRig.Server.Reply(c.event ? "ranking_geteventlist" : "ranking_getlist", c.ok, c.reply);
        LogCapture log;
        Pages pages;
        ASSERT_TRUE(mRig.RunToEnd(c.event ? mScores->GetEventRankings("c1", 0, 0, 10, pages.Callback())
                                          : mScores->GetRankings("t1", "c1", WeatherType::Sun, 0, 0, 10, pages.Callback())));
        ASSERT_EQ(pages.calls.size(), 1u);
        EXPECT_FALSE(pages.calls[0].first.has_value());
        EXPECT_EQ(pages.calls[0].second, c.message);
        EXPECT_TRUE(log.HasLine(LogLevel::Error, c.log));
        // The loading state has to be released on failure too.
        EXPECT_FALSE(mRig.State().LoadingState->IsLoading());
    }
}

TEST_F(ScoreboardControllerTest, RequestsThisServerDoesNotOfferStillAnswerOnce)
{
    Pages centred;
    // Started by hand rather than through RunToEnd, so the test can see that the answer is not
    // given inside Start but within the next two frames.
    auto handle = mRig.Backend.Host.GetScheduler().Start(
        mScores->GetPlayerCenteredRanking("t1", "", "p1", WeatherType::Sun, 10, centred.Callback()));
    EXPECT_TRUE(centred.calls.empty());
    mRig.Frame();
    mRig.Frame();
    EXPECT_FALSE(handle.IsRunning());
    ASSERT_EQ(centred.calls.size(), 1u);
    EXPECT_FALSE(centred.calls[0].first.has_value());
    EXPECT_EQ(centred.calls[0].second, "not supported");
    // This request takes no callback, so running to its end is what is checked.
    EXPECT_TRUE(mRig.RunToEnd(mScores->SetReplayStatus("t1", "", "p1", WeatherType::Sun, 0, RankingStatus::Invalid)));
    EXPECT_EQ(mRig.Server.Calls.size(), 1u);
}

} // namespace
} // namespace korveld
