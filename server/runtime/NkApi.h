#pragma once

#include <string_view>
#include <vector>

struct lua_State;

namespace korveld::server
{

class LuaWorker;

/// The `nk` functions the game's modules may call: the subset of the real server's Lua runtime that the modules
/// use, bound to one worker's connection. The list in `Names()` is the documented set (deploy/ describes each);
/// a test checks that the modules call nothing else.
///
/// Storage, leaderboard and notification functions act with the server's rights (no permission checks on the
/// caller), as the real runtime does. SQL runs inside the request's transaction with `$1`-style parameters and
/// may not attach files, change pragmas or control transactions.
class NkApi
{
public:
    /// Pushes a new `nk` table whose functions act for `worker`.
    static void Push(lua_State* L, LuaWorker* worker);
    /// Every function name of the table, sorted.
    static const std::vector<std::string_view>& Names();
};

} // namespace korveld::server
