#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korveld
{

/// The application constants: a case-insensitive table of texts that starts with a few built-in values and that
/// the server's application configuration extends or overrides after login. Keys are stored lower-cased.
class AppConfig
{
public:
    /// An empty table filled by SetupConstants.
    AppConfig();

    /// Stores `value` under the lower-cased key, replacing an earlier value.
    void Set(std::string_view key, std::string value);
    bool Exists(std::string_view key) const;
    /// The value, or none (distinct from the empty text) when the key is missing.
    std::optional<std::string> Get(std::string_view key) const;
    /// Get parsed as a decimal 32-bit integer; 0 when missing or not a number.
    std::int32_t GetInt(std::string_view key) const;

    /// Key to value, keys lower-cased.
    const std::map<std::string, std::string>& Data() const { return mData; }

    static std::string ToLower(std::string_view text);

private:
    /// "CurrentSeason" "1", the guest account, trainer id and community links from the installation settings
    /// (left out when the installation has none), "CacheGeneratedTextures" "1".
    void SetupConstants();

    std::map<std::string, std::string> mData;
};

} // namespace korveld
