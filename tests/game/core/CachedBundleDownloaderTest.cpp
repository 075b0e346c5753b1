#include "game/core/CachedBundleDownloader.h"

#include "CoreFixture.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace korveld::testing
{
namespace
{

/// Bundles fetched from a loopback content host started by the test: verified against the hash in their name,
/// cached, and never stored when the bytes do not match.
class CachedBundleDownloaderTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        mGood = Bundle("remote", {{"RemoteScene", {}}}, false);
        const std::vector<uint8_t>& bytes = mBytes[mGood];
        std::string body(bytes.begin(), bytes.end());
        mServer.Get("/bundles/Android/" + mGood, [body](const httplib::Request&, httplib::Response& res)
                    { res.set_content(body, "application/octet-stream"); });
        // Someone else's bytes under a name whose hash they do not have.
        mForged = "remote_" + std::string(32, 'a');
        mServer.Get("/bundles/Android/" + mForged, [body](const httplib::Request&, httplib::Response& res)
                    { res.set_content(body, "application/octet-stream"); });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running())
            std::this_thread::yield();
        mClient = std::make_shared<engine::HttpClient>();
        mDownloaderUnderTest = std::make_unique<CachedBundleDownloader>(mRoot / "cache", mClient);
    }
    void TearDown() override
    {
        // The client goes first: its kept-alive connections would hold the server's stop.
        mHost.reset();
        mDownloaderUnderTest.reset();
        mClient.reset();
        mServer.stop();
        mThread.join();
        CoreFixture::TearDown();
    }
    std::string Url(const std::string& full) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + "/bundles/Android/" + full;
    }
    IBundleDownloader::BundleResult Fetch(const std::string& full)
    {
        auto download = mDownloaderUnderTest->Start(Url(full), full, ResourceService::GetHashPart(full));
        for (int i = 0; i < 2000 && !download.operation.IsDone(); ++i)
        {
            WaitForSockets();
            mHost->Step(0.001);
        }
        EXPECT_TRUE(download.operation.IsDone());
        return download.operation.IsDone() ? download.operation.GetResult()
                                           : IBundleDownloader::BundleResult::Fail("not finished");
    }

    /// Waits (on the sockets, not a sleep) until the loopback host has answered something.
    void WaitForSockets() { mClient->Poll(5); }

    std::shared_ptr<engine::HttpClient> mClient;
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::string mGood;
    std::string mForged;
    std::unique_ptr<CachedBundleDownloader> mDownloaderUnderTest;
};

TEST_F(CachedBundleDownloaderTest, VerifiesCachesAndRefusesForgedBytes)
{
    auto first = Fetch(mGood);
    ASSERT_TRUE(first) << first.Error();
    EXPECT_EQ(first.Value()->GetFullName(), mGood);
    first.Value()->Unload(true);
    EXPECT_TRUE(mDownloaderUnderTest->Cache().Contains(mGood));

    // From the cache: answered at once, no transfer.
    auto again = mDownloaderUnderTest->Start(Url(mGood), mGood, ResourceService::GetHashPart(mGood));
    ASSERT_TRUE(again.operation.IsDone());
    ASSERT_TRUE(again.operation.GetResult());
    again.operation.GetResult().Value()->Unload(true);

    auto forged = Fetch(mForged);
    EXPECT_FALSE(forged);
    EXPECT_FALSE(mDownloaderUnderTest->Cache().Contains(mForged));

    auto missing = Fetch("remote_" + std::string(32, 'b'));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "HTTP 404");
}

TEST_F(CachedBundleDownloaderTest, FailedDownloadInAListRollsBackThroughTheRealHost)
{
    const std::string local = Bundle("local", {{"LocalScene", {}}});
    InstallationSettings settings;
    settings.ContentHostUrl = "http://127.0.0.1:" + std::to_string(mPort) + "/bundles/";
    InstallationSettings::Install(settings);
    // The list names a bundle the host does not have: the local bundle and the good download are released again.
    mAll.push_back("absent_" + std::string(32, 'c'));
    auto* service = StartService({List("list", {"local", "remote", "absent"}, {"LocalScene"})});
    service->SetDownloader(mDownloaderUnderTest.get());
    std::optional<ResourceService::LoadingResult> outcome;
    mHost->GetScheduler().Start(
        Capture(service->LoadBundles("list", true, ResourceService::LoadSceneMode::Additive, {}), &outcome));
    for (int i = 0; i < 5000 && !outcome.has_value(); ++i)
    {
        WaitForSockets();
        mHost->Step(0.001);
    }
    ASSERT_TRUE(outcome.has_value());
    const ResourceService::LoadingResult& result = *outcome;
    EXPECT_FALSE(result.Success());
    EXPECT_NE(result.ErrorString().find("absent_"), std::string::npos);
    EXPECT_TRUE(service->LoadedBundles().empty());
    EXPECT_EQ(mHost->GetScenes().GetSceneByName("LocalScene"), nullptr);
    // The good download stays in the cache for next time.
    EXPECT_TRUE(mDownloaderUnderTest->Cache().Contains(mGood));
}

} // namespace
} // namespace korveld::testing
