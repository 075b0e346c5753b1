/*
 * Keeps the application's constants as texts in a map whose keys are lower-cased on writing and on
 * reading. The constructor fills in the defaults, and a later Set of the same key replaces them.
 * Get tells a missing key from an empty text, while GetInt answers 0 for both.
 */
#include "game/core/AppConfig.h"

#include "game/core/InstallationSettings.h"

#include <cctype>
#include <charconv>

namespace korveld
{

AppConfig::AppConfig()
{
    SetupConstants();
}

std::string AppConfig::ToLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        // std::tolower is undefined for negative values, which a plain char above 127 can be,
        // hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

void AppConfig::SetupConstants()
{
    const InstallationSettings& install = InstallationSettings::Current();
    auto setIfGiven = [this](std::string_view key, const std::string& value)
    {
        if (!value.empty())
        {
            Set(key, value);
        }
    };
    Set("CurrentSeason", "1");
    setIfGiven("GuestUser", install.GuestUser);
    setIfGiven("GuestPass", install.GuestPass);
    setIfGiven("TrainerId", install.TrainerId);
    setIfGiven("ForumURL", install.ForumUrl);
    setIfGiven("DiscordURL", install.DiscordUrl);
    Set("CacheGeneratedTextures", "1");
}

void AppConfig::Set(std::string_view key, std::string value)
{
    mData[ToLower(key)] = std::move(value);
}

bool AppConfig::Exists(std::string_view key) const
{
    return mData.count(ToLower(key)) > 0;
}

std::optional<std::string> AppConfig::Get(std::string_view key) const
{
    auto it = mData.find(ToLower(key));
    if (it == mData.end())
    {
        return std::nullopt;
    }
    return it->second;
}

std::int32_t AppConfig::GetInt(std::string_view key) const
{
    auto value = Get(key);
    if (!value)
    {
        return 0;
    }
    std::int32_t number = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    // std::from_chars accepts a minus sign but no plus, so a leading plus is skipped: "+12" gives
    // 12.
    if (begin != end && *begin == '+')
    {
        ++begin;
    }
    auto [ptr, ec] = std::from_chars(begin, end, number);
    // The whole text must be a number in range: "12px" stops before the end and "2147483648"
    // overflows, so both give 0.
    if (ec != std::errc() || ptr != end || begin == end)
    {
        return 0;
    }
    return number;
}

} // namespace korveld
