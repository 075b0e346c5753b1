/*
 * Turns hand-written JSON sources and recorded replay files into one SeedDocument holding game
 * data, trainer and guest entries, news and image lists. Build loads the four JSON sources first,
 * then fills the document section by section, with lookup maps carrying results forward: areas
 * give versions to tracks, tracks give ids to rankings, challenges and ad placements, and trainer
 * runs give the times from which collection levels are computed. The sections therefore have to
 * stay in this order. A source that cannot be used or a course name that cannot be resolved in
 * tracks, runs or challenges ends the build with a failed Result instead of a partial document.
 */
#include "server/seed/SeedBuilder.h"

#include "engine/prefs/AtomicFile.h"
#include "game/race/input/InputStream.h"
#include "server/store/TextUtil.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace korveld::server
{

namespace
{

using Json = nlohmann::json;
using R = engine::Result<SeedDocument>;

constexpr std::size_t MAX_SOURCE_BYTES = 8u * 1024u * 1024u;
// The 64-bit type matters: day counts from the seed are ints, and 30 days is already 2,592,000,000
// ms, more than a 32-bit int can hold.
constexpr std::int64_t DAY_MS = 24ll * 3600ll * 1000ll;
/// 1,200,000 ms stands for a missing finish time.
constexpr std::int32_t NO_FINISH_MS = 1200000;
/// Level times are rounded to whole hundredths.
constexpr double LEVEL_ROUNDING_MS = 10.0;

// A failed read and an absent file give the same error. The root must be an object because the
// callers look up keys on it with value().
engine::Result<Json> ReadJson(const std::filesystem::path& file)
{
    auto contents = engine::AtomicFile::Read(file, MAX_SOURCE_BYTES);
    if (!contents || !contents.Value().exists)
    {
        return engine::Result<Json>::Fail("seed source missing: " + file.string());
    }
    // With the last argument false, malformed text yields a discarded value instead of an
    // exception, so the check below can turn it into a failed Result.
    Json json = Json::parse(contents.Value().bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
    {
        return engine::Result<Json>::Fail("seed source is not a JSON object: " + file.string());
    }
    return engine::Result<Json>::Ok(std::move(json));
}

// Matching is exact, including case; an unknown name gives -1, which Build rejects for any course
// that the seed lists as a track.
int RaceTypeNumber(const std::string& name)
{
    static const std::map<std::string, int> numbers = {{"Downhill", 0}, {"SuperG", 1}, {"Slalom", 2}, {"Free", 3}};
    auto found = numbers.find(name);
    return found != numbers.end() ? found->second : -1;
}

// What the track section needs from one entry of the course index, kept under the course's name
// until the seed asks for it.
struct Course
{
    std::string Text;
    int RaceType = -1;
    int AreaId = 0;
};

} // namespace

engine::Result<Json> SeedBuilder::ReadSeedFile(const std::filesystem::path& sourceFolder)
{
    return ReadJson(sourceFolder / "content" / "server" / "seed.json");
}

// The caller supplies the clock through nowMs, so the same sources, trainer id and time give the
// same document. Competition dates and news times are all relative to that value.
engine::Result<SeedDocument> SeedBuilder::Build(const std::filesystem::path& sourceFolder, const std::string& trainerId,
                                                std::int64_t nowMs)
{
    auto seedFile = ReadSeedFile(sourceFolder);
    auto items = ReadJson(sourceFolder / "content" / "server" / "items.json");
    auto areas = ReadJson(sourceFolder / "content" / "core" / "areacatalogue.json");
    auto courses = ReadJson(sourceFolder / "content" / "course" / "courses" / "index.json");
    // All four reads have already run; the first failure in this order is the one reported. The
    // error is rewrapped because the reads return a Result of Json, not of SeedDocument.
    for (const auto* read : {&seedFile, &items, &areas, &courses})
    {
        if (!*read)
        {
            return R::Fail(read->Error());
        }
    }
    const Json& seed = seedFile.Value();
    SeedDocument doc;
    doc.Trainer = seed.value("trainer", Json::object());
    doc.Guest = seed.value("guest", Json::object());
    const std::string trainerName = doc.Trainer.value("username", "Trainer");
    // A reference into doc, so every section written through it is already in place when doc is
    // moved out at the end.
    Json& game = doc.Game;
    game["version"] = seed.value("version", 1);

    // Tracks copy the version of their area from this map; an area id that the catalogue lacks
    // reads as version 0.
    std::map<int, int> areaVersions;
    game["areas"] = Json::array();
    for (const Json& area : areas.Value().value("areas", Json::array()))
    {
        const int id = area.value("id", -1);
        areaVersions[id] = area.value("version", 0);
        game["areas"].push_back({{"id", id}, {"name", area.value("name", "")}, {"version", areaVersions[id]}});
    }

    game["items"] = Json::array();
    for (const Json& item : items.Value().value("items", Json::array()))
    {
        game["items"].push_back({{"id", item.value("id", -1)}, {"name", item.value("name", "")},
                                 {"type", item.value("type", 0)}});
    }
    game["starter_inventory"] = seed.value("starter_inventory", Json::array());
    game["codes"] = seed.value("codes", Json::array());
    game["config"] = seed.value("config", Json::array());
    // Added after the seed's own config entries, since the trainer's id comes from the caller and
    // not from the seed file.
    game["config"].push_back({{"key", "TrainerId"}, {"value", trainerId}});

    std::map<std::string, Course> byName;
    // The index states one area for the whole file, so every course in it gets the same AreaId.
    const int courseArea = courses.Value().value("area", 0);
    for (const Json& course : courses.Value().value("courses", Json::array()))
    {
        // If two courses share a name, the later one replaces the earlier.
        byName[course.value("name", "")] =
            Course{course.value("text", ""), RaceTypeNumber(course.value("raceType", "")), courseArea};
    }
    // Maps course name to track id. The seed refers to courses by name, while the generated rows
    // refer to them by id.
    std::map<std::string, std::string> trackIds;
    game["tracks"] = Json::array();
    for (const Json& track : seed.value("tracks", Json::array()))
    {
        const std::string name = track.value("name", "");
        auto found = byName.find(name);
        // Only types 0 to 2 are accepted: a "Free" course (3) or one with an unknown type (-1)
        // fails just like a missing course.
        if (found == byName.end() || found->second.RaceType < 0 || found->second.RaceType > 2)
        {
            return R::Fail("seed course not found among the sample courses: " + name);
        }
        trackIds[name] = track.value("id", "");
        game["tracks"].push_back({{"id", trackIds[name]},
                                  {"creator_id", trainerId},
                                  {"creator_name", trainerName},
                                  {"areaid", found->second.AreaId},
                                  {"racetype", found->second.RaceType},
                                  {"name", name},
                                  {"version", areaVersions[found->second.AreaId]},
                                  {"data", found->second.Text}});
    }

    // Stays 1 when the config has no CurrentSeason entry.
    std::int32_t openSeason = 1;
    for (const Json& entry : game["config"])
    {
        if (entry.value("key", "") == "CurrentSeason")
        {
            const std::string value = entry.value("value", "");
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), openSeason);
            // The whole string has to be a positive number: "3" passes, while "3x" stops before
            // the end and fails, as do "0" and an empty value.
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || openSeason <= 0)
            {
                return R::Fail("seed config CurrentSeason is not a season: " + value);
            }
        }
    }
    std::map<std::string, std::int32_t> trainerTimes;
    game["rankings"] = Json::array();
    for (const Json& run : seed.value("trainer_runs", Json::array()))
    {
        const std::string name = run.value("track", "");
        auto contents = engine::AtomicFile::Read(sourceFolder / run.value("replay", ""), MAX_SOURCE_BYTES);
        // The run's course must also be among the tracks added above, because its ranking rows
        // need that track's id.
        if (!contents || !contents.Value().exists || trackIds.count(name) == 0)
        {
            return R::Fail("trainer run missing: " + run.value("replay", std::string()));
        }
        std::string text = contents.Value().bytes;
        // Trailing line breaks are dropped before parsing, and the same trimmed text is what the
        // ranking rows store as the replay.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        {
            text.pop_back();
        }
        InputStream replay(text);
        // An invalid replay counts as time 0, so one range check covers both cases: only 1 to
        // 1,199,999 ms is accepted.
        const std::int32_t finish = replay.IsValid() ? replay.FinishTimeMsec() : 0;
        if (finish <= 0 || finish >= NO_FINISH_MS)
        {
            return R::Fail("trainer run has no finish time: " + run.value("replay", std::string()));
        }
        // Kept for the level times of collections below, which is why runs are handled before
        // challenges.
        trainerTimes[name] = finish;
        // Season 0 holds the trainer's ghost for collections and tutorials; the open ranking of the current
        // season lists the same run, so a new player races it and finds it beside their own time.
        for (const std::int32_t season : {0, openSeason})
        {
            game["rankings"].push_back({{"trackid", trackIds[name]},
                                        {"userid", trainerId},
                                        {"username", trainerName},
                                        {"time", finish},
                                        {"replay", text},
                                        {"weather", run.value("weather", 0)},
                                        {"season", season},
                                        {"country", doc.Trainer.value("country", "")}});
        }
    }

    std::map<std::string, std::string> challengeIds;
    game["challenges"] = Json::array();
    for (const Json& entry : seed.value("challenges", Json::array()))
    {
        const int flags = entry.value("flags", 0);
        // Compares whole values, not bits: only exactly 5 or 6 makes a collection, and any other
        // value makes a competition with dates.
        const bool collection = flags == 5 || flags == 6;
        Json races = Json::array();
        // Numbers the events within one challenge from 0. Events with two courses and then one
        // give races with eventid 0, 0, 1 and racecount 2, 2, 1.
        int eventId = 0;
        for (const Json& event : entry.value("events", Json::array()))
        {
            const Json names = event.value("tracks", Json::array());
            for (const Json& nameJson : names)
            {
                const std::string name = nameJson.get<std::string>();
                if (trackIds.count(name) == 0)
                {
                    return R::Fail("seed competition names an unknown course: " + name);
                }
                // These two fields have a double meaning: level times in ms for a collection,
                // points in time for any other challenge.
                std::int64_t start = 0;
                std::int64_t end = 0;
                if (collection)
                {
                    // Level times: the trainer's time with some slack, rounded to hundredths.
                    const double trainer = trainerTimes.count(name) != 0 ? trainerTimes[name] : 0;
                    auto level = [&](const char* factor)
                    {
                        // Dividing, rounding and multiplying back gives whole hundredths: a
                        // trainer time of 61,234 ms with factor 1.1 is 67,357.4, which becomes
                        // 6,736 hundredths and so 67,360 ms.
                        return static_cast<std::int64_t>(std::round(trainer * event.value(factor, 0.0) /
                                                                    LEVEL_ROUNDING_MS) *
                                                         LEVEL_ROUNDING_MS);
                    };
                    start = level("level2_factor");
                    end = level("level3_factor");
                }
                else
                {
                    // Day offsets count from nowMs and may be negative: -1 and 6 give a
                    // competition that opened a day ago and ends in six days. Without them it runs
                    // from now for one day.
                    start = nowMs + event.value("start_days", 0) * DAY_MS;
                    end = nowMs + event.value("end_days", 1) * DAY_MS;
                }
                races.push_back({{"trackid", trackIds[name]},
                                 {"eventid", eventId},
                                 {"racecount", names.size()},
                                 {"weather", event.value("weather", 0)},
                                 {"showweather", 1},
                                 {"starttime", start},
                                 {"endtime", end}});
            }
            ++eventId;
        }
        challengeIds[entry.value("name", "")] = entry.value("id", "");
        // The description is stored URL-encoded, while the name is stored as read.
        game["challenges"].push_back({{"id", entry.value("id", "")},
                                      {"creator_id", trainerId},
                                      {"creator_name", trainerName},
                                      {"name", entry.value("name", "")},
                                      {"description", TextUtil::UrlEncode(entry.value("description", ""))},
                                      {"flags", flags},
                                      {"accepttype", entry.value("accepttype", 0)},
                                      {"showweather", entry.value("showweather", 1)},
                                      {"races", races},
                                      {"rewards", entry.value("rewards", Json::array())}});
    }

    // A set, so an image shared by several placements is listed once.
    std::set<std::string> adImages;
    game["adplacements"] = Json::array();
    for (const Json& placement : seed.value("adplacements", Json::array()))
    {
        const std::string challenge = placement.value("challenge", "");
        const std::string track = placement.value("track", "");
        adImages.insert(placement.value("image", ""));
        // The seed names its challenge and track, and both are swapped for ids here; an empty name
        // stays empty. This needs the id maps from the sections above to be complete.
        game["adplacements"].push_back(
            {{"slotid", placement.value("slotid", -1)},
             {"areaid", placement.value("areaid", -1)},
             {"challengeid", challenge.empty() ? std::string() : challengeIds[challenge]},
             {"trackid", track.empty() ? std::string() : trackIds[track]},
             {"countrycode", placement.value("countrycode", "")},
             {"image", placement.value("image", "")}});
    }

    std::set<std::string> newsImages;
    doc.News = {{"items", Json::array()}};
    std::int64_t age = 0;
    for (const Json& item : seed.value("news", Json::array()))
    {
        Json news = item;
        // Places the items one day apart in file order, so the newest belongs first in the seed:
        // the third item gets nowMs minus 172,800,000. A time_ms already in the item is
        // overwritten.
        news["time_ms"] = nowMs - age * DAY_MS;
        ++age;
        if (!item.value("image", "").empty())
        {
            newsImages.insert(item.value("image", ""));
        }
        doc.News["items"].push_back(std::move(news));
    }
    doc.Images = {{"news", Json(newsImages)}, {"ads", Json(adImages)}};
    return R::Ok(std::move(doc));
}

} // namespace korveld::server
