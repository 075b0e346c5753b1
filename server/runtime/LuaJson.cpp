/*
 * Converts between Lua values and JSON in both directions. Writing goes straight from the Lua
 * stack to text through two functions that call each other, one for any value and one for tables,
 * which first decides between array and object. Reading builds Lua values from a parsed document
 * by recursion. Both directions limit the nesting depth and keep the Lua stack balanced on failure
 * too. A failed write can leave partial text in `out`, so callers must look at the result first.
 */
#include "server/runtime/LuaJson.h"

#include "server/store/TextUtil.h"

#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace korveld::server
{

namespace
{

bool Write(lua_State* L, int index, int depth, bool emptyAsObject, std::string& out, std::string& error);

struct TableShape
{
    std::size_t Count = 0;
    /// The keys are exactly 1..Count.
    bool Sequence = false;
};

// `index` must be absolute, because the walk pushes onto the stack. Table keys are distinct, so if
// all are whole numbers from 1 up and the largest equals their count, they are exactly 1..Count.
// Keys 1, 2, 3 give count 3 and maximum 3, a sequence; keys 1, 2, 4 give 3 and 4, so the table is
// written as an object.
TableShape ShapeOf(lua_State* L, int index)
{
    TableShape shape;
    bool integral = true;
    double maxKey = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        ++shape.Count;
        if (lua_type(L, -2) == LUA_TNUMBER)
        {
            const double key = lua_tonumber(L, -2);
            if (key < 1 || std::floor(key) != key)
            {
                integral = false;
            }
            else if (key > maxKey)
            {
                maxKey = key;
            }
        }
        else
        {
            integral = false;
        }
        // Drops the value but leaves the key, which `lua_next` needs to find the next entry.
        lua_pop(L, 1);
    }
    shape.Sequence = integral && shape.Count > 0 && static_cast<double>(shape.Count) == maxKey;
    return shape;
}

void AppendNumber(std::string& out, double number)
{
    char buffer[32];
    // Whole numbers below this bound are exact in a double, so they are written as plain digits: a
    // million becomes 1000000, where the shortest form would be 1e+06. Negative zero comes out as
    // 0.
    if (std::floor(number) == number && std::fabs(number) < 9.0e15)
    {
        auto done = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::int64_t>(number));
        out.append(buffer, done.ptr);
        return;
    }
    // The shortest text that reads back as the same double.
    auto done = std::to_chars(buffer, buffer + sizeof(buffer), number);
    out.append(buffer, done.ptr);
}

bool WriteTable(lua_State* L, int index, int depth, bool emptyAsObject, std::string& out, std::string& error)
{
    // This also ends the walk through a table that contains itself: each round goes one level
    // deeper until the limit turns it into an error.
    if (depth > LuaJson::MAX_DEPTH)
    {
        error = "value nested too deeply";
        return false;
    }
    const TableShape shape = ShapeOf(L, index);
    const std::size_t count = shape.Count;
    // An empty table does not show whether it was meant as a list or a map, so the flag decides.
    // It reaches only the outermost value; nested tables are written with false and become "[]"
    // when empty.
    if (count == 0)
    {
        out += emptyAsObject ? "{}" : "[]";
        return true;
    }
    if (shape.Sequence)
    {
        out.push_back('[');
        for (std::size_t i = 1; i <= count; ++i)
        {
            if (i > 1)
            {
                out.push_back(',');
            }
            // Raw access matches the raw walk that counted the keys, so a metatable cannot change
            // what is written.
            lua_rawgeti(L, index, static_cast<int>(i));
            const bool ok = Write(L, lua_gettop(L), depth + 1, false, out, error);
            lua_pop(L, 1);
            if (!ok)
            {
                return false;
            }
        }
        out.push_back(']');
        return true;
    }
    // Members in the table's own order (the same for tables built the same way), each written as it is visited.
    out.push_back('{');
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        if (!first)
        {
            out.push_back(',');
        }
        first = false;
        bool ok = true;
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, -2, &size);
            ok = LuaJson::AppendString(out, std::string_view(text, size));
            if (!ok)
            {
                error = "table key is not UTF-8";
            }
        }
        else if (lua_type(L, -2) == LUA_TNUMBER)
        {
            // Converting the key in place would upset lua_next: the number is written without touching it.
            out.push_back('"');
            // JSON member names are strings, so a table with keys 1 and 3 becomes an object with
            // the names "1" and "3".
            AppendNumber(out, lua_tonumber(L, -2));
            out.push_back('"');
        }
        else
        {
            ok = false;
            error = "table keys must be strings or numbers";
        }
        if (ok)
        {
            out.push_back(':');
            ok = Write(L, lua_gettop(L), depth + 1, false, out, error);
        }
        if (!ok)
        {
            // Leaving in mid-walk must remove both the value and its key; on the normal path only
            // the value goes and the key stays for the next step.
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    }
    out.push_back('}');
    return true;
}

bool Write(lua_State* L, int index, int depth, bool emptyAsObject, std::string& out, std::string& error)
{
    switch (lua_type(L, index))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        out += "null";
        return true;
    case LUA_TBOOLEAN:
        out += lua_toboolean(L, index) != 0 ? "true" : "false";
        return true;
    case LUA_TNUMBER:
    {
        const double number = lua_tonumber(L, index);
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(number))
        {
            error = "numbers must be finite";
            return false;
        }
        AppendNumber(out, number);
        return true;
    }
    case LUA_TSTRING:
    {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        if (!LuaJson::AppendString(out, std::string_view(text, size)))
        {
            error = "text is not UTF-8";
            return false;
        }
        return true;
    }
    case LUA_TTABLE:
        return WriteTable(L, index, depth, emptyAsObject, out, error);
    default:
        error = std::string("cannot convert a ") + lua_typename(L, lua_type(L, index)) + " to JSON";
        return false;
    }
}

} // namespace

// The encoding is checked before anything is appended, so a false result leaves `out` as it was.
bool LuaJson::AppendString(std::string& out, std::string_view text)
{
    if (!TextUtil::IsValidUtf8(text))
    {
        return false;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
        {
            continue;
        }
        // Characters that need no escape are copied in runs. For a"b the quote at index 1 first
        // flushes "a", then its escape is written, and the run starting at 2 is flushed after the
        // loop.
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    out.append(text.data() + start, text.size() - start);
    out.push_back('"');
    return true;
}

bool LuaJson::ToText(lua_State* L, int index, std::string& out, std::string& error, bool emptyAsObject)
{
    // Later pushes would shift a relative index, so it is made absolute: with three values on the
    // stack, -1 becomes 3 + -1 + 1 = 3. Pseudo-indices such as the registry do not depend on the
    // top and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    // Reserved once for the whole recursion, which keeps at most a key and a value per level on
    // the stack; the writers do not check again.
    if (!lua_checkstack(L, 2 * MAX_DEPTH + 8))
    {
        error = "out of stack";
        return false;
    }
    return Write(L, index, 0, emptyAsObject, out, error);
}

// Leaves one value on the stack on success and on failure alike, which is what lets a parent store
// the result before it tests `ok`. After a failure that value is nil or a partly filled table, for
// the caller to pop.
bool LuaJson::Push(lua_State* L, const nlohmann::json& value, int depth)
{
    if (depth > MAX_DEPTH || !lua_checkstack(L, 4))
    {
        lua_pushnil(L);
        return false;
    }
    switch (value.type())
    {
    case nlohmann::json::value_t::boolean:
        lua_pushboolean(L, value.get<bool>() ? 1 : 0);
        return true;
    case nlohmann::json::value_t::number_integer:
        // Where `lua_Number` is a double, integers beyond 2^53 are rounded to the nearest one it
        // can hold.
        lua_pushnumber(L, static_cast<lua_Number>(value.get<std::int64_t>()));
        return true;
    case nlohmann::json::value_t::number_unsigned:
        lua_pushnumber(L, static_cast<lua_Number>(value.get<std::uint64_t>()));
        return true;
    case nlohmann::json::value_t::number_float:
        lua_pushnumber(L, value.get<double>());
        return true;
    case nlohmann::json::value_t::string:
    {
        const auto& text = value.get_ref<const std::string&>();
        lua_pushlstring(L, text.data(), text.size());
        return true;
    }
    case nlohmann::json::value_t::array:
    {
        lua_createtable(L, static_cast<int>(value.size()), 0);
        // Lua lists start at 1. A null element stores nil but still uses up its position, so
        // [1,null,3] fills only 1 and 3; written back, that table has count 2 and maximum 3 and
        // becomes an object.
        int i = 1;
        for (const auto& element : value)
        {
            const bool ok = Push(L, element, depth + 1);
            lua_rawseti(L, -2, i++);
            if (!ok)
            {
                return false;
            }
        }
        return true;
    }
    case nlohmann::json::value_t::object:
    {
        lua_createtable(L, 0, static_cast<int>(value.size()));
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            // The key goes on first because `lua_rawset` expects it under the value, with the
            // table at -3. It pops both, leaving the table on top for the next member.
            lua_pushlstring(L, it.key().data(), it.key().size());
            const bool ok = Push(L, it.value(), depth + 1);
            lua_rawset(L, -3);
            if (!ok)
            {
                return false;
            }
        }
        return true;
    }
    default:
        // Null arrives here and counts as success. As an object member it stores nil, so the key
        // is simply absent from the Lua table.
        lua_pushnil(L);
        return true;
    }
}

} // namespace korveld::server
