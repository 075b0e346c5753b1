/*
 * Converts JSON values to C++ types strictly: each As overload checks the JSON type and the
 * target's range, and returns false with the output untouched when the value does not fit. The
 * integer overloads share one template, and float builds on double. TypeName words a value's type
 * for messages.
 */
#include "engine/assets/JsonFields.h"

#include <cmath>
#include <limits>

namespace korveld::engine
{

using nlohmann::json;

namespace
{
template <class I> bool AsInteger(const json& value, I& out)
{
    // Tested first because is_number_integer is also true for unsigned values, and one above the
    // int64 range would not survive the signed path. As an example, 3000000000 fits uint32 but is
    // refused for int32.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            return false;
        out = static_cast<I>(v);
        return true;
    }
    if (value.is_number_integer())
    {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::numeric_limits<I>::is_signed)
        {
            if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                return false;
        }
        else if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        {
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    // Floating-point numbers end here, even whole ones: 3.0 is refused, not rounded.
    return false;
}
} // namespace

bool JsonFields::As(const json& value, bool& out)
{
    if (!value.is_boolean())
        return false;
    out = value.get<bool>();
    return true;
}

bool JsonFields::As(const json& value, std::int32_t& out)
{
    return AsInteger(value, out);
}

bool JsonFields::As(const json& value, std::uint32_t& out)
{
    return AsInteger(value, out);
}

bool JsonFields::As(const json& value, std::int64_t& out)
{
    return AsInteger(value, out);
}

// Accepts integers as well; one beyond 53 bits may lose its last digits.
bool JsonFields::As(const json& value, double& out)
{
    if (!value.is_number())
        return false;
    const double v = value.get<double>();
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool JsonFields::As(const json& value, float& out)
{
    double v = 0.0;
    // A double beyond float range has no float value (converting it is undefined).
    if (!As(value, v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(v);
    return true;
}

bool JsonFields::As(const json& value, std::string& out)
{
    if (!value.is_string())
        return false;
    out = value.get<std::string>();
    return true;
}

std::string_view JsonFields::TypeName(const json& value)
{
    switch (value.type())
    {
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "a text";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    case json::value_t::null:
    case json::value_t::discarded:
    case json::value_t::binary:
        break;
    }
    // Null, discarded and binary values all share this answer.
    return "null";
}

} // namespace korveld::engine
