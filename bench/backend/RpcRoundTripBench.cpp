// Main-thread cost of one RPC round trip of the game-server client against the local game server on loopback
// (the server runs in its own process, so its work is not counted): payload set, appversion, call lock, session
// check, request set-up, frame polling until the answer, reply decoding. The frame loop steps between polls as
// the game's does; the wall time per call is reported beside the main thread's CPU time.
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/null/HeadlessHost.h"
#include "engine/prefs/CredentialStore.h"
#include "game/backend/NakamaV2Core.h"
#include "game/core/StateService.h"
#include "tests/support/CourseListFixture.h"
#include "tests/support/server/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{
using korveld::BackendReply;
using korveld::NakamaV2Core;

/// One server and one logged-in client for all benchmarks of this file.
class Loopback
{
public:
    Loopback()
    {
        korveld::engine::Log::SetStderrEnabled(false);
        mRoot = std::filesystem::temp_directory_path() / ("korveld-bench-backend-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mRoot);
        mCredentials = std::make_unique<korveld::engine::CredentialStore>(mRoot / "credentials");
        mServer = std::make_unique<korveld::test::ServerProcess>();
        if (!mServer->IsRunning())
        {
            return;
        }
        mEntry.Description = "bench";
        mEntry.Hostnames = {"127.0.0.1"};
        mEntry.Port = static_cast<std::uint32_t>(mServer->Port());
        mEntry.ServerKey = mServer->ServerKey();
        NakamaV2Core::Environment env;
        env.Credentials = mCredentials.get();
        env.Http = mHttp;
        env.Scheduler = &mHost.GetScheduler();
        env.Realtime = [this] { return mHost.GetClock().NowSeconds(); };
        env.NetworkReachable = [] { return true; };
        env.NodeSeed = 1;
        env.AppVersion = "2.0.118";
        mState = std::make_unique<korveld::StateService>();
        mCore = std::make_unique<NakamaV2Core>(env);
        mCore->Init(mState.get(), &mEntry, {}, {}, {});
        auto registered = Run(mCore->RegisterEmailPassword("bench@example.com", "bench-password", "bench"));
        mReady = registered && registered->Success();
    }
    ~Loopback()
    {
        mCore.reset();
        mServer.reset();
        std::error_code ec;
        std::filesystem::remove_all(mRoot, ec);
    }

    bool Ready() const { return mReady; }
    NakamaV2Core& Core() { return *mCore; }

    /// Runs `call` to its end, stepping frames of 1 ms and waiting on the sockets in between; counts the frames.
    std::optional<BackendReply> Run(korveld::engine::Task<BackendReply> call)
    {
        auto reply = std::make_shared<std::optional<BackendReply>>();
        mHost.GetScheduler().Start(Capture(std::move(call), reply));
        for (int i = 0; i < 100000 && !reply->has_value(); ++i)
        {
            mHttp->Poll(50);
            mHost.Step(0.001);
            ++mFrames;
        }
        return *reply;
    }
    std::int64_t Frames() const { return mFrames; }

private:
    static korveld::engine::Task<void> Capture(korveld::engine::Task<BackendReply> call,
                                               std::shared_ptr<std::optional<BackendReply>> into)
    {
        into->emplace(co_await std::move(call));
    }

    std::filesystem::path mRoot;
    korveld::engine::HeadlessHost mHost;
    std::shared_ptr<korveld::engine::HttpClient> mHttp = std::make_shared<korveld::engine::HttpClient>();
    std::unique_ptr<korveld::engine::CredentialStore> mCredentials;
    std::unique_ptr<korveld::test::ServerProcess> mServer;
    std::unique_ptr<korveld::StateService> mState;
    korveld::ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::int64_t mFrames = 0;
    bool mReady = false;
};

Loopback& Shared()
{
    static Loopback loopback;
    return loopback;
}

void RoundTrip(benchmark::State& state, const std::string& payload)
{
    Loopback& loopback = Shared();
    if (!loopback.Ready())
    {
        state.SkipWithError("no local game server");
        return;
    }
    const std::int64_t framesBefore = loopback.Frames();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        auto reply = loopback.Run(
            loopback.Core().CallRpcAsync("ping", korveld::RpcParams::Create().Add("data", payload).Add("offset", 0)));
        if (!reply || !reply->Success())
        {
            state.SkipWithError("the RPC failed");
            return;
        }
        benchmark::DoNotOptimize(reply->Message().data());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double calls = static_cast<double>(state.iterations());
    state.counters["frames_per_call"] = static_cast<double>(loopback.Frames() - framesBefore) / calls;
    state.counters["wall_ms_per_call"] = wall * 1000.0 / calls;
}

void BM_RpcRoundTrip_Small(benchmark::State& state)
{
    RoundTrip(state, "t1");
}
BENCHMARK(BM_RpcRoundTrip_Small)->Unit(benchmark::kMicrosecond);

void BM_RpcRoundTrip_CourseList(benchmark::State& state)
{
    // A course list of about 1 MB up and back down.
    static const std::string list = korveld::testing::CourseListReplyOfBytes(1000000).text;
    RoundTrip(state, list);
}
BENCHMARK(BM_RpcRoundTrip_CourseList)->Unit(benchmark::kMillisecond);

} // namespace
