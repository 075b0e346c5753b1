/*
 * Holds remote settings as texts and converts them only when a getter asks. Loading runs from
 * LoadFromFile through LoadFromText to SetValues, and only the last step touches the stored map,
 * so a failure on the way leaves the earlier values in place. The getters never report an error: a
 * missing or unconvertible value yields the caller's default.
 */
#include "engine/platform/RemoteConfig.h"

#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace korveld::engine
{

void RemoteConfig::SetValues(std::map<std::string, std::string, std::less<>> values)
{
    // The whole map is replaced, not merged: a key absent from the new set is gone afterwards.
    mValues = std::move(values);
    mLastFetchSucceeded = true;
}

Result<void> RemoteConfig::LoadFromFile(const std::filesystem::path& file)
{
    auto contents = AtomicFile::Read(file, MAX_FILE_BYTES);
    // Read reports a missing file as a success with exists unset, so both cases need a test;
    // Error() is asked for only when the read itself failed.
    if (!contents || !contents.Value().exists)
    {
        mLastFetchSucceeded = false;
        const std::string reason = contents ? "no such file" : contents.Error();
        Log::Warning("Remote configuration not loaded from " + file.string() + ": " + reason);
        return Result<void>::Fail(reason);
    }
    return LoadFromText(contents.Value().bytes);
}

Result<void> RemoteConfig::LoadFromText(std::string_view json)
{
    // The last argument turns exceptions off; bad JSON comes back as a discarded value instead.
    const auto parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
    {
        mLastFetchSucceeded = false;
        Log::Warning("Remote configuration is not a JSON object; previous values kept");
        return Result<void>::Fail("remote configuration is not a JSON object");
    }
    // Collected apart from mValues. An empty object is a valid fetch and clears all the values.
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : parsed.items())
    {
        if (value.is_string())
        {
            values[key] = value.get<std::string>();
        }
        else if (value.is_number() || value.is_boolean())
        {
            // The number 5 becomes "5" and true becomes "true", forms that GetInt and GetBool read
            // back.
            values[key] = value.dump();
        }
    }
    SetValues(std::move(values));
    return Result<void>::Ok();
}

bool RemoteConfig::HasKey(std::string_view key) const
{
    return mValues.find(key) != mValues.end();
}

std::string RemoteConfig::GetString(std::string_view key, std::string_view defaultValue) const
{
    const auto it = mValues.find(key);
    return it != mValues.end() ? it->second : std::string(defaultValue);
}

std::int32_t RemoteConfig::GetInt(std::string_view key, std::int32_t defaultValue) const
{
    const auto it = mValues.find(key);
    if (it == mValues.end() || it->second.empty())
    {
        return defaultValue;
    }
    std::int32_t value = 0;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" gives 12, but "12.5" stops at the point and
    // "3000000000" is out of range, so both give the default.
    return (error == std::errc() && end == text.data() + text.size()) ? value : defaultValue;
}

float RemoteConfig::GetFloat(std::string_view key, float defaultValue) const
{
    const auto it = mValues.find(key);
    if (it == mValues.end() || it->second.empty())
    {
        return defaultValue;
    }
    float value = 0.0f;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // As in GetInt, trailing characters void the number: "1.5" is read, "1.5x" gives the default.
    return (error == std::errc() && end == text.data() + text.size()) ? value : defaultValue;
}

bool RemoteConfig::GetBool(std::string_view key, bool defaultValue) const
{
    const auto it = mValues.find(key);
    if (it == mValues.end())
    {
        return defaultValue;
    }
    std::string lower = it->second;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "true" || lower == "1")
    {
        return true;
    }
    if (lower == "false" || lower == "0")
    {
        return false;
    }
    return defaultValue;
}

} // namespace korveld::engine
