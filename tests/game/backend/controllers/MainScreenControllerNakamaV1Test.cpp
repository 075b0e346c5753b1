// The main-screen controller: the news feed fetched from a loopback page server with its images cached, the
// unread count, the links news items carry, and the menu skier.
#include "game/backend/controllers/MainScreenControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture2D.h"
#include "game/core/ITracksController.h"
#include "game/core/StateService.h"
#include "game/model/ServerDB.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/backend/PageServer.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using testing::PageServer;

/// Course records by id, as the course-list controller would fetch them; the links use nothing else of it.
class FakeTracks final : public ITracksController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    // Notes the id before looking it up, so unknown ids are seen too, and calls back before it
    // returns. A link to a course is therefore finished when FollowLink comes back, and the test
    // needs no frames for it.
    void GetTrackData(std::string trackId, TrackDataCallback callback) override
    {
        Asked.push_back(trackId);
        auto found = Tracks.find(trackId);
        callback(found != Tracks.end() ? found->second : nullptr, found != Tracks.end() ? "ok" : "not found");
    }

    // The calls that links do not need still answer their callback at once, with a failure, so a
    // caller would not be left waiting.
    void UpdateTrackList(int, TrackFilter, TrackRaceType, std::string, ResultCallback callback) override
    {
        callback(false, "unused");
    }
    TrackList& GetTrackList() override { return mList; }
    void GetTracks(int, int, ResultCallback callback) override { callback(false, "unused"); }
    void GetTracks(std::vector<int>, ResultCallback callback) override { callback(false, "unused"); }
    void GetTrackData(int, TrackDataCallback callback) override { callback(nullptr, "unused"); }
    engine::Task<std::shared_ptr<TrackData>> GetTrackData(std::string) override { co_return nullptr; }
    std::shared_ptr<TrackData> GetPreviewTrackData(int) override { return nullptr; }
    void PublishTrack(std::string, ResultCallback callback) override { callback(false, "unused"); }
    engine::Task<void> Preload(int) override { co_return; }
    void SwitchArea(int, ProgressCallback, ResultCallback done) override { done(false, "unused"); }
    engine::Task<void> CreateTrackPreview(std::shared_ptr<const TrackData>, ResultCallback callback) override
    {
        callback(false, "unused");
        co_return;
    }
    void ClearTrackPreview() override {}
    void DeleteTrack(std::string, ResultCallback callback) override { callback(false, "unused"); }
    bool IsLoading() const override { return false; }
    bool IsBusy() const override { return false; }
    void SetBookmark(std::string, bool) override {}
    engine::Task<void> ApplyBookmarkChanges() override { co_return; }
    engine::Task<void> WaitWhileBusy() override { co_return; }
    int GetMaxStartAnchorId() const override { return -1; }
    StartPosition* GetStartAnchor(int) const override { return nullptr; }

    std::map<std::string, std::shared_ptr<TrackData>> Tracks;
    // The ids in the order asked for, as they arrived, which shows whether the controller changed
    // their case.
    std::vector<std::string> Asked;

private:
    TrackList mList;
};

// Collects what FollowLink reports. The callback keeps a pointer to this object, so the object
// must outlive every call that might still use it.
struct Links
{
    std::vector<std::tuple<EInternalLink, std::string, std::string>> calls;
    IMainScreenController::LinkCallback Callback()
    {
        return [this](EInternalLink kind, const std::string& a, const std::string& b) { calls.emplace_back(kind, a, b); };
    }
};

// Runs the controller against real HTTP requests to a local page server. The default feed has two
// items with pictures and one without; a test that needs something else serves it again under the
// same path.
class MainScreenControllerTest : public ::testing::Test
{
protected:
    MainScreenControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mMain = mRig.Add(std::make_unique<MainScreenControllerNakamaV1>(mRig.Environment()));
        // The port is known only at run time, so the feed's address, like the picture addresses
        // within the feed, has to come from mPages.
        mRig.Servers->ServerConfigs[0].NewsServerUrl = mPages.Url("/news/rss");
        // The two pictures differ in width, 3 and 5, so a later check can tell which one landed on
        // which item.
        mPages.Serve("/news/images/one.png", {200, testing::PngText(3, 2), "image/png"});
        mPages.Serve("/news/images/two.png", {200, testing::PngText(5, 2), "image/png"});
        // Status and content type both claim a picture; only decoding the bytes shows that it is
        // none.
        mPages.Serve("/news/images/broken.png", {200, "<html>no picture</html>", "image/png"});
        mPages.Serve("/news/rss", {200, Feed({{"Newest", "one.png"}, {"Older", "two.png"}, {"Oldest", ""}}),
                                   "application/rss+xml"});
    }

    // Builds a feed from pairs of title and picture. The HTML goes into a CDATA section, so the
    // XML parser passes it on as plain text and the controller has to find the link and the
    // picture in it. An empty picture name leaves out the link as well.
    std::string Feed(const std::vector<std::pair<std::string, std::string>>& items) const
    {
        std::string text = R"(<rss xmlns:content="c"><channel>)";
        for (const auto& [title, image] : items)
        {
            text += "<item><title>" + title + "</title><content:encoded><![CDATA[<p>" + title + " text</p>";
            if (!image.empty())
            {
                text += R"(<a href="https://example.com/"><img src=")" + mPages.Url("/news/images/" + image) + R"("/></a>)";
            }
            text += "]]></content:encoded></item>";
        }
        return text + "</channel></rss>";
    }

    std::vector<NewsBlock>& News() { return mRig.State().NewsState.Items; }

    // Fetches the news and returns all the answers the callback gave, so a test can check that
    // there was just one. The fixed run of frames after the answer serves the picture downloads,
    // which go on after the news callback, and would also show a second answer.
    std::vector<std::pair<bool, std::string>> Update(int* imageCalls = nullptr)
    {
        std::vector<std::pair<bool, std::string>> calls;
        // The counter is optional and captured as a pointer, so the null default must be tested
        // before counting.
        mMain->UpdateNews([&](bool ok, const std::string& text) { calls.emplace_back(ok, text); },
                          [imageCalls] { if (imageCalls) { ++*imageCalls; } });
        EXPECT_TRUE(mRig.PumpUntil([&] { return !calls.empty(); }, 400));
        // The image downloads that follow a fetch.
        for (int i = 0; i < 60; ++i)
        {
            mRig.Frame();
        }
        return calls;
    }

    // Declared before the rig, so the server is built first and destroyed last, and the rig's
    // controllers do not outlive the pages they ask for.
    PageServer mPages;
    ControllerRig mRig;
    MainScreenControllerNakamaV1* mMain = nullptr;
};

TEST_F(MainScreenControllerTest, NewsAreFetchedAndTheirImagesCachedOnce)
{
    int imageCalls = 0;
    const auto calls = Update(&imageCalls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(true, std::string("ok")));
    EXPECT_EQ(imageCalls, 0) << "the image callback is never called";
    ASSERT_EQ(News().size(), 3u);
    EXPECT_EQ(News()[0].Title, "Newest");
    // The target comes from the link around the picture in the item's HTML, not from a field of
    // the feed.
    EXPECT_EQ(News()[0].ContentUrl, "https://example.com/");
    EXPECT_TRUE(mMain->Cache().Contains(News()[0].ImageUrl));
    EXPECT_TRUE(mMain->Cache().Contains(News()[1].ImageUrl));
    EXPECT_EQ(mPages.Count("/news/images/one.png"), 1);

    // A second fetch finds the pictures cached.
    ASSERT_TRUE(Update().at(0).first);
    // The page server counts over the whole test: the feed was fetched twice, but the picture
    // still only once.
    EXPECT_EQ(mPages.Count("/news/images/one.png"), 1);
    EXPECT_EQ(mPages.Count("/news/rss"), 2);

    // The cached pictures go onto the items, one callback per item tried; an item without picture is not tried.
    int updates = 0;
    LogCapture log;
    // Fetching puts the pictures only into the cache; this separate step reads them from there and
    // attaches them to the items.
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadNewsImages([&] { ++updates; })));
    EXPECT_EQ(updates, 2);
    ASSERT_NE(News()[0].Image, nullptr);
    EXPECT_EQ(News()[0].Image->GetWidth(), 3);
    EXPECT_EQ(News()[1].Image->GetWidth(), 5);
    EXPECT_EQ(News()[2].Image, nullptr);
    // Drops the pictures from the items but leaves the cache alone, so they can be loaded again
    // without a download.
    mMain->UnloadNewsImages();
    EXPECT_EQ(News()[0].Image, nullptr);
    EXPECT_TRUE(mMain->Cache().Contains(News()[0].ImageUrl));
}

TEST_F(MainScreenControllerTest, AFeedThatCannotBeFetchedOrReadKeepsThePreviousNews)
{
    // A good fetch has to come first, otherwise there would be no previous news to keep.
    ASSERT_TRUE(Update().at(0).first);
    testing::SilentListener silent;
    struct Case
    {
        const char* name;
        std::string url;
        PageServer::Page page;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no address", "", {}, "empty feed url"},
        {"missing page", mPages.Url("/news/missing"), {}, "Error while fetching news: \nHTTP 404"},
        {"not a feed", mPages.Url("/news/broken"), {200, "<rss><channel><item>", "text/xml"},
         "Error while reading news: \n"},
        {"no answer", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/news/rss", {}, "Timeout while fetching news"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Serves the bad feed at "/news/broken", an address that only the case "not a feed" asks
        // for.
        if (c.page.Status == 200)
        {
            mPages.Serve("/news/broken", c.page);
        }
        mRig.Servers->ServerConfigs[0].NewsServerUrl = c.url;
        const auto calls = Update();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].first);
        // Only the beginning is compared, since the text after it may hold details, such as what
        // the parser reports for the broken feed. Position 0 limits the backward search to the
        // start.
        EXPECT_EQ(calls[0].second.rfind(c.message, 0), 0u) << calls[0].second;
        ASSERT_EQ(News().size(), 3u);
        EXPECT_EQ(News()[0].Title, "Newest");
    }
}

// The fetch itself still succeeds, as a picture is no part of its result. The broken one is just
// not stored, and the later load finds nothing to attach.
TEST_F(MainScreenControllerTest, ABrokenPictureIsNeverCached)
{
    mPages.Serve("/news/rss", {200, Feed({{"Broken", "broken.png"}}), "text/xml"});
    ASSERT_TRUE(Update().at(0).first);
    EXPECT_FALSE(mMain->Cache().Contains(News()[0].ImageUrl));
    LogCapture log;
    // The empty callback stands for a caller that does not want to hear about progress.
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadNewsImages({})));
    EXPECT_EQ(News()[0].Image, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, " is not cached"));
}

// The count is the number of items ahead of the one last read, with the newest first. "Older" is
// at index 1, so 1 is unread; a title no longer in the feed makes all 3 unread.
TEST_F(MainScreenControllerTest, UnreadNewsCountAgainstTheLastReadTitle)
{
    EXPECT_EQ(mMain->GetUnreadNewsCount(), 0);
    // Without any items there is no title to remember, so the stored one has to stay empty.
    mMain->SetNewsAsRead();
    EXPECT_TRUE(mRig.State().ConfigState.LastReadNews.empty());
    ASSERT_TRUE(Update().at(0).first);
    mRig.State().ConfigState.LastReadNews = "Older";
    EXPECT_EQ(mMain->GetUnreadNewsCount(), 1);
    mRig.State().ConfigState.LastReadNews = "Gone";
    EXPECT_EQ(mMain->GetUnreadNewsCount(), 3);
    mMain->SetNewsAsRead();
    EXPECT_EQ(mRig.State().ConfigState.LastReadNews, "Newest");
    EXPECT_EQ(mMain->GetUnreadNewsCount(), 0);
}

// The links are all followed first and checked afterwards, so the sizes of the lists also prove
// that the other links left no trace there.
TEST_F(MainScreenControllerTest, LinksOpenTheBrowserTheRaceStartOrTheRankings)
{
    std::vector<std::vector<std::string>> opened;
    // Takes the place of the system's browser call: the command line is recorded and reported as
    // successful, and no browser starts.
    engine::Platform::Get().SetUrlOpener(engine::UrlOpener(
        [&](const std::vector<std::string>& argv)
        {
            opened.push_back(argv);
            return engine::Result<void>::Ok();
        }));
    auto* tracks = mRig.Add(std::make_unique<FakeTracks>());
    // Kept as a shared pointer so that the race start can be checked for the very same object, not
    // just an equal one.
    auto course = std::make_shared<TrackData>();
    course->Id = "abc";
    course->AreaId = 1;
    tracks->Tracks["abc"] = course;
    mRig.State().AppConfig.Set("CurrentSeason", "4");

    Links links;
    mMain->FollowLink("nocolon", links.Callback());
    mMain->FollowLink("https://example.com/news", links.Callback());
    // With its port this address has a second colon. It adds neither a browser call nor an answer
    // to the lists checked below.
    mMain->FollowLink("http://example.com:8080/news", links.Callback());
    // The parameters are separated by "?". "ABC" becomes "abc", the blanks around "C1" are
    // removed, and the pairs without a name or without a value do no harm to the others.
    mMain->FollowLink("inapp:scores:TrackId=ABC?weather=2?challengeid= C1 ?=x?y=", links.Callback());
    mMain->FollowLink("inapp:scores:trackid=abc", links.Callback());
    mMain->FollowLink("inapp:track:trackid=abc?replayid=P7?weather=snow", links.Callback());
    mMain->FollowLink("inapp:track:trackid=unknown", links.Callback());
    mMain->FollowLink("inapp:challenge:challengeid=c1", links.Callback());

    // One answer is from the link without a colon and one from the unknown course. Links that
    // succeed do not call back; they act on the browser or the menu.
    ASSERT_EQ(links.calls.size(), 2u);
    EXPECT_EQ(links.calls[0], std::make_tuple(EInternalLink::Error, std::string("could not parse link"), std::string()));
    EXPECT_EQ(links.calls[1],
              std::make_tuple(EInternalLink::Error, std::string("could not retrieve data for track"), std::string()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), "https://example.com/news");

    ASSERT_EQ(mRig.Menu.Scoreboards.size(), 2u);
    const ScoreboardParameters& scores = mRig.Menu.Scoreboards[0];
    EXPECT_EQ(scores.TrackId, "abc") << "names and values are matched in lower case";
    EXPECT_EQ(scores.ChallengeId, "c1");
    EXPECT_EQ(scores.Weather, WeatherType::Ice);
    EXPECT_EQ(scores.ButtonStyle, EScoreboardButtonStyle::MovieClapper);
    EXPECT_TRUE(scores.AllowSeasonSwitch);
    EXPECT_FALSE(scores.PlayerCentric);
    // The second link names no weather, so the default applies.
    EXPECT_EQ(mRig.Menu.Scoreboards[1].Weather, WeatherType::Sun);

    ASSERT_EQ(mRig.Menu.RaceStarts.size(), 1u);
    const RaceMenuStartParameters& start = mRig.Menu.RaceStarts[0];
    EXPECT_EQ(start.TrackData, course);
    EXPECT_EQ(start.AreaId, 1);
    EXPECT_EQ(start.ReplayPlayerId, "p7");
    EXPECT_EQ(start.Weather, WeatherType::Sun) << "a weather that is no number takes the default";
    // The season is not in the link; it comes from the "CurrentSeason" setting made above.
    EXPECT_EQ(start.Season, 4);
    EXPECT_EQ(start.Run, 0);
    // The links to the scores are missing here: they pass the id on without fetching the course.
    EXPECT_EQ(tracks->Asked, (std::vector<std::string>{"abc", "unknown"}));

    // The cast gives null if the platform uses another kind of sink, so it is checked before use.
    // Eight links were followed and eight events are expected, so the failed ones are counted as
    // well.
    auto* analytics = dynamic_cast<engine::RecordingAnalyticsSink*>(&engine::Platform::Get().Analytics());
    ASSERT_NE(analytics, nullptr);
    ASSERT_EQ(analytics->Events().size(), 8u);
    EXPECT_EQ(analytics->Events()[0].name, "share_accept");
}

// The order of the calls is the point: the skier is hidden before the outfit changes and shown
// only when it is dressed.
TEST_F(MainScreenControllerTest, TheMenuSkierIsDressedOnceItsOutfitIsLoaded)
{
    // A reference to the running record, which keeps growing; it is cleared between the steps so
    // that each comparison sees one load only.
    std::vector<std::string>& skier = mRig.Menu.Skier.Calls;
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadPlayerModel()));
    EXPECT_EQ(skier, (std::vector<std::string>{"Sticks(Male,off)", "Hide", "SetOutfit(loaded)", "Show",
                                               "Sticks(Active,on)"}));
    EXPECT_FALSE(mRig.State().LoadingState->IsLoading());
    skier.clear();
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadPlayerModel()));
    // The outfit is already loaded, so there is nothing to wait for and the skier is dressed again
    // without being hidden.
    EXPECT_EQ(skier, std::vector<std::string>{"SetOutfit(loaded)"});
    mMain->ReleasePlayerModel();
    EXPECT_EQ(skier.back(), "ReleaseOutfit");

    // Without a menu scene the outfit still loads and nothing is shown.
    mRig.State().PlayerState.OutfitInstance.Release();
    mRig.Menu.HasSkier = false;
    skier.clear();
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadPlayerModel()));
    EXPECT_TRUE(skier.empty());
    EXPECT_TRUE(mRig.State().PlayerState.OutfitInstance.IsLoaded());
    mRig.State().PlayerState.OutfitInstance.Release();
}

} // namespace
} // namespace korveld
