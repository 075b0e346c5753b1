/*
 * Remembers ski setups in an insertion-ordered vector, searched linearly by a key joined from
 * course id and weather number. Set, Get and Deserialize all build that key with MakeKey, so an
 * entry stored one way is found the other. Serialize writes the entries as flat text without
 * escaping, and Deserialize rebuilds the vector from such text after dropping the old content.
 * Pointers from Find go stale once mItems grows or is cleared.
 */
#include "game/model/SkiSettingsCache.h"

#include "engine/core/Log.h"
#include "game/model/TextFields.h"

#include <set>

namespace korveld
{

std::string SkiSettingsCache::MakeKey(std::string_view trackId, WeatherType weather)
{
    // The enumerator's number goes into the key and the saved text, so renumbering WeatherType
    // would attach saved setups to other weathers.
    return std::string(trackId) + std::to_string(static_cast<int>(weather));
}

SkiSettingsCache::Entry* SkiSettingsCache::Find(std::string_view key)
{
    for (Entry& entry : mItems)
    {
        if (entry.Key == key)
        {
            return &entry;
        }
    }
    return nullptr;
}

const SkiSettingsCache::Entry* SkiSettingsCache::Find(std::string_view key) const
{
    return const_cast<SkiSettingsCache*>(this)->Find(key);
}

void SkiSettingsCache::Set(const std::string& trackId, WeatherType weather, const SkiSettings& skiSettings)
{
    // Near-default counts too: 0.335/0.33/0.335 is within 0.01 on each share and is not stored.
    if (skiSettings.IsDefault())
    {
        return;
    }
    // An id such as "a,b" would be written as a four-field record, which Deserialize passes over.
    KV_GUARD_VOID(!textfields::ContainsAny(trackId, ",;"),
                  "ski settings cache: refusing a track id that holds a record separator");
    const std::string key = MakeKey(trackId, weather);
    if (Entry* entry = Find(key))
    {
        entry->Value.SkiSettings.CopyFrom(skiSettings);
        return;
    }
    Entry entry{key, Item{trackId, weather, SkiSettings()}};
    entry.Value.SkiSettings.CopyFrom(skiSettings);
    mItems.push_back(std::move(entry));
}

SkiSettings SkiSettingsCache::Get(std::string_view trackId, WeatherType weather) const
{
    if (const Entry* entry = Find(MakeKey(trackId, weather)))
    {
        return entry->Value.SkiSettings;
    }
    return SkiSettings();
}

std::string SkiSettingsCache::Serialize() const
{
    std::string text;
    for (const Entry& entry : mItems)
    {
        text += entry.Value.TrackId;
        text += ',';
        text += std::to_string(static_cast<int>(entry.Value.Weather));
        text += ',';
        // Whole percents are written, so a share of 0.125 becomes 12 (12.5 rounded half to even)
        // and a reload does not bring the fraction back.
        text += entry.Value.SkiSettings.ToString();
        text += ';';
    }
    return text;
}

int SkiSettingsCache::Deserialize(std::string_view data)
{
    mItems.clear();
    // Keys seen so far; a set keeps the duplicate check linear-logarithmic for large damaged files.
    std::set<std::string> seen;
    int skipped = 0;
    int index = 0;
    for (std::string_view piece : textfields::Split(data, ';'))
    {
        const std::vector<std::string_view> fields = textfields::Split(piece, ',');
        // Other field counts, such as the empty piece after the last ";", are passed over without
        // a warning and do not count as skipped.
        if (fields.size() == 3)
        {
            const auto weather = textfields::ParseInt32(fields[1]);
            // The key is built from the parsed weather, as Set and Get build it: a weather written " 1" or "01"
            // names the same entry as "1" (a key of the text as written could never be found again and would be
            // written back as a duplicate of it).
            std::string key = weather ? MakeKey(fields[0], static_cast<WeatherType>(*weather)) : std::string();
            // Tested before the insert, so the empty placeholder key never enters the set.
            if (!weather)
            {
                engine::Log::Warning("ski settings cache: skipping damaged record " + std::to_string(index) +
                                     ": weather is not a decimal integer");
                ++skipped;
            }
            else if (!seen.insert(key).second)
            {
                engine::Log::Warning("ski settings cache: skipping damaged record " + std::to_string(index) +
                                     ": key repeats an earlier record");
                ++skipped;
            }
            else
            {
                mItems.push_back(Entry{std::move(key), Item{std::string(fields[0]), static_cast<WeatherType>(*weather),
                                                            SkiSettings(fields[2])}});
            }
        }
        ++index;
    }
    return skipped;
}

} // namespace korveld
