#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korveld
{

/// Builder of one RPC payload: named scalars, lists of texts and lists of nested sets, written as one JSON object
/// in which every scalar is a JSON string (numbers included).
///
/// The text (`Json`) always lists the scalars first, then the lists, then the nested sets, each group in the order
/// its names were added, whatever the order of the Add calls across groups:
///
///     RpcParams::Create().Add("trackid", "t1").Add("count", 100).Add("ids", std::vector<std::string>{"a", "b"})
///     // {"trackid": "t1","count": "100","ids": ["a", "b"]}
///
/// Every member is separated by "," alone, list elements by ", ", and a blank follows every colon; nothing else is
/// whitespace. Names, values and list elements are escaped as JSON string contents (quotation mark, backslash and
/// control characters below U+0020), so any text comes back unchanged on the server.
///
/// Lists and nested sets handed in as shared pointers are read only when the text is built: a list changed after
/// it was added is written as it stands then. Lists handed in by value are copied.
///
/// A name is unique within its group: adding a name the group already holds logs an error, changes nothing and is
/// remembered as the set's `Error()`; the game-server client sends no set that carries an error. The client adds
/// "appversion" itself when the call is made, so a set is built for one call and not reused.
class RpcParams
{
public:
    using TextList = std::vector<std::string>;
    using ObjectList = std::vector<RpcParams>;

    /// A new empty set.
    static RpcParams Create() { return RpcParams(); }

    RpcParams& Add(std::string_view name, std::string_view value);
    RpcParams& Add(std::string_view name, const char* value) { return Add(name, std::string_view(value)); }
    RpcParams& Add(std::string_view name, const std::string& value) { return Add(name, std::string_view(value)); }
    /// Stored as decimal text.
    RpcParams& Add(std::string_view name, std::int32_t value);
    /// Stored as decimal text, the full 64-bit range.
    RpcParams& Add(std::string_view name, std::int64_t value);
    /// A list of texts, copied now.
    RpcParams& Add(std::string_view name, TextList values);
    /// A list of texts read when the text is built.
    RpcParams& Add(std::string_view name, std::shared_ptr<const TextList> values);
    /// A list of nested sets, copied now.
    RpcParams& Add(std::string_view name, ObjectList objects);
    /// A list of nested sets read when the text is built.
    RpcParams& Add(std::string_view name, std::shared_ptr<const ObjectList> objects);

    /// The JSON text of the set (see class comment); "{}" for an empty set.
    std::string Json() const;
    /// True when the scalar group holds `name`.
    bool HasParam(std::string_view name) const;
    /// The first Add refused so far ("parameter <name> added twice"), in this set or a nested one; empty when
    /// none was.
    std::string Error() const;

    /// Appends `text` to `out` escaped as the contents of a JSON string (without the quotation marks).
    static void AppendEscaped(std::string& out, std::string_view text);

private:
    void Refuse(std::string_view name);
    /// Appends (name, value) to `group` unless the group holds the name.
    template <class Group, class Value> RpcParams& Put(Group& group, std::string_view name, Value value);
    void AppendJson(std::string& out) const;

    std::vector<std::pair<std::string, std::string>> mParams;
    std::vector<std::pair<std::string, std::shared_ptr<const TextList>>> mListParams;
    std::vector<std::pair<std::string, std::shared_ptr<const ObjectList>>> mObjList;
    std::string mError;
};

} // namespace korveld
