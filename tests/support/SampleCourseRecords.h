#pragma once

// The sample courses of area 0 as the course list holds them: one listing record per course of the source tree's
// course index (content/course/courses/index.json), with its course text, race type and start anchor.

#include "game/model/TrackData.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korveld::test_support
{

/// One record per sample course in index order; the id is the course's file name, the name its index name. Empty
/// when `sourceDir` holds no index.
inline std::vector<std::shared_ptr<TrackData>> SampleCourseRecords(const std::string& sourceDir)
{
    std::ifstream file(sourceDir + "/content/course/courses/index.json");
    const nlohmann::json index = nlohmann::json::parse(file, nullptr, false);
    std::vector<std::shared_ptr<TrackData>> out;
    if (!index.is_object())
    {
        return out;
    }
    const std::pair<const char*, TrackRaceType> types[] = {{"Downhill", TrackRaceType::Downhill},
                                                           {"SuperG", TrackRaceType::SuperG},
                                                           {"Slalom", TrackRaceType::Slalom},
                                                           {"Free", TrackRaceType::Free}};
    for (const auto& course : index.value("courses", nlohmann::json::array()))
    {
        auto record = std::make_shared<TrackData>();
        record->TrackName = course.value("name", "");
        record->Id = course.value("file", "");
        record->Data = course.value("text", "");
        for (const auto& [name, type] : types)
        {
            if (course.value("raceType", "") == name)
            {
                record->RaceType = type;
            }
        }
        record->StartId = course.value("startAnchorId", -1);
        out.push_back(record);
    }
    return out;
}

} // namespace korveld::test_support
