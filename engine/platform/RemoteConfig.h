#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// Remote configuration values: texts by key, fed by a fetch (a JSON file of a flat object, or tests). Readers
/// see the values of the last successful fetch; a failed fetch keeps them and clears LastFetchSucceeded.
class RemoteConfig
{
public:
    /// Largest file LoadFromFile reads (bytes).
    static constexpr std::size_t MAX_FILE_BYTES = 1024u * 1024u;

    /// Replaces the values, as a successful fetch.
    void SetValues(std::map<std::string, std::string, std::less<>> values);
    /// Reads a JSON object whose members are texts, numbers or booleans (numbers and booleans are kept as their
    /// JSON text, "true"/"false"); other members are skipped. A missing or damaged file is a failed fetch.
    Result<void> LoadFromFile(const std::filesystem::path& file);
    /// Parses `json` as LoadFromFile does.
    Result<void> LoadFromText(std::string_view json);
    /// Records a failed fetch (values kept).
    void MarkFetchFailed() { mLastFetchSucceeded = false; }

    /// True when the last fetch succeeded.
    bool LastFetchSucceeded() const { return mLastFetchSucceeded; }
    bool HasKey(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    /// The value as a decimal 32-bit integer; the default when missing or not an integer.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    /// The value as a float; the default when missing or not a number.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    /// "true"/"1" and "false"/"0" (any case); the default otherwise.
    bool GetBool(std::string_view key, bool defaultValue = false) const;

private:
    std::map<std::string, std::string, std::less<>> mValues;
    bool mLastFetchSucceeded = false;
};

} // namespace korveld::engine
