/*
 * Keeps one Lua 5.1 state per worker and runs the game's modules in it. Load creates the state,
 * fills the registry with the tables that the static callbacks need, then puts the modules through
 * Require, and they register their RPC functions as they run. CallRpc later fetches such a
 * function from the registry and calls it under lua_pcall with a context table and the payload.
 * Allocate and Hook enforce the memory and time limits during the run, while MessageHandler and
 * ReadError turn whatever was raised into an RpcOutcome. Load has to succeed before CallRpc, which
 * uses mL unchecked.
 */
#include "server/runtime/LuaWorker.h"

#include "engine/core/Log.h"
#include "server/runtime/ModuleSources.h"
#include "server/runtime/NkApi.h"
#include "server/runtime/LuaJson.h"

#include <lua.hpp>

#include <cstdlib>

namespace korveld::server
{

namespace
{

/// Registry keys of the worker's tables.
constexpr const char* LOADED_KEY = "korveld.loaded";
// Not a registry key but a value: Require stores it under a module's name while that module's
// chunk runs.
constexpr const char* LOADING_MARK = "korveld.loading";
// Table from lower-case RPC id to Lua function. RegisterRpc in NkApi.cpp spells this string out,
// so the two must change together.
constexpr const char* RPCS_KEY = "korveld.rpcs";
constexpr const char* NK_KEY = "korveld.nk";
/// Instructions between two checks of the call's time limit.
constexpr int HOOK_INSTRUCTIONS = 10000;

// The static callbacks get only a lua_State, so Load leaves the worker in the registry, which
// coroutines share with the main state. Null when the entry is missing.
LuaWorker* WorkerOf(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "korveld.worker");
    auto* worker = static_cast<LuaWorker*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return worker;
}

// The round trip through int refuses fractions as well as values out of range: 5 gives code 5,
// while 5.5 becomes 5, differs from the input and ends as Internal, as 17 does.
ApiCode CodeOf(double number)
{
    const int code = static_cast<int>(number);
    if (code < 1 || code > 16 || static_cast<double>(code) != number)
    {
        return ApiCode::Internal;
    }
    return static_cast<ApiCode>(code);
}

} // namespace

// Sources, database and clock are kept by reference and must outlive the worker; the environment
// and limits are its own copies. No Lua state exists until Load.
LuaWorker::LuaWorker(const ModuleSources& sources, std::map<std::string, std::string> env, Database& db,
                     const WallClock& clock, LuaLimits limits)
    : mSources(sources), mEnv(std::move(env)), mDb(db), mClock(clock), mLimits(limits)
{
}

// lua_close frees its blocks through Allocate, which still updates mMemory, so it has to run here
// while the members are alive.
LuaWorker::~LuaWorker()
{
    if (mL != nullptr)
    {
        lua_close(mL);
    }
}

// Lua's allocator callback: one function allocates, resizes and frees, and mMemory follows the
// sizes Lua reports. With the default limit of 268435456 bytes and 268435400 in use, a new block
// of 100 bytes would reach 268435500 and is refused. The old block stays valid after a refusal.
void* LuaWorker::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* worker = static_cast<LuaWorker*>(self);
    if (newSize == 0)
    {
        std::free(block);
        worker->mMemory -= oldSize;
        return nullptr;
    }
    // Growing past the limit fails the allocation, which Lua turns into a "not enough memory" error.
    if (newSize > oldSize && worker->mMemory + (newSize - oldSize) > worker->mLimits.MaxMemoryBytes)
    {
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
    {
        worker->mMemory = worker->mMemory - oldSize + newSize;
    }
    return grown;
}

// Runs inside the VM after a count of HOOK_INSTRUCTIONS. The steady clock keeps the limit
// independent of changes to the system time, and luaL_error unwinds to the lua_pcall that Load or
// CallRpc set up.
void LuaWorker::Hook(lua_State* L, lua_Debug* /*ar*/)
{
    LuaWorker* worker = WorkerOf(L);
    if (worker != nullptr && worker->mHasDeadline && std::chrono::steady_clock::now() > worker->mDeadline)
    {
        worker->mHasDeadline = false;
        luaL_error(L, "time limit exceeded");
    }
}

int LuaWorker::Print(lua_State* L)
{
    // A Lua buffer, not a C++ string: tostring may raise, and a raise skips C++ destructors.
    const int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i)
    {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // A module can replace the global tostring, so a result that is neither string nor number
        // is dropped instead of reaching the buffer.
        if (lua_isstring(L, -1))
        {
            if (i > 1)
            {
                luaL_addchar(&line, '\t');
            }
            luaL_addvalue(&line);
        }
        else
        {
            lua_pop(L, 1);
        }
    }
    luaL_pushresult(&line);
    engine::Log::Info(std::string("module: ") + lua_tostring(L, -1));
    return 0;
}

// Answers from the loaded table when it can; otherwise compiles the module, runs it and stores its
// result there. Load uses this same function, so a module already pulled in by another one is not
// run a second time.
int LuaWorker::Require(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    if (name == "nakama")
    {
        lua_getfield(L, LUA_REGISTRYINDEX, NK_KEY);
        return 1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, LOADED_KEY);
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, name.c_str());
    // The mark shows that the module is still running further up the call chain. If a requires b
    // and b requires a, the second lookup of a ends here instead of recursing.
    if (lua_isstring(L, -1) && std::string_view(lua_tostring(L, -1)) == LOADING_MARK)
    {
        return luaL_error(L, "module '%s' requires itself", name.c_str());
    }
    if (!lua_isnil(L, -1))
    {
        return 1;
    }
    lua_pop(L, 1);
    LuaWorker* worker = WorkerOf(L);
    const auto& modules = worker->mSources.Modules();
    auto found = modules.find(name);
    if (found == modules.end())
    {
        return luaL_error(L, "module '%s' not found", name.c_str());
    }
    const std::string& source = found->second;
    // Precompiled chunks are refused: only source text is loaded.
    if (!source.empty() && source[0] == LUA_SIGNATURE[0])
    {
        return luaL_error(L, "module '%s' is not Lua source", name.c_str());
    }
    lua_pushstring(L, LOADING_MARK);
    lua_setfield(L, loaded, name.c_str());
    // The leading "@" tells Lua that the chunk name is a file name, so messages and traces read
    // like "shop.lua:12".
    const std::string chunkName = "@" + name + ".lua";
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0)
    {
        // Removes the mark, so a later require reports the syntax error again and not a cycle.
        // lua_setfield pops the nil, which leaves the compiler's message on top for lua_error.
        lua_pushnil(L);
        lua_setfield(L, loaded, name.c_str());
        return lua_error(L);
    }
    lua_pushstring(L, name.c_str());
    lua_call(L, 1, 1);
    // A module without a return value is stored as true, because nil in the loaded table means
    // "not loaded" and would run it again.
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, loaded, name.c_str());
    return 1;
}

int LuaWorker::MessageHandler(lua_State* L)
{
    // Tables raised by modules pass unchanged; anything else becomes its text with a traceback for the log.
    if (lua_istable(L, 1))
    {
        return 1;
    }
    // Numbers convert to text here; nil, booleans and other types give null and get the fixed
    // message.
    const char* text = lua_tostring(L, 1);
    lua_createtable(L, 0, 3);
    lua_pushstring(L, text != nullptr ? text : "error object is not a string");
    lua_setfield(L, -2, "message");
    lua_pushnumber(L, 13);
    lua_setfield(L, -2, "code");
    // Where it happened, for the server's log only (never sent to the caller).
    std::string trace;
    // The handler runs before the stack unwinds, so the failing frames can still be read. Up to
    // eleven levels are visited, and C functions are skipped since they have no current line. The
    // result looks like "shop.lua:12 < main.lua:40".
    lua_Debug ar;
    for (int level = 1; level < 12 && lua_getstack(L, level, &ar) != 0; ++level)
    {
        if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0)
        {
            trace += std::string(trace.empty() ? "" : " < ") + ar.short_src + ":" + std::to_string(ar.currentline);
        }
    }
    lua_pushstring(L, trace.c_str());
    lua_setfield(L, -2, "trace");
    return 1;
}

// The order matters: luaopen_base installs the loaders and its own print, so the removals and
// replacements have to follow it. The openers go through lua_call because Lua 5.1 expects them to
// run as called C functions.
void LuaWorker::OpenSafeLibraries()
{
    const lua_CFunction libraries[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math};
    for (lua_CFunction open : libraries)
    {
        lua_pushcfunction(mL, open);
        lua_pushstring(mL, "");
        lua_call(mL, 1, 0);
    }
    for (const char* name : {"dofile", "loadfile", "load", "loadstring"})
    {
        lua_pushnil(mL);
        lua_setglobal(mL, name);
    }
    lua_pushcfunction(mL, &LuaWorker::Print);
    lua_setglobal(mL, "print");
    lua_pushcfunction(mL, &LuaWorker::Require);
    lua_setglobal(mL, "require");
}

engine::Result<void> LuaWorker::Load()
{
    mL = lua_newstate(&LuaWorker::Allocate, this);
    if (mL == nullptr)
    {
        return engine::Result<void>::Fail("could not create a Lua state");
    }
    lua_pushlightuserdata(mL, this);
    lua_setfield(mL, LUA_REGISTRYINDEX, "korveld.worker");
    // The registry tables must exist before a module runs: Require reads the loaded table, and
    // register_rpc writes to the RPC table.
    lua_newtable(mL);
    lua_setfield(mL, LUA_REGISTRYINDEX, LOADED_KEY);
    lua_newtable(mL);
    lua_setfield(mL, LUA_REGISTRYINDEX, RPCS_KEY);
    OpenSafeLibraries();
    NkApi::Push(mL, this);
    lua_setfield(mL, LUA_REGISTRYINDEX, NK_KEY);
    lua_sethook(mL, &LuaWorker::Hook, LUA_MASKCOUNT, HOOK_INSTRUCTIONS);

    for (const auto& module : mSources.Modules())
    {
        // The limit is set anew for each module and covers whatever it requires in turn. With the
        // default of 5000 ms that is 20 seconds.
        mDeadline = std::chrono::steady_clock::now() + mLimits.MaxCallTime * 4;
        mHasDeadline = true;
        lua_pushcfunction(mL, &LuaWorker::MessageHandler);
        lua_pushcfunction(mL, &LuaWorker::Require);
        lua_pushstring(mL, module.first.c_str());
        // Handler, function and name are the three values on the stack, so -3 is the handler.
        const int status = lua_pcall(mL, 1, 0, -3);
        mHasDeadline = false;
        if (status != 0)
        {
            RpcOutcome error = ReadError(status);
            lua_settop(mL, 0);
            return engine::Result<void>::Fail("module " + module.first + " failed to load: " + error.Error.Message);
        }
        lua_settop(mL, 0);
    }
    return engine::Result<void>::Ok();
}

// Compares exactly, and the ids were stored in lower case, so `id` has to be lower case too.
bool LuaWorker::HasRpc(std::string_view id) const
{
    for (const std::string& known : mRpcIds)
    {
        if (known == id)
        {
            return true;
        }
    }
    return false;
}

// Leaves the finished table on top of the stack, where CallRpc needs it as the first argument.
void LuaWorker::PushContext(const RpcContext& ctx)
{
    lua_createtable(mL, 0, 8);
    lua_pushlstring(mL, ctx.UserId.data(), ctx.UserId.size());
    lua_setfield(mL, -2, "user_id");
    lua_pushlstring(mL, ctx.Username.data(), ctx.Username.size());
    lua_setfield(mL, -2, "username");
    lua_pushlstring(mL, ctx.SessionId.data(), ctx.SessionId.size());
    lua_setfield(mL, -2, "session_id");
    lua_pushstring(mL, ctx.ServerCall ? "run_once" : "rpc");
    lua_setfield(mL, -2, "execution_mode");
    // Vars of another JSON type are replaced by an empty object. Push leaves one value on the
    // stack even when it fails, so the lua_setfield below stays balanced.
    LuaJson::Push(mL, ctx.Vars.is_object() ? ctx.Vars : nlohmann::json::object());
    lua_setfield(mL, -2, "vars");
    lua_createtable(mL, 0, static_cast<int>(mEnv.size()));
    for (const auto& entry : mEnv)
    {
        lua_pushlstring(mL, entry.second.data(), entry.second.size());
        lua_setfield(mL, -2, entry.first.c_str());
    }
    lua_setfield(mL, -2, "env");
    lua_createtable(mL, 0, static_cast<int>(ctx.QueryParams.size()));
    for (const auto& entry : ctx.QueryParams)
    {
        lua_pushlstring(mL, entry.second.data(), entry.second.size());
        lua_setfield(mL, -2, entry.first.c_str());
    }
    lua_setfield(mL, -2, "query_params");
}

// Reads the error value on top of the stack without removing it, since CallRpc still wants its
// trace; the callers clear the stack.
RpcOutcome LuaWorker::ReadError(int status)
{
    RpcOutcome outcome;
    outcome.Error.Code = ApiCode::Internal;
    if (status == LUA_ERRMEM)
    {
        outcome.Error.Message = "not enough memory";
        return outcome;
    }
    if (lua_istable(mL, -1))
    {
        // error({message, code}) or error({message = ..., code = ...}).
        lua_getfield(mL, -1, "message");
        // The named field wins over the position. For error({"no gold", 9}) "message" is nil, so
        // index 1 gives the text, and below index 2 gives code 9.
        if (lua_isnil(mL, -1))
        {
            lua_pop(mL, 1);
            lua_rawgeti(mL, -1, 1);
        }
        if (const char* text = lua_tostring(mL, -1))
        {
            outcome.Error.Message = text;
        }
        lua_pop(mL, 1);
        lua_getfield(mL, -1, "code");
        if (lua_isnil(mL, -1))
        {
            lua_pop(mL, 1);
            lua_rawgeti(mL, -1, 2);
        }
        if (lua_isnumber(mL, -1))
        {
            outcome.Error.Code = CodeOf(lua_tonumber(mL, -1));
        }
        lua_pop(mL, 1);
    }
    else if (const char* text = lua_tostring(mL, -1))
    {
        outcome.Error.Message = text;
    }
    if (outcome.Error.Message.empty())
    {
        outcome.Error.Message = "error in RPC function";
    }
    return outcome;
}

RpcOutcome LuaWorker::CallRpc(std::string_view id, const RpcContext& ctx, std::string_view payload)
{
    RpcOutcome outcome;
    lua_settop(mL, 0);
    lua_pushcfunction(mL, &LuaWorker::MessageHandler);
    lua_getfield(mL, LUA_REGISTRYINDEX, RPCS_KEY);
    lua_pushlstring(mL, id.data(), id.size());
    // lua_rawget replaces the id with the function, and removing the table then leaves the handler
    // at 1 and the function at 2.
    lua_rawget(mL, -2);
    lua_remove(mL, -2);
    if (!lua_isfunction(mL, -1))
    {
        lua_settop(mL, 0);
        outcome.Error = ApiError{ApiCode::NotFound, "RPC function not found"};
        return outcome;
    }
    PushContext(ctx);
    lua_pushlstring(mL, payload.data(), payload.size());
    // Armed after the arguments are built, so the time counts for the module's function alone.
    mDeadline = std::chrono::steady_clock::now() + mLimits.MaxCallTime;
    mHasDeadline = true;
    const int status = lua_pcall(mL, 2, 1, 1);
    mHasDeadline = false;
    if (status != 0)
    {
        outcome = ReadError(status);
        // Other codes are refusals a module chose to raise and are not logged. A memory error
        // leaves a plain string, hence the table check before reading the trace.
        if (outcome.Error.Code == ApiCode::Internal)
        {
            std::string trace;
            if (lua_istable(mL, -1))
            {
                lua_getfield(mL, -1, "trace");
                if (const char* text = lua_tostring(mL, -1))
                {
                    trace = text;
                }
                lua_pop(mL, 1);
            }
            engine::Log::Error("rpc " + std::string(id) + " failed: " + outcome.Error.Message +
                               (trace.empty() ? std::string() : " (" + trace + ")"));
        }
        lua_settop(mL, 0);
        return outcome;
    }
    if (lua_isnil(mL, -1))
    {
        outcome.Ok = true;
    }
    else if (lua_type(mL, -1) == LUA_TSTRING)
    {
        // The type check above keeps numbers out, which lua_isstring would accept. The text is
        // copied with its length, before lua_settop drops the Lua string that owns it.
        std::size_t size = 0;
        const char* text = lua_tolstring(mL, -1, &size);
        outcome.Ok = true;
        outcome.Payload.assign(text, size);
    }
    else
    {
        outcome.Error = ApiError{ApiCode::Internal, "RPC function must return a string or nil"};
    }
    lua_settop(mL, 0);
    return outcome;
}

} // namespace korveld::server
