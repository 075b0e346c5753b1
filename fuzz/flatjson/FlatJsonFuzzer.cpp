// Feeds arbitrary bytes to the flat JSON reader: every entry point must answer (possibly empty) values without
// crashing, over-reading or looping, and the nested texts it hands out must parse again. The reader (on simdjson)
// is also checked against an independent JSON parser (nlohmann-json): both must accept and reject the same texts
// and agree on the members they read.
#include "engine/core/Log.h"
#include "game/model/util/JsonHelper.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using korveld::JsonHelper;

namespace
{

void Exercise(const JsonHelper::ParsedObject& object, int depth)
{
    for (const auto& [key, value] : object.Entries())
    {
        (void)object.Get(key, "");
        (void)object.Get(key, std::int32_t{0});
        (void)object.Get(key, std::int64_t{0});
        (void)object.Get(key, 0.0);
        (void)object.Get(key, false);
        if (depth < 3 && !value.empty() && (value.front() == '{' || value.front() == '['))
        {
            for (const auto& element : object.GetObjectArray(key))
            {
                Exercise(element, depth + 1);
            }
            Exercise(JsonHelper::ParseJsonObject(value), depth + 1);
        }
    }
    (void)object.ToString();
}

int Depth(const nlohmann::json& value)
{
    int deepest = 0;
    if (value.is_structured())
    {
        for (const auto& child : value)
        {
            deepest = std::max(deepest, Depth(child));
        }
        return deepest + 1;
    }
    return 0;
}

void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

/// The reader must agree with the reference parser on every object it accepts.
void CompareWithReference(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
    {
        return; // the reference parser takes a NUL byte for the end of the text
    }
    nlohmann::json reference;
    try
    {
        reference = nlohmann::json::parse(text.begin(), text.end());
    }
    catch (const nlohmann::json::out_of_range&)
    {
        return; // a number beyond double range: the reference rejects it, the reader keeps its text
    }
    catch (const nlohmann::json::parse_error&)
    {
        Check(JsonHelper::ParseJsonObject(text).Count() == 0);
        Check(JsonHelper::SplitJsonArray(text).empty());
        return;
    }
    if (Depth(reference) >= JsonHelper::MAX_DEPTH)
    {
        return; // deeper than the reader accepts
    }
    const auto object = JsonHelper::ParseJsonObject(text);
    if (!reference.is_object())
    {
        Check(object.Count() == 0);
        if (reference.is_array())
        {
            Check(JsonHelper::SplitJsonArray(text).size() == reference.size());
            Check(JsonHelper::ParseJsonObjectArray(text).size() == reference.size());
        }
        return;
    }
    Check(object.Count() == reference.size());
    for (const auto& [key, value] : reference.items())
    {
        const std::string* kept = object.Find(key);
        Check(kept != nullptr);
        if (value.is_string())
        {
            Check(*kept == value.get_ref<const std::string&>());
        }
        else if (value.is_boolean())
        {
            Check(*kept == (value.get<bool>() ? "true" : "false"));
        }
        else if (value.is_null())
        {
            Check(*kept == "null");
        }
        else if (value.is_number_integer() && !value.is_number_unsigned())
        {
            Check(object.Get(key, std::int64_t{12345}) == value.get<std::int64_t>());
        }
        else if (value.is_number_float())
        {
            const double expected = value.get<double>();
            if (std::fabs(expected) > 1e-300)
            {
                Check(object.Get(key, 0.5) == expected);
            }
        }
        else if (value.is_structured())
        {
            // The kept text parses back to the same value.
            Check(nlohmann::json::parse(*kept) == value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool muted = []
    {
        korveld::engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)muted;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)JsonHelper::SplitJsonArray(text);
    Exercise(JsonHelper::ParseJsonObject(text), 0);
    for (const auto& element : JsonHelper::ParseJsonObjectArray(text))
    {
        Exercise(element, 1);
    }
    if (const auto reply = JsonHelper::ParseHttpRequestReply(text))
    {
        Exercise(*reply, 1);
    }
    CompareWithReference(text);
    return 0;
}
