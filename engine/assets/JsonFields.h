#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// Typed reads of JSON values from outside data (scene and template files, manifests, materials, settings).
/// The JSON library throws when a value has another type than the one asked for; these never throw: a value of
/// the wrong type, or a number outside the range of the target, is reported and the target keeps its value.
namespace JsonFields
{

/// What a read of one member found.
enum class ERead
{
    /// No such member (or `node` is no object): the target keeps its value.
    Missing,
    /// The member is there with another type, or a number outside the target's range: the target keeps its value.
    WrongType,
    /// The target holds the member's value.
    Read,
};

/// A value as the target type: a boolean; an integer within the target's range (no fraction, never a float
/// such as 2.0); for floats any number within float range; a text. False (and `out` untouched) otherwise.
bool As(const nlohmann::json& value, bool& out);
bool As(const nlohmann::json& value, std::int32_t& out);
bool As(const nlohmann::json& value, std::uint32_t& out);
bool As(const nlohmann::json& value, std::int64_t& out);
bool As(const nlohmann::json& value, float& out);
bool As(const nlohmann::json& value, double& out);
bool As(const nlohmann::json& value, std::string& out);

/// Member `key` of `node` as the target type (see As).
template <class T> ERead Read(const nlohmann::json& node, std::string_view key, T& out)
{
    if (!node.is_object())
        return ERead::Missing;
    auto it = node.find(key);
    if (it == node.end())
        return ERead::Missing;
    return As(*it, out) ? ERead::Read : ERead::WrongType;
}

/// The kind of a value for messages: "an object", "a list", "a text", "a number", "a boolean" or "null".
std::string_view TypeName(const nlohmann::json& value);

} // namespace JsonFields

} // namespace korveld::engine
