#pragma once

#include "game/model/ModelEnums.h"
#include "game/model/SkiSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// The player's last non-default ski setup per course and weather. The key is the course id followed directly by
/// the weather number ("abc1"). Text form: one "trackId,weather,turning/glide/edges;" record per entry, in insertion
/// order, unescaped (ids never hold ",", ";" or "/"; Set refuses ids that do).
class SkiSettingsCache
{
public:
    struct Item
    {
        std::string TrackId;
        WeatherType Weather = WeatherType::Sun;
        /// The cache's own copy.
        korveld::SkiSettings SkiSettings;
    };

    void Clear() { mItems.clear(); }
    /// Remembers a non-default setup; a default setup changes nothing at all (an earlier setup stays).
    void Set(const std::string& trackId, WeatherType weather, const SkiSettings& skiSettings);
    /// The stored setup for course and weather, or a new default setup (not stored). Copy from it (CopyFrom).
    SkiSettings Get(std::string_view trackId, WeatherType weather) const;

    std::string Serialize() const;
    /// Replaces the content with the records of a text form. A damaged record (weather not a decimal integer,
    /// repeated key) is logged and skipped; the records around it load. An invalid setup text gives the default
    /// setup. Answers the number of records skipped.
    int Deserialize(std::string_view data);

    /// The entries in insertion order with their keys.
    struct Entry
    {
        std::string Key;
        Item Value;
    };
    const std::vector<Entry>& Data() const { return mItems; }
    int Count() const { return static_cast<int>(mItems.size()); }

    /// Course id followed directly by the weather number.
    static std::string MakeKey(std::string_view trackId, WeatherType weather);

private:
    Entry* Find(std::string_view key);
    const Entry* Find(std::string_view key) const;

    std::vector<Entry> mItems;
};

} // namespace korveld
