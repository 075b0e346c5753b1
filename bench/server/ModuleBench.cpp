// The game modules without HTTP: one worker (Lua state and connection) on a seeded data file, calling RPCs
// directly inside a transaction each, as a request does. What the modules cost per call, apart from the network.

#include "server/runtime/LuaWorker.h"
#include "server/runtime/ModuleSources.h"
#include "server/seed/Seeder.h"
#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/store/WallClock.h"
#include "tests/support/server/GameClient.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace korveld::server
{
namespace
{

using Json = nlohmann::json;

// Holds one worker on a temporary database, filled once with the seed and 20 published courses.
// The constructor's order matters: the migrated database and the loaded sources must exist before
// the worker built on them, and seeding and the course calls need that worker.
struct ModuleFixture
{
    std::filesystem::path Folder;
    std::unique_ptr<Database> Db;
    WallClock Clock;
    // Starts from no texts and is replaced by the module folder's contents in the constructor,
    // before the worker is created.
    ModuleSources Sources = ModuleSources::FromTexts({});
    std::unique_ptr<LuaWorker> Worker;
    RpcContext Player;
    std::vector<std::string> Courses;

    ModuleFixture()
    {
        // This must be a writable array, because mkdtemp replaces the six X characters in place to
        // form a unique folder name.
        char pattern[] = "/tmp/korveld-module-bench-XXXXXX";
        Folder = mkdtemp(pattern);
        Db = std::move(Database::Open(Folder / "bench.sqlite", 5000)).Value();
        (void)Migrations::Apply(*Db);
        Sources = std::move(ModuleSources::LoadFolder(std::filesystem::path(KORVELD_SOURCE_DIR) / "server" / "modules"))
                      .Value();
        Worker = std::make_unique<LuaWorker>(Sources, std::map<std::string, std::string>{}, *Db, Clock);
        // Loading the modules gets its own transaction, committed before the seeder uses the same
        // connection.
        Db->Begin(true);
        (void)Worker->Load();
        Db->Commit();
        auto seeded = Seeder::Run(*Db, *Worker, KORVELD_SOURCE_DIR, 4, Clock.NowMs(), false);
        // If seeding fails, the player is left with an empty user id.
        Player.UserId = seeded ? seeded.Value().TrainerId : "";
        Player.Username = "Trainer";
        for (int i = 0; i < 20; ++i)
        {
            RpcOutcome saved = Call("track_update", Json({{"trackid", ""},
                                                          {"areaid", "0"},
                                                          {"userid", Player.UserId},
                                                          {"racetype", "0"},
                                                          {"name", "Bench " + std::to_string(i)},
                                                          {"data", test::GameClient::TestCourse()}})
                                                        .dump());
            // The id in the save reply is what the publish call and the list benchmark's payload
            // refer to.
            const std::string id = Json::parse(saved.Payload, nullptr, false).value("id", "");
            Call("track_publish", Json({{"trackid", id}}).dump());
            Courses.push_back(id);
        }
    }

    ~ModuleFixture()
    {
        // The worker goes before the database it was built on, and the database closes before its
        // folder is deleted. The explicit resets are needed because members are otherwise
        // destroyed only after this body has run.
        Worker.reset();
        Db.reset();
        std::filesystem::remove_all(Folder);
    }

    // Wraps each RPC in its own transaction, so its cost is part of every measured call. When the
    // commit does not finish, the rollback ends the transaction so that the next call can begin a
    // new one.
    RpcOutcome Call(const std::string& id, const std::string& payload)
    {
        Db->Begin(false);
        RpcOutcome outcome = Worker->CallRpc(id, Player, payload);
        if (Db->Commit() != StepResult::Done)
        {
            Db->Rollback();
        }
        return outcome;
    }
};

// The fixture is built on the first call and shared by both benchmarks until the program exits.
// They fetch it before their timed loops, which keeps the set-up out of the figures.
ModuleFixture& Modules()
{
    static ModuleFixture fixture;
    return fixture;
}

/// One call of the list data RPC (kept out of line, so an instruction profiler can count exactly these calls).
[[gnu::noinline]] void ListDataOnce(ModuleFixture& fixture, const std::string& payload)
{
    RpcOutcome outcome = fixture.Call("track_getlistdata", payload);
    benchmark::DoNotOptimize(outcome.Payload.data());
}

void BM_ModuleListData20(benchmark::State& state)
{
    ModuleFixture& fixture = Modules();
    // Built once outside the loop, so composing the request for the 20 courses is not timed.
    const std::string payload = Json({{"ids", fixture.Courses}, {"appversion", "118"}}).dump();
    for (auto _ : state)
    {
        ListDataOnce(fixture, payload);
    }
}
// The fixed count gives a profiler a known number of ListDataOnce calls, 400 per run.
BENCHMARK(BM_ModuleListData20)->Unit(benchmark::kMicrosecond)->Iterations(400);



// Takes the same path through Call as the list benchmark, transaction included, and so serves as a
// baseline for it.
void BM_ModulePing(benchmark::State& state)
{
    ModuleFixture& fixture = Modules();
    for (auto _ : state)
    {
        RpcOutcome outcome = fixture.Call("ping", "{}");
        benchmark::DoNotOptimize(outcome.Payload.data());
    }
}
BENCHMARK(BM_ModulePing)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korveld::server
