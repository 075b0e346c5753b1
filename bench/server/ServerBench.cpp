// korveld-server on loopback: RPCs per second and latency percentiles with 8 client threads (course list data of
// 20 courses, a ranking page of 50, a 20 KB replay upload), and start-up with the seed.
//
// Each iteration is one burst: 8 threads, each with its own keep-alive connection, send REQUESTS_PER_THREAD
// requests one after the other. items_per_second is RPCs per second; p50_us and p99_us are over every request of
// the run. The server runs in release or debug as the benchmark was built.

#include "tests/support/server/GameClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

constexpr int CLIENT_THREADS = 8;
constexpr int REQUESTS_PER_THREAD = 250;
constexpr int LIST_COURSES = 20;
constexpr int RANKED_PLAYERS = 60;
constexpr std::size_t REPLAY_BYTES = 20 * 1024;

/// One server for every benchmark, with the data they read: 20 published courses, a ranking of 60 runs.
struct Fixture
{
    ServerProcess Server{[]
                         {
                             ServerProcess::Options options;
                             options.TestMode = false;
                             options.Threads = 16;
                             return options;
                         }()};
    GameClient Client{Server};
    std::vector<Player> Players;
    std::vector<std::string> Courses;
    std::string RankedCourse;
    std::string Replay;

    Fixture()
    {
        const Player owner = Client.Register("benchowner");
        for (int i = 0; i < LIST_COURSES; ++i)
        {
            RpcAnswer saved = Client.Call(owner, "track_update",
                                          {{"trackid", ""}, {"areaid", "0"}, {"userid", owner.Id}, {"racetype", "0"},
                                           {"name", "Bench " + std::to_string(i)}, {"data", GameClient::TestCourse()}});
            const std::string id = saved.Json.value("id", "");
            Client.Call(owner, "track_publish", {{"trackid", id}});
            Courses.push_back(id);
        }
        RankedCourse = Courses.front();
        // A replay of 20 KB of Base64 text (a two-minute run is about 18 KB).
        Replay.reserve(REPLAY_BYTES);
        static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < REPLAY_BYTES; ++i)
        {
            Replay.push_back(ALPHABET[(i * 7919) % 64]);
        }
        for (int i = 0; i < RANKED_PLAYERS; ++i)
        {
            Player player = Client.Register("benchracer" + std::to_string(i));
            Client.Call(player, "ranking_update",
                        {{"trackid", RankedCourse}, {"challengeid", GameClient::NIL_ID},
                         {"time", std::to_string(60000 + i * 37)}, {"weather", "0"}, {"replay", Replay},
                         {"country", "AT"}});
            Players.push_back(std::move(player));
        }
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

/// The body the game sends: the payload as a JSON string.
std::string Body(const Json& payload)
{
    return Json(payload.dump()).dump();
}

/// Runs bursts of `body` against `rpc` from 8 threads and reports throughput and percentiles.
void RunBursts(benchmark::State& state, const std::string& rpc, const std::function<std::string(int)>& bodyOf)
{
    Fixture& fixture = Shared();
    if (!fixture.Server.IsRunning())
    {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> latencies;
    std::mutex mutex;
    std::int64_t failures = 0;
    const double cpuBefore = fixture.Server.CpuSeconds();
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < CLIENT_THREADS; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    httplib::Client client("127.0.0.1", fixture.Server.Port());
                    client.set_keep_alive(true);
                    // As curl does: no Nagle delay between the header and body writes.
                    client.set_tcp_nodelay(true);
                    const httplib::Headers headers = {
                        {"Authorization", ServerProcess::Bearer(fixture.Players[t].Token)},
                        {"Accept-Encoding", "identity"}};
                    const std::string path = "/v2/rpc/" + rpc;
                    std::vector<double> mine;
                    mine.reserve(REQUESTS_PER_THREAD);
                    std::int64_t failed = 0;
                    for (int i = 0; i < REQUESTS_PER_THREAD; ++i)
                    {
                        const std::string body = bodyOf(t);
                        const auto start = std::chrono::steady_clock::now();
                        auto response = client.Post(path.c_str(), headers, body, "application/json");
                        const auto end = std::chrono::steady_clock::now();
                        if (!response || response->status != 200)
                        {
                            ++failed;
                        }
                        mine.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                    }
                    std::lock_guard<std::mutex> lock(mutex);
                    latencies.insert(latencies.end(), mine.begin(), mine.end());
                    failures += failed;
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
    }
    const std::int64_t requests = state.iterations() * CLIENT_THREADS * REQUESTS_PER_THREAD;
    state.SetItemsProcessed(requests);
    // Server CPU per request: what the throughput would be bounded by on idle cores, whatever else runs.
    state.counters["server_cpu_us"] = (fixture.Server.CpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(requests);
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p)
    { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failed"] = static_cast<double>(failures);
}

/// The fixed cost of one RPC: authorization, transaction, one Lua call, the reply.
void BM_Ping(benchmark::State& state)
{
    const std::string body = Body({{"appversion", "118"}});
    RunBursts(state, "ping", [&](int) { return body; });
}
BENCHMARK(BM_Ping)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CourseListData20(benchmark::State& state)
{
    const std::string body = Body({{"ids", Shared().Courses}, {"appversion", "118"}});
    RunBursts(state, "track_getlistdata", [&](int) { return body; });
}
BENCHMARK(BM_CourseListData20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RankingPage50(benchmark::State& state)
{
    const std::string body =
        Body({{"trackid", Shared().RankedCourse}, {"challengeid", GameClient::NIL_ID}, {"weather", "0"},
              {"season", "1"}, {"offset", "0"}, {"count", "50"}, {"appversion", "118"}});
    RunBursts(state, "ranking_getlist", [&](int) { return body; });
}
BENCHMARK(BM_RankingPage50)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReplayUpload20KB(benchmark::State& state)
{
    // Every upload is a write: the faster run replaces the stored one, and the course counts one more race.
    std::atomic<int> counter{0};
    RunBursts(state, "ranking_update",
              [&](int)
              {
                  const int n = counter++;
                  return Body({{"trackid", Shared().Courses[1 + n % (LIST_COURSES - 1)]},
                               {"challengeid", GameClient::NIL_ID},
                               {"time", std::to_string(200000 - n % 100000)},
                               {"weather", "0"},
                               {"replay", Shared().Replay},
                               {"country", "AT"},
                               {"appversion", "118"}});
              });
}
BENCHMARK(BM_ReplayUpload20KB)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A new server on a new data file: configuration and keys, migrations, 16 workers with the modules, the seed with
/// its accounts, the installation settings, until it reports its port.
void BM_StartUpWithSeed(benchmark::State& state)
{
    for (auto _ : state)
    {
        ServerProcess::Options options;
        options.TestMode = false;
        options.Threads = 16;
        options.BcryptCost = 10;
        ServerProcess server(options);
        if (!server.IsRunning())
        {
            state.SkipWithError("the server did not start");
            return;
        }
        state.SetIterationTime(server.StartSeconds());
    }
}
BENCHMARK(BM_StartUpWithSeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// The same server started again on its seeded file.
void BM_RestartSeeded(benchmark::State& state)
{
    ServerProcess::Options options;
    options.TestMode = false;
    options.Threads = 16;
    options.BcryptCost = 10;
    ServerProcess server(options);
    for (auto _ : state)
    {
        server.Stop();
        if (!server.Start())
        {
            state.SkipWithError("the server did not start");
            return;
        }
        state.SetIterationTime(server.StartSeconds());
    }
}
BENCHMARK(BM_RestartSeeded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace korveld::test
