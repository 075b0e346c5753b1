// The Lua host in process: the sandbox, module loading, error mapping, limits, and the nk functions on a real
// SQLite file.

#include "server/runtime/LuaWorker.h"
#include "server/runtime/ModuleSources.h"
#include "server/store/Database.h"
#include "server/store/WallClock.h"
#include "tests/support/server/TempDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


namespace korveld::server
{
namespace
{

using Json = nlohmann::json;

// Runs Lua modules given as plain text through a real LuaWorker on a temporary SQLite database and
// checks the payloads and errors that come back. A test first calls Load, which builds the worker
// and executes the modules, and the modules register functions under ids. Call then invokes one of
// those ids, so it needs an earlier Load: before that, mWorker is null. Values travel as strings
// in both directions, so tests that need several results encode them as one JSON object in Lua and
// parse it here. A repeated Load replaces the worker but keeps the database.
class LuaWorkerTest : public ::testing::Test
{
protected:
    // The worker goes first, while the database, clock and sources it was built from still exist.
    void TearDown() override { mWorker.reset(); }

    /// Loads `modules` (name to source) into a new worker.
    engine::Result<void> Load(std::map<std::string, std::string> modules, LuaLimits limits = {})
    {
        // Kept in the fixture rather than in a local, so the sources last as long as the worker,
        // however it holds them.
        mSources = ModuleSources::FromTexts(std::move(modules));
        // The one environment entry is what Lua code reads as ctx.env.KORVELD_ADMINS. On a
        // repeated Load the new worker is constructed before the assignment destroys the old one,
        // so both exist for a moment on the same database.
        mWorker = std::make_unique<LuaWorker>(mSources, std::map<std::string, std::string>{{"KORVELD_ADMINS", "a@b.cd"}},
                                              mDb.Db(), mClock, limits);
        // Module code runs here, not in the constructor. A module that fails is reported as an
        // error result, which the tests can inspect.
        return mWorker->Load();
    }

    // Makes a call on behalf of a user. ServerCall keeps its default, so the Lua side sees the
    // execution mode "rpc"; a test that needs another mode builds its own context.
    RpcOutcome Call(const std::string& id, const std::string& payload = "", const std::string& userId = "u1")
    {
        RpcContext ctx;
        ctx.UserId = userId;
        ctx.Username = "tester";
        return mWorker->CallRpc(id, ctx, payload);
    }

    test::TempDatabase mDb;
    WallClock mClock;
    ModuleSources mSources = ModuleSources::FromTexts({});
    // Declared last, so that member destruction also removes the worker before the objects it
    // uses.
    std::unique_ptr<LuaWorker> mWorker;
};

// The probe stores type(...) of each global, not the global itself. A missing one therefore
// arrives as the text "nil"; storing a real nil would leave the key out of the Lua table, and
// there would be nothing to compare.
TEST_F(LuaWorkerTest, ModulesSeeOnlyTheSafeLibraries)
{
    ASSERT_TRUE(Load({{"probe", R"lua(
        local nk = require("nakama")
        nk.register_rpc(function(ctx, payload)
          local seen = {}
          for _, name in ipairs({"io", "os", "debug", "package", "dofile", "loadfile", "load", "loadstring",
                                 "string", "table", "math", "pcall", "setmetatable", "coroutine"}) do
            seen[name] = type(_G[name])
          end
          seen.env_admins = ctx.env.KORVELD_ADMINS
          seen.user = ctx.user_id
          seen.mode = ctx.execution_mode
          return nk.json_encode(seen)
        end, "Probe")
    )lua"}}));
    // Ids are lower-cased when registered.
    RpcOutcome outcome = Call("probe");
    ASSERT_TRUE(outcome.Ok) << outcome.Error.Message;
    const Json seen = Json::parse(outcome.Payload);
    for (const char* absent : {"io", "os", "debug", "package", "dofile", "loadfile", "load", "loadstring"})
    {
        EXPECT_EQ(seen[absent], "nil") << absent;
    }
    for (const char* present : {"string", "table", "math", "pcall", "setmetatable", "coroutine"})
    {
        EXPECT_NE(seen[present], "nil") << present;
    }
    EXPECT_EQ(seen["env_admins"], "a@b.cd");
    EXPECT_EQ(seen["user"], "u1");
    EXPECT_EQ(seen["mode"], "rpc");
    // The exact list shows that "Probe" was registered once, under its lower-case form only.
    EXPECT_EQ(mWorker->RpcIds(), std::vector<std::string>({"probe"}));
    // Only the server's own calls run as "run_once" (the mode the modules grant the admin role).
    RpcContext self;
    self.ServerCall = true;
    EXPECT_EQ(Json::parse(mWorker->CallRpc("probe", self, "").Payload)["mode"], "run_once");
}

// The counter module could run up to three times: as a module of its own and through two require
// calls. One run leaves COUNTED at 1, so the answer is 41 + 1 = 42; a second run before the call
// would give 43. The sum also relies on a global set in one module being visible in another.
TEST_F(LuaWorkerTest, RequireLoadsEachModuleOnce)
{
    ASSERT_TRUE(Load({
        {"counter", "COUNTED = (COUNTED or 0) + 1\nreturn {value = 41}"},
        {"user_a", "local c = require('counter')\nlocal nk = require('nakama')\n"
                   "nk.register_rpc(function() return tostring(c.value + COUNTED) end, 'a')"},
        {"user_b", "require('counter')"},
    }));
    EXPECT_EQ(Call("a").Payload, "42");

    // Each row is a complete module set with a fragment of the error it must cause. The bytes
    // "\x1bLua" are the signature that opens a precompiled Lua chunk, so that row checks that only
    // source text is accepted. The dofile row is valid syntax but calls a global that is nil, so
    // it fails while running.
    const struct
    {
        std::map<std::string, std::string> Modules;
        const char* Problem;
    } broken[] = {
        {{{"m", "require('missing')"}}, "module 'missing' not found"},
        {{{"m", "require('m')"}}, "requires itself"},
        {{{"m", "this is not lua"}}, "failed to load"},
        {{{"m", std::string("\x1bLua", 4)}}, "is not Lua source"},
        {{{"m", "dofile('/etc/passwd')"}}, "failed to load"},
    };
    for (const auto& c : broken)
    {
        auto loaded = Load(c.Modules);
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.Error().find(c.Problem), std::string::npos) << loaded.Error();
    }
}

// An error table may carry its message and code by position or by name. Codes 3 and 7 map to the
// matching ApiCode, while 99 falls back to Internal and keeps its message. Plain strings, Lua
// runtime errors and results of a wrong type are Internal too.
TEST_F(LuaWorkerTest, ErrorsMapToCodes)
{
    ASSERT_TRUE(Load({{"errors", R"lua(
        local nk = require("nakama")
        nk.register_rpc(function() error({"bad input", 3}) end, "positional")
        nk.register_rpc(function() error({message = "not yours", code = 7}) end, "named")
        nk.register_rpc(function() error({"odd code", 99}) end, "outside")
        nk.register_rpc(function() error("plain text") end, "plain")
        nk.register_rpc(function() local t = nil; return t.field end, "runtime")
        nk.register_rpc(function() return 42 end, "number")
        nk.register_rpc(function() return nil end, "nothing")
    )lua"}}));
    const struct
    {
        const char* Id;
        bool Ok;
        ApiCode Code;
        const char* Message;
    } cases[] = {
        {"positional", false, ApiCode::InvalidArgument, "bad input"},
        {"named", false, ApiCode::PermissionDenied, "not yours"},
        {"outside", false, ApiCode::Internal, "odd code"},
        {"plain", false, ApiCode::Internal, "plain text"},
        {"runtime", false, ApiCode::Internal, "attempt to index"},
        {"number", false, ApiCode::Internal, "RPC function must return a string or nil"},
        {"nothing", true, ApiCode::Internal, ""},
        {"unknown", false, ApiCode::NotFound, "RPC function not found"},
    };
    for (const auto& c : cases)
    {
        RpcOutcome outcome = Call(c.Id);
        EXPECT_EQ(outcome.Ok, c.Ok) << c.Id;
        // Code and message are compared only for failed calls, so those two values in the
        // "nothing" row have no effect.
        if (!c.Ok)
        {
            EXPECT_EQ(outcome.Error.Code, c.Code) << c.Id;
            // A substring is enough, and needed: Lua puts the chunk name and line in front of a
            // string passed to error().
            EXPECT_NE(outcome.Error.Message.find(c.Message), std::string::npos) << c.Id << ": " << outcome.Error.Message;
        }
    }
}

TEST_F(LuaWorkerTest, LimitsStopRunawayCallsAndTheWorkerGoesOn)
{
    LuaLimits limits;
    // Short, because the "spin" call always uses up the whole limit.
    limits.MaxCallTime = std::chrono::milliseconds(100);
    // The "hog" string doubles from one byte, so its 24th doubling alone would need 2^24 bytes,
    // which is 16 MiB. The limit is reached long before the loop's 40 rounds end.
    limits.MaxMemoryBytes = 16u * 1024u * 1024u;
    ASSERT_TRUE(Load({{"runaway", R"lua(
        local nk = require("nakama")
        nk.register_rpc(function() while true do end end, "spin")
        nk.register_rpc(function() local s = "x" for i = 1, 40 do s = s .. s end end, "hog")
        nk.register_rpc(function() return "fine" end, "fine")
    )lua"}},
                     limits));
    RpcOutcome spin = Call("spin");
    EXPECT_FALSE(spin.Ok);
    EXPECT_NE(spin.Error.Message.find("time limit exceeded"), std::string::npos) << spin.Error.Message;
    RpcOutcome hog = Call("hog");
    EXPECT_FALSE(hog.Ok);
    EXPECT_NE(hog.Error.Message.find("not enough memory"), std::string::npos) << hog.Error.Message;
    // Runs last on the same worker, after both limits were hit, to show that neither failure
    // leaves it unusable.
    EXPECT_EQ(Call("fine").Payload, "fine");
}

TEST_F(LuaWorkerTest, JsonConversions)
{
    ASSERT_TRUE(Load({{"json", R"lua(
        local nk = require("nakama")
        nk.register_rpc(function(ctx, payload)
          local value = nk.json_decode(payload)
          return nk.json_encode({echo = value, empty = {}, list = {1, 2, 3}, whole = 3, half = 0.5})
        end, "roundtrip")
        nk.register_rpc(function() return nk.json_encode({1 / 0}) end, "infinite")
        nk.register_rpc(function() return nk.json_encode({f = print}) end, "function")
        nk.register_rpc(function() return nk.json_encode({[1] = "a", [3] = "c"}) end, "sparse")
        nk.register_rpc(function() return nk.json_decode("{broken") end, "malformed")
    )lua"}}));
    RpcOutcome roundtrip = Call("roundtrip", R"({"a":[1,{"b":null}],"c":"ü"})");
    ASSERT_TRUE(roundtrip.Ok) << roundtrip.Error.Message;
    const Json encoded = Json::parse(roundtrip.Payload);
    // A null member leaves the Lua table empty, and an empty table is written as an array.
    EXPECT_EQ(encoded["echo"], Json::parse(R"({"a":[1,[]],"c":"ü"})"));
    EXPECT_EQ(encoded["empty"], Json::array());
    EXPECT_EQ(encoded["list"], Json::array({1, 2, 3}));
    // The type is checked because the JSON library treats 3 and 3.0 as equal, so a comparison by
    // value would not notice a whole number written as a float.
    EXPECT_TRUE(encoded["whole"].is_number_integer());
    EXPECT_EQ(encoded["half"], 0.5);
    // A table that is no sequence becomes an object with text keys.
    EXPECT_EQ(Json::parse(Call("sparse").Payload), Json({{"1", "a"}, {"3", "c"}}));
    // Infinity and functions have no JSON form, and "{broken" does not parse. The Lua code does
    // not catch these errors, so each one ends its call as a failure.
    for (const char* refused : {"infinite", "function", "malformed"})
    {
        EXPECT_FALSE(Call(refused).Ok) << refused;
    }
}

// The INSERT names $2 before $1 on purpose. With {payload, 7}, binding by number puts the payload
// in a and 7 in b; binding in order of appearance would swap them, and the SELECT on a would find
// no row. The table is created while the module loads, so SQL must already work at that point.
TEST_F(LuaWorkerTest, SqlBindsParametersByNumberAndStaysInItsLane)
{
    ASSERT_TRUE(Load({{"sql", R"lua(
        local nk = require("nakama")
        nk.sql_exec("CREATE TABLE IF NOT EXISTS t (a TEXT, b INTEGER)", {})
        nk.register_rpc(function(ctx, payload)
          nk.sql_exec("INSERT INTO t (b, a) VALUES ($2, $1)", {payload, 7})
          local rows = nk.sql_query("SELECT a, b FROM t WHERE a = $1", {payload})
          return nk.json_encode(rows)
        end, "insert")
        nk.register_rpc(function(ctx, payload)
          local ok, problem = pcall(nk.sql_exec, payload, {})
          return tostring(ok) .. " " .. tostring(problem)
        end, "raw")
    )lua"}}));
    // The value is bound, never spliced: quotes and SQL stay text.
    const std::string hostile = "x'); DROP TABLE t; --";
    RpcOutcome inserted = Call("insert", hostile);
    ASSERT_TRUE(inserted.Ok) << inserted.Error.Message;
    EXPECT_EQ(Json::parse(inserted.Payload), Json::array({{{"a", hostile}, {"b", 7}}}));
    // These statements would open another database file, change connection settings, control
    // transactions or smuggle in a second statement. The "raw" function wraps the call in pcall,
    // so a refusal comes back as text starting with "false" and not as a failed call.
    for (const char* refused : {"ATTACH DATABASE '/tmp/other.sqlite' AS other", "PRAGMA journal_mode=DELETE",
                                "BEGIN", "COMMIT", "SAVEPOINT s", "SELECT 1; DELETE FROM t"})
    {
        const std::string answer = Call("raw", refused).Payload;
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(answer.rfind("false", 0), 0u) << refused << ": " << answer;
    }
    EXPECT_EQ(Json::parse(Call("insert", "y").Payload).size(), 1u) << "the table is still there";
}

TEST_F(LuaWorkerTest, StorageLeaderboardsAndNotifications)
{
    ASSERT_TRUE(Load({{"nkcalls", R"lua(
        local nk = require("nakama")
        nk.register_rpc(function(ctx)
          local acks = nk.storage_write({{collection = "c", key = "k", user_id = ctx.user_id, value = {x = 1},
                                          permission_read = 0, permission_write = 0}})
          -- The runtime acts with the server's rights: objects nobody may read or write are still reachable.
          local read = nk.storage_read({{collection = "c", key = "k", user_id = ctx.user_id}})
          nk.storage_write({{collection = "c", key = "k", user_id = ctx.user_id, value = {x = 2}}})
          local listed = nk.storage_list(ctx.user_id, "c", 10, "")
          nk.storage_delete({{collection = "c", key = "k", user_id = ctx.user_id}})
          local gone = nk.storage_read({{collection = "c", key = "k", user_id = ctx.user_id}})
          return nk.json_encode({version = acks[1].version, x = read[1].value.x, listed = listed[1].value.x,
                                 gone = #gone})
        end, "storage")
        nk.register_rpc(function()
          nk.leaderboard_create("times", false, "asc", "best")
          nk.leaderboard_create("points", false, "desc", "incr")
          nk.leaderboard_record_write("times", "p1", "one", 900)
          nk.leaderboard_record_write("times", "p2", "two", 800)
          local kept = nk.leaderboard_record_write("times", "p1", "one", 1000)
          nk.leaderboard_record_write("points", "p1", "one", 10)
          local summed = nk.leaderboard_record_write("points", "p1", "one", 5)
          local records, owners = nk.leaderboard_records_list("times", {"p1"}, 10)
          return nk.json_encode({kept = kept.score, summed = summed.score, first = records[1].owner_id,
                                 owner_rank = owners[1].rank, count = #records})
        end, "boards")
        nk.register_rpc(function(ctx)
          nk.notification_send(ctx.user_id, "Hello", {senderHandle = "x"}, 206, "", true)
          local ok = pcall(nk.notification_send, ctx.user_id, "", {}, 206, "", true)
          return tostring(ok)
        end, "notify")
    )lua"}}));
    RpcOutcome storage = Call("storage");
    ASSERT_TRUE(storage.Ok) << storage.Error.Message;
    const Json stored = Json::parse(storage.Payload);
    // Read before the second write, so it is still 1; the list call runs after that write and sees
    // 2.
    EXPECT_EQ(stored["x"], 1);
    EXPECT_EQ(stored["listed"], 2);
    EXPECT_EQ(stored["gone"], 0);
    EXPECT_EQ(stored["version"].get<std::string>().size(), 32u);

    // On "times", p1 writes 900 and later 1000, and p2 writes 800. The kept score stays 900, p2
    // comes first, p1 has rank 2, and the repeated write adds no third record. On "points", 10 + 5
    // gives 15.
    RpcOutcome boards = Call("boards");
    ASSERT_TRUE(boards.Ok) << boards.Error.Message;
    // "best" keeps the lower time of an ascending board; "incr" adds.
    EXPECT_EQ(Json::parse(boards.Payload), Json({{"kept", 900}, {"summed", 15}, {"first", "p2"}, {"owner_rank", 2},
                                                 {"count", 2}}));
    // An empty subject is refused, so only one notification is stored.
    EXPECT_EQ(Call("notify").Payload, "false");
    Statement count = mDb.Db().Prepare("SELECT COUNT(*) FROM notification WHERE user_id = 'u1'");
    // COUNT(*) without grouping yields one row even when nothing matches, so a missing
    // notification would show up as 0 below, not as a missing row.
    ASSERT_EQ(count.Step(), StepResult::Row);
    EXPECT_EQ(count.Int(0), 1);
}

} // namespace
} // namespace korveld::server
