#pragma once

#include "engine/core/Result.h"
#include "server/store/ApiError.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace korveld::server
{

class Database;
class ModuleSources;
class WallClock;

/// Who calls an RPC, as the modules see it in `ctx`.
struct RpcContext
{
    /// Empty for a call made with the HTTP key (or by the server itself).
    std::string UserId;
    /// A call the server makes itself (the first-start seed), never one that arrives over HTTP: the modules see
    /// the execution mode "run_once" and grant it the admin role.
    bool ServerCall = false;
    std::string Username;
    std::string SessionId;
    nlohmann::json Vars = nlohmann::json::object();
    std::map<std::string, std::string> QueryParams;
};

/// The answer of one RPC: the payload text, or the refusal the module raised.
struct RpcOutcome
{
    bool Ok = false;
    std::string Payload;
    ApiError Error;
};

/// Limits that keep one module call from taking the worker down.
struct LuaLimits
{
    /// Longest run of one call (and of loading the modules).
    std::chrono::milliseconds MaxCallTime{5000};
    /// Memory of one Lua state.
    std::size_t MaxMemoryBytes = 256u * 1024u * 1024u;
};

/// One Lua 5.1 state with the game's modules loaded and the `nk` functions bound to one worker's database
/// connection. A worker serves one request at a time; every HTTP worker thread has its own.
///
/// Only the safe parts of Lua's standard library are loaded (base without dofile, loadfile, load and loadstring;
/// string, table, math); nothing that reaches files, processes or the network. `require` finds other modules of
/// the same folder by name, and "nakama" answers the `nk` table.
class LuaWorker
{
public:
    LuaWorker(const ModuleSources& sources, std::map<std::string, std::string> env, Database& db,
              const WallClock& clock, LuaLimits limits = {});
    ~LuaWorker();
    LuaWorker(const LuaWorker&) = delete;
    LuaWorker& operator=(const LuaWorker&) = delete;

    /// Creates the state and runs every module in name order (each runs once; `require` shares the result).
    engine::Result<void> Load();

    /// Ids registered with nk.register_rpc, lower case, in registration order.
    const std::vector<std::string>& RpcIds() const { return mRpcIds; }
    bool HasRpc(std::string_view id) const;

    /// Runs the RPC's function with `ctx` and `payload`. The caller owns the transaction around it. A module
    /// error raised as error({message, code}) or error({message = ..., code = ...}) answers that code (codes
    /// outside 1..16 become 13); any other error answers code 13 with its text.
    RpcOutcome CallRpc(std::string_view id, const RpcContext& ctx, std::string_view payload);

    /// For the nk functions.
    Database& Db() { return mDb; }
    const WallClock& Clock() const { return mClock; }
    lua_State* State() const { return mL; }
    void AddRpcId(std::string id) { mRpcIds.push_back(std::move(id)); }
    const std::map<std::string, std::string>& Env() const { return mEnv; }
    /// Bytes the state holds now.
    std::size_t MemoryInUse() const { return mMemory; }

private:
    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void Hook(lua_State* L, lua_Debug* ar);
    static int Require(lua_State* L);
    static int Print(lua_State* L);
    static int MessageHandler(lua_State* L);
    void OpenSafeLibraries();
    void PushContext(const RpcContext& ctx);
    RpcOutcome ReadError(int status);

    const ModuleSources& mSources;
    std::map<std::string, std::string> mEnv;
    Database& mDb;
    const WallClock& mClock;
    LuaLimits mLimits;
    lua_State* mL = nullptr;
    std::size_t mMemory = 0;
    std::chrono::steady_clock::time_point mDeadline{};
    bool mHasDeadline = false;
    std::vector<std::string> mRpcIds;
};

} // namespace korveld::server
