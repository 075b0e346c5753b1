#pragma once

#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/core/Result.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackDefinition.h"
#include "game/model/WeatherSetting.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korveld::engine
{
class Scene;
} // namespace korveld::engine

namespace korveld::content
{

/// Anchor ids of the sample ski area (area 0). Courses refer to them through their start and end anchor ids.
namespace AreaAnchors
{
constexpr std::int32_t START_DOWNHILL = 1;
constexpr std::int32_t START_SUPERG = 2;
constexpr std::int32_t START_SLALOM = 3;
constexpr std::int32_t START_FREERIDE = 4;
/// Finish of the main slope (downhill and super-G) and of the bowl (slalom).
constexpr std::int32_t FINISH_MAIN = 1;
constexpr std::int32_t FINISH_BOWL = 2;
} // namespace AreaAnchors

/// One sample course: its index entry and the definition it encodes.
struct SampleCourse
{
    std::string name;
    /// File under courses/ holding the same course text.
    std::string file;
    TrackRaceType raceType = TrackRaceType::Free;
    std::int32_t startAnchorId = -1;
    std::int32_t endAnchorId = -1;
    /// The ski area the course runs on (the index's "area").
    std::int32_t areaId = 0;
    /// The course text (Base64 of the version 4 block).
    std::string text;
};

/// The editor limits a sample course must respect; all zero for free ride. Metres.
struct CourseLimits
{
    float minDrop = 0.0f;
    float maxDrop = 0.0f;
    /// Horizontal distance between consecutive gated control points.
    float minGateDist = 0.0f;
    float maxGateDist = 0.0f;
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
};

/// The limits of the track editor for `raceType`.
CourseLimits LimitsFor(TrackRaceType raceType);

/// Builds the four sample courses of area 0 (downhill, super-G, slalom in the bowl, free ride) from control
/// points laid on the terrain height function. Deterministic: the same settings give the same texts.
std::vector<SampleCourse> GenerateSampleCourses(const AreaTerrainSettings& settings);

/// Checks a decoded course against the limits of its discipline: drop, gate spacing (between consecutive
/// visible gates, measured on the ground plane; a vertical slalom gate may stand as close as 0.75 m plus half
/// its width) and widths. Answers the first violation as an error.
engine::Result<void> CheckCourseLimits(const TrackDefinition& track, TrackRaceType raceType);

/// Reads the course index (courses/index.json under the course source folder).
engine::Result<std::vector<SampleCourse>> ReadCourseIndex(const std::filesystem::path& courseSource);

/// The course index as JSON text (what courses/index.json holds).
std::string CourseIndexJson(const std::vector<SampleCourse>& courses);

/// Writes the course index and one text file per course into `folder` (created when missing); this is how
/// content/course/courses is made from GenerateSampleCourses.
engine::Result<void> WriteSampleCourses(const std::vector<SampleCourse>& courses, const std::filesystem::path& folder);

/// Adds the start, finish and point-of-interest anchors of area `areaId` to its scene (only area 0 has them;
/// other areas are left unchanged).
void AddCourseAnchors(int areaId, const AreaTerrainSettings& settings, engine::Scene& scene);

/// The weather looks of weather.json in the course source folder.
engine::Result<std::vector<WeatherSetting>> ReadWeatherLooks(const std::filesystem::path& courseSource);

/// The terrain layer mask and the course layer number of race_renderers.json in the course source folder.
struct CourseLayers
{
    std::uint32_t terrainMask = 0;
    int trackLayer = 0;
};
engine::Result<CourseLayers> ReadCourseLayers(const std::filesystem::path& courseSource);

/// Builds the "course_shared" bundle: one template per race renderer with its materials per weather and pole
/// templates (from race_renderers.json) and the sample course texts. Appends the bundle's file name to
/// `bundleNames`.
engine::Result<void> BuildCourseContent(const std::filesystem::path& courseSource, const std::filesystem::path& bundles,
                                        std::vector<std::string>& bundleNames);

} // namespace korveld::content
