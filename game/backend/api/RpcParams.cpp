/*
 * Builds the JSON object text of a set of named parameters. The Add overloads turn their value
 * into text, a list of texts or a list of nested sets, and Put files it in the matching group. A
 * name already held by that group is refused, and Error reports the first refusal. Json writes the
 * groups in a fixed order (texts, text lists, object lists), each in the order of adding, and does
 * so whatever Error holds.
 */
#include "game/backend/api/RpcParams.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace korveld
{

namespace
{
template <class Group> bool Holds(const Group& group, std::string_view name)
{
    return std::any_of(group.begin(), group.end(), [name](const auto& member) { return member.first == name; });
}

void AppendName(std::string& out, std::string_view name)
{
    out += '"';
    RpcParams::AppendEscaped(out, name);
    out += "\": ";
}
} // namespace

void RpcParams::AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    for (const char c : text)
    {
        // Unsigned, because a plain char may be signed: the bytes of a multi-byte UTF-8 character
        // would then be negative, pass the test for < 0x20 and be escaped instead of copied.
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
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
            if (byte < 0x20)
            {
                out += "\\u00";
                out += HEX[byte >> 4];
                out += HEX[byte & 0x0f];
            }
            else
            {
                out += c;
            }
        }
    }
}

// Logs each refusal but keeps only the first message for Error.
void RpcParams::Refuse(std::string_view name)
{
    const std::string message = "parameter " + std::string(name) + " added twice";
    engine::Log::Error("RpcParams: " + message);
    if (mError.empty())
    {
        mError = message;
    }
}

// The first value stays and the refused one is dropped; returning the set either way lets calls be
// chained.
template <class Group, class Value> RpcParams& RpcParams::Put(Group& group, std::string_view name, Value value)
{
    if (Holds(group, name))
    {
        Refuse(name);
        return *this;
    }
    group.emplace_back(std::string(name), std::move(value));
    return *this;
}

RpcParams& RpcParams::Add(std::string_view name, std::string_view value)
{
    return Put(mParams, name, std::string(value));
}

RpcParams& RpcParams::Add(std::string_view name, std::int32_t value)
{
    // Stored as text in the same group as strings, so 5 is written as "5", with quotes.
    return Put(mParams, name, std::to_string(value));
}

RpcParams& RpcParams::Add(std::string_view name, std::int64_t value)
{
    return Put(mParams, name, std::to_string(value));
}

RpcParams& RpcParams::Add(std::string_view name, TextList values)
{
    return Put(mListParams, name, std::make_shared<const TextList>(std::move(values)));
}

RpcParams& RpcParams::Add(std::string_view name, std::shared_ptr<const TextList> values)
{
    // A null list is replaced by an empty one, because Error and AppendJson dereference the stored
    // pointers unchecked; it is written as [].
    return Put(mListParams, name, values ? std::move(values) : std::make_shared<const TextList>());
}

RpcParams& RpcParams::Add(std::string_view name, ObjectList objects)
{
    return Put(mObjList, name, std::make_shared<const ObjectList>(std::move(objects)));
}

RpcParams& RpcParams::Add(std::string_view name, std::shared_ptr<const ObjectList> objects)
{
    return Put(mObjList, name, objects ? std::move(objects) : std::make_shared<const ObjectList>());
}

// The set's own error comes first, then that of the nested sets, searched depth first in the order
// of adding; an empty text means nothing was refused.
std::string RpcParams::Error() const
{
    if (!mError.empty())
    {
        return mError;
    }
    for (const auto& [name, objects] : mObjList)
    {
        for (const RpcParams& nested : *objects)
        {
            std::string error = nested.Error();
            if (!error.empty())
            {
                return error;
            }
        }
    }
    return {};
}

// Looks at texts and numbers only; the name of a list is not found here.
bool RpcParams::HasParam(std::string_view name) const
{
    return Holds(mParams, name);
}

std::string RpcParams::Json() const
{
    std::string out;
    AppendJson(out);
    return out;
}

// Appends to the caller's buffer, so nested sets write themselves in place by recursion. Text "a"
// = 1 and list "b" of x and y give {"a": "1","b": ["x", "y"]}.
void RpcParams::AppendJson(std::string& out) const
{
    out += '{';
    // One flag for the whole object: no separator before the first member, whichever group it belongs to.
    bool separate = false;
    auto beginMember = [&out, &separate](std::string_view name)
    {
        if (separate)
        {
            out += ',';
        }
        separate = true;
        AppendName(out, name);
    };
    for (const auto& [name, value] : mParams)
    {
        beginMember(name);
        out += '"';
        AppendEscaped(out, value);
        out += '"';
    }
    for (const auto& [name, list] : mListParams)
    {
        beginMember(name);
        out += '[';
        for (std::size_t i = 0; i < list->size(); ++i)
        {
            if (i > 0)
            {
                out += ", ";
            }
            out += '"';
            AppendEscaped(out, (*list)[i]);
            out += '"';
        }
        out += ']';
    }
    for (const auto& [name, objects] : mObjList)
    {
        beginMember(name);
        out += '[';
        for (std::size_t i = 0; i < objects->size(); ++i)
        {
            if (i > 0)
            {
                out += ", ";
            }
            (*objects)[i].AppendJson(out);
        }
        out += ']';
    }
    out += '}';
}

} // namespace korveld
