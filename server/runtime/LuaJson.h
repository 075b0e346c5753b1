#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

struct lua_State;

namespace korveld::server
{

/// Conversions between Lua values and JSON for the nk functions.
///
/// Lua to JSON: nil is null; a table whose keys are exactly 1..n is an array (an empty table too, unless an
/// object is asked for), any other table an object with its keys as text; integral numbers within the 64-bit
/// range stay integers. Functions, userdata, non-finite numbers, tables nested deeper than MAX_DEPTH and text
/// that is not UTF-8 are refused.
class LuaJson
{
public:
    static constexpr int MAX_DEPTH = 64;

    /// The value at `index` written as JSON text by the rules above (object members in the table's iteration
    /// order); false with `error` set when it cannot be written.
    static bool ToText(lua_State* L, int index, std::string& out, std::string& error, bool emptyAsObject = false);
    /// Appends `text` as a JSON string literal; false for text that is not UTF-8.
    static bool AppendString(std::string& out, std::string_view text);

    /// Pushes the Lua form of `value` (null becomes nil). False (with nil pushed) when the value nests deeper than
    /// MAX_DEPTH or the Lua stack cannot grow; never raises a Lua error.
    static bool Push(lua_State* L, const nlohmann::json& value, int depth = 0);
};

} // namespace korveld::server
