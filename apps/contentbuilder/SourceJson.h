#pragma once

#include "engine/assets/JsonFields.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace korveld::content
{

/// Typed reads from one content source file. The JSON library throws when a value has another type than the one
/// asked for, which aborted the build; these answer the fallback instead and note the mistake (the member, what
/// it is and what was expected), and Check() fails the build naming the file and its mistakes.
class SourceJson
{
public:
    /// Mistakes named in Check()'s error; the rest are counted.
    static constexpr std::size_t MAX_LISTED = 8;

    /// Reads of the source file `file` (named in messages).
    explicit SourceJson(std::string file);

    /// Member `key` of `node` as the type of `fallback` (a boolean, a whole number, a number or a text), or
    /// `fallback` when it is missing. Noted when it has another type, or when `node` is no object.
    template <class T> T Value(const nlohmann::json& node, std::string_view key, T fallback)
    {
        if (!node.is_object())
        {
            Note(key, node, "an object holding it");
            return fallback;
        }
        T value = fallback;
        if (engine::JsonFields::Read(node, key, value) == engine::JsonFields::ERead::WrongType)
        {
            Note(key, node[std::string(key)], Expected(fallback));
            return fallback;
        }
        return value;
    }
    std::string Value(const nlohmann::json& node, std::string_view key, const char* fallback)
    {
        return Value(node, key, std::string(fallback));
    }

    /// A value itself (an item of a list) as the type of `fallback`; `what` names it in the note.
    template <class T> T As(const nlohmann::json& value, std::string_view what, T fallback)
    {
        T out = fallback;
        if (!engine::JsonFields::As(value, out))
        {
            Note(what, value, Expected(fallback));
            return fallback;
        }
        return out;
    }

    /// Member `key` of `node` as a list: an empty list when missing; noted (and empty) when it is something else.
    const nlohmann::json& List(const nlohmann::json& node, std::string_view key);
    /// `value` as an object, noted when it is something else; `what` names it.
    bool IsObject(const nlohmann::json& value, std::string_view what);

    /// Notes that `value` (named `what`) is not `expected`.
    void Note(std::string_view what, const nlohmann::json& value, std::string_view expected);

    /// Fails naming the file and the mistakes noted so far.
    engine::Result<void> Check() const;
    bool HasMistakes() const { return mCount > 0; }

private:
    static const char* Expected(bool) { return "a boolean"; }
    static const char* Expected(std::int32_t) { return "a whole number"; }
    static const char* Expected(std::uint32_t) { return "a whole number of 0 or more"; }
    static const char* Expected(float) { return "a number"; }
    static const char* Expected(double) { return "a number"; }
    static const char* Expected(const std::string&) { return "a text"; }

    std::string mFile;
    std::vector<std::string> mMistakes;
    std::size_t mCount = 0;
};

} // namespace korveld::content
