/*
 * Produces the course data of the test area and the bundles made from it. One path lays the sample
 * courses on the terrain, checks their limits, and writes them as text files plus an index that is
 * later read back. A second places start, finish and interest points in a scene, at the same
 * coordinates the courses use. BuildCourseContent turns race_renderers.json into renderer
 * templates, packs them with the course texts into one bundle, then copies the templates into the
 * race scene for a second. The template scene must therefore stay alive until that scene is built.
 * Mistakes in the source values collect in a SourceJson and surface at its Check.
 */
#include "apps/contentbuilder/CourseContent.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/CoreComponents.h"
#include "game/core/RaceSceneSetup.h"

#include "apps/contentbuilder/BundleBuilder.h"
#include "apps/contentbuilder/RaceDressingContent.h"
#include "apps/contentbuilder/SourceJson.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/CourseComponents.h"
#include "game/course/DoublePoleFlagSim.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/FinishArea.h"
#include "game/course/FinishPosition.h"
#include "game/course/FinishSpline.h"
#include "game/course/Flag.h"
#include "game/course/FreeTrackRenderer.h"
#include "game/course/PoiPosition.h"
#include "game/course/SinglePoleFlagSim.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/course/StartArea.h"
#include "game/course/StartPosition.h"
#include "game/course/SuperGTrackRenderer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

namespace korveld::content
{

using namespace korveld::engine;
using nlohmann::json;
namespace fs = std::filesystem;
using EGateType = TrackDefinition::EGateType;

namespace
{
// 1u << 20 is 1048576, passed to AtomicFile::Read as the size limit for the course index.
constexpr size_t MAX_INDEX_SIZE = 1u << 20;

// The result goes straight into a JSON string, which cannot be built from a null pointer, so a
// race type without a name is written as "Free".
const char* RaceTypeName(TrackRaceType type)
{
    const char* name = ToString(type);
    return name != nullptr ? name : "Free";
}

/// A course laid down the fall line: control point i sits at z = zStart + (zEnd - zStart) i / count and swings
/// sideways by amplitude sin(i frequency) around a centre line running from xStart to xEnd; start and finish sit
/// on the centre line (under their anchors). Heights come from the terrain function.
struct CourseLayout
{
    // Heights grow with z here, so a course that runs downhill has zStart above zEnd and its
    // spacing in z is negative. The generator fills these members by position in braces; a
    // reordered or inserted member shifts the values of every sample course.
    float xStart = 0.0f;
    float xEnd = 0.0f;
    float zStart = 0.0f;
    float zEnd = 0.0f;
    // Number of intervals, not of points: a layout yields count + 1 control points, numbered 0 to
    // count. It must be at least 1, because LayoutPoint divides by it.
    int count = 0;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float width = 0.0f;
    /// Swing alternately full left and full right instead of along the sine (slalom).
    bool alternate = false;
};

// Takes the height from AreaHeight at (x, z), so courses and anchors given the same x and z land
// on the same point of the terrain.
Vector3 OnGround(const AreaTerrainSettings& settings, float x, float z)
{
    return Vector3(x, AreaHeight(settings, x, z), z);
}

// Works out one control point from its number alone, so points can be computed in any order. For
// the downhill layout, i = 1 gives z = 2450 - 2110 / 31 = 2381.9 and x = 1000 + 80 sin(0.7) =
// 1051.5; the height is then looked up there.
Vector3 LayoutPoint(const AreaTerrainSettings& settings, const CourseLayout& layout, int i)
{
    // Both operands are converted first; an integer division would give 0 for every point before
    // the last.
    float f = static_cast<float>(i) / static_cast<float>(layout.count);
    float z = layout.zStart + (layout.zEnd - layout.zStart) * f;
    // The start and the finish sit on the centre line, under their anchors.
    float swing = layout.alternate ? (i % 2 == 0 ? -1.0f : 1.0f) : std::sin(static_cast<float>(i) * layout.frequency);
    // This must come after the swing is chosen, since it overrides both modes. Without it an
    // alternating course would start at -1 times the amplitude, 4 m beside its start anchor for
    // the slalom.
    if (i == 0 || i == layout.count)
        swing = 0.0f;
    // The centre line moves linearly from xStart to xEnd. The Super-G drifts from 900 to 1000 over
    // 36 steps, about 2.8 m per gate, with its swing added on top.
    float centre = layout.xStart + (layout.xEnd - layout.xStart) * f;
    return OnGround(settings, centre + layout.amplitude * swing, z);
}

/// Start and finish are hidden points; every control point between is a gate of `gateType`, with split times at
/// the thirds of the course.
TrackDefinition LayCourse(const AreaTerrainSettings& settings, const CourseLayout& layout, EGateType gateType,
                          std::int32_t startAnchor, std::int32_t endAnchor, bool splits)
{
    // The start anchor is set on construction and the end anchor right after; Entry later copies
    // both from the track, so the index and the course text name the same anchors.
    TrackDefinition track(startAnchor);
    track.EndAnchorId = endAnchor;
    const Vector3 up = Vector3::Up();
    for (int i = 0; i <= layout.count; ++i)
    {
        bool ends = i == 0 || i == layout.count;
        // Integer division picks the gates: with 31 intervals the splits fall on 10 and 20, with
        // 36 on 12 and 24. The test against `ends` keeps a split off the hidden start and finish
        // on very short layouts, where a third can round down to 0.
        bool split = splits && !ends && (i == layout.count / 3 || i == (2 * layout.count) / 3);
        track.AddControlPoint(LayoutPoint(settings, layout, i), up, ends ? EGateType::Hidden : gateType, split,
                              layout.width, 0.0f);
    }
    return track;
}

// Serialises the track at the time of the call, so any edits to its control points, such as the
// slalom's combination, have to be finished before. The area id is left at the default of
// SampleCourse.
SampleCourse Entry(std::string name, std::string file, TrackRaceType type, const TrackDefinition& track)
{
    SampleCourse course;
    course.name = std::move(name);
    course.file = std::move(file);
    course.raceType = type;
    course.startAnchorId = track.StartAnchorId;
    course.endAnchorId = track.EndAnchorId;
    course.text = track.Serialize();
    return course;
}

// Measures between the 2D positions of the points, so the limits on gate distance compare plan
// distances and not the longer way along the slope.
float GroundDistance(const TrackDefinition::ControlPoint& a, const TrackDefinition::ControlPoint& b)
{
    return Vector2::Distance(a.Position2d(), b.Position2d());
}
} // namespace

// Gives the ranges that CheckCourseLimits tests, for drop, gate distance and gate width. The
// braces fill CourseLimits by position, so its member order and these rows have to change
// together. The sample layouts are tuned to these numbers; after a change to either, check the
// samples again.
CourseLimits LimitsFor(TrackRaceType raceType)
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return {450.0f, 1100.0f, 20.0f, 100.0f, 5.0f, 20.0f};
    case TrackRaceType::SuperG:
        return {400.0f, 650.0f, 15.0f, 70.0f, 6.0f, 10.0f};
    case TrackRaceType::Slalom:
        return {140.0f, 220.0f, 6.0f, 13.0f, 4.0f, 6.0f};
    case TrackRaceType::Free:
        break;
    }
    // Free rides, and any value outside the enumeration, get a value-initialised set.
    // CheckCourseLimits does not use it for free rides, as it returns before the first comparison.
    return {};
}

// Builds the four samples from fixed layouts, so their shape depends on nothing but the terrain
// settings. The first and last x and z of each layout are repeated in AddCourseAnchors; moving a
// start or finish here means moving its anchor there too.
std::vector<SampleCourse> GenerateSampleCourses(const AreaTerrainSettings& settings)
{
    // The order of the push_back calls below is the order of the entries in the index.
    std::vector<SampleCourse> courses;

    // Downhill: from the top plateau down the whole fall line to the main finish, wide swings over the jump.
    CourseLayout downhill{1000.0f, 1000.0f, 2450.0f, 340.0f, 31, 80.0f, 0.7f, 12.0f};
    courses.push_back(Entry(
        "Sample Downhill", "downhill.txt", TrackRaceType::Downhill,
        LayCourse(settings, downhill, EGateType::Both, AreaAnchors::START_DOWNHILL, AreaAnchors::FINISH_MAIN, true)));

    // Super-G: from the middle of the upper slope, tighter turns, to the same finish.
    CourseLayout superG{900.0f, 1000.0f, 1950.0f, 340.0f, 36, 40.0f, 0.9f, 8.0f};
    courses.push_back(
        Entry("Sample Super-G", "superg.txt", TrackRaceType::SuperG,
              LayCourse(settings, superG, EGateType::Both, AreaAnchors::START_SUPERG, AreaAnchors::FINISH_MAIN, true)));

    // Slalom: down the face of the bowl, alternating turning poles, with a vertical combination in the middle.
    CourseLayout slalom{1650.0f, 1650.0f, 740.0f, 320.0f, 46, 4.0f, 0.0f, 5.0f, true};
    // 46 intervals over 420 m put the gates 9.13 m apart in z, and the swing moves them 8 m
    // sideways, from -4 to +4. That makes about 12.1 m between open gates, just under the slalom
    // limit of 13, so a larger amplitude or a smaller count soon breaks the limit.
    TrackDefinition slalomTrack =
        LayCourse(settings, slalom, EGateType::Inner, AreaAnchors::START_SLALOM, AreaAnchors::FINISH_BOWL, false);
    // The combination: three vertical gates on the centre line, where the swing from one open gate's side to the
    // other's crosses it (half a gate spacing below gates 21, 22 and 23). Their poles stand along the fall line, so
    // each is crossed sideways on the traverse, in the open gates' rhythm; the turns between them take the place of
    // open gates 22 and 23, and gate 24 follows on its side as before.
    {
        // Negative, as the course runs towards smaller z: (320 - 740) / 46 = -9.13. Adding it
        // moves a point down the hill.
        const float spacing = (slalom.zEnd - slalom.zStart) / static_cast<float>(slalom.count);
        // Read before the gates are deleted. Gate 21 stands at z = 548.3, so the three vertical
        // gates come to z = 543.7, 534.6 and 525.4. The first is 4 m sideways and 4.57 m down from
        // gate 21, about 6.1 m away.
        const float crossingZ = slalomTrack.GetCp(21)->Position.z + spacing * 0.5f;
        // The higher index goes first. Deleting 22 first would move gate 23 into its place, and
        // the second call would then remove gate 24.
        slalomTrack.DeleteControlPoint(23);
        slalomTrack.DeleteControlPoint(22);
        // Each insertion pushes the later points back by one, so 22 + k keeps the three in order
        // down the hill. The old gate 24 ends at index 25, and the course grows from 47 to 48
        // control points.
        for (int k = 0; k < 3; ++k)
            slalomTrack.InsertControlPoint(22 + k, OnGround(settings, slalom.xStart, crossingZ + spacing * k),
                                           EGateType::Vertical, false, slalom.width, 0.0f);
    }
    courses.push_back(Entry("Sample Slalom", "slalom.txt", TrackRaceType::Slalom, slalomTrack));

    // Free ride: no marked course, only the start on the plateau.
    courses.push_back(
        Entry("Sample Free Ride", "freeride.txt", TrackRaceType::Free, TrackDefinition(AreaAnchors::START_FREERIDE)));
    return courses;
}

// Checks a finished track against the ranges of its race type and stops at the first mistake, with
// the measured value in the message. All bounds are inclusive. Free rides pass unchecked, as they
// need no control points beyond their start anchor.
Result<void> CheckCourseLimits(const TrackDefinition& track, TrackRaceType raceType)
{
    const CourseLimits limits = LimitsFor(raceType);
    if (raceType == TrackRaceType::Free)
        return Result<void>::Ok();
    const auto& cps = track.ControlPoints();
    // The loop below measures from one point to the next and reads the first element, so it needs
    // a start and a finish.
    if (cps.size() < 2)
        return Result<void>::Fail("course has fewer than two control points");
    const float drop = track.HeightDrop();
    if (drop < limits.minDrop || drop > limits.maxDrop)
        return Result<void>::Fail("drop " + std::to_string(drop) + " m outside " + std::to_string(limits.minDrop) +
                                  ".." + std::to_string(limits.maxDrop));
    // The start counts as a gated point, as in the editor; hidden points between gates are skipped.
    size_t previous = 0;
    // Starts at 1, so the start's own width is not tested, while the finish is checked for width
    // and distance even when it is hidden. `previous` holds the last point that counted, which may
    // lie several places back.
    for (size_t i = 1; i < cps.size(); ++i)
    {
        const auto& cp = *cps[i];
        bool last = i + 1 == cps.size();
        if (cp.GateType == EGateType::Hidden && !last)
            continue;
        if (cp.Width < limits.minWidth || cp.Width > limits.maxWidth)
            return Result<void>::Fail("control point " + std::to_string(i) + " width " + std::to_string(cp.Width));
        // With hidden points between two gates this is the straight distance from gate to gate,
        // not the sum of the parts.
        float d = GroundDistance(*cps[previous], cp);
        float minDist = limits.minGateDist;
        // A vertical gate at either end of the pair lowers the minimum, since gates of a
        // combination stand closer. For a width of 5 it becomes 0.75 + 2.5 = 3.25 m instead of 6;
        // the maximum stays as it is.
        if (raceType == TrackRaceType::Slalom &&
            (cp.GateType == EGateType::Vertical || cps[previous]->GateType == EGateType::Vertical))
            minDist = 0.75f + cp.Width * 0.5f;
        if (d < minDist || d > limits.maxGateDist)
            return Result<void>::Fail("control points " + std::to_string(previous) + " and " + std::to_string(i) +
                                      " are " + std::to_string(d) + " m apart");
        // Moved on only for points that were checked; the `continue` for hidden points skips it,
        // and so the next gate is measured from the last real one.
        previous = i;
    }
    if (raceType == TrackRaceType::Slalom)
    {
        // Collected over all points once the distances are right. One gate of each kind is enough,
        // and their order does not matter.
        bool vertical = false;
        bool inner = false;
        for (const auto& cp : cps)
        {
            vertical = vertical || cp->GateType == EGateType::Vertical;
            inner = inner || cp->GateType == EGateType::Inner;
        }
        if (!vertical || !inner)
            return Result<void>::Fail("slalom needs a vertical and an inner gate");
    }
    return Result<void>::Ok();
}

// Puts each course's text into the index beside its file name, so ReadCourseIndex can rebuild the
// courses without opening the single files. The JSON library sorts object keys by name, so the
// same courses give the same bytes whatever the order written here.
std::string CourseIndexJson(const std::vector<SampleCourse>& courses)
{
    json list = json::array();
    for (const SampleCourse& course : courses)
    {
        list.push_back({{"name", course.name},
                        {"raceType", RaceTypeName(course.raceType)},
                        {"startAnchorId", course.startAnchorId},
                        {"endAnchorId", course.endAnchorId},
                        {"file", course.file},
                        {"text", course.text}});
    }
    json index = {{"comment",
                   "Sample courses of area 0 (Test), made by the content builder's course generator. "
                   "text is the course text (Base64 of the version 4 course block); file holds the same text."},
                  {"area", 0},
                  {"courses", list}};
    return index.dump(2) + "\n";
}

// Writes into `folder` itself, while ReadCourseIndex looks in the "courses" folder below the path
// it gets; to read the result back, `folder` has to be that subfolder.
Result<void> WriteSampleCourses(const std::vector<SampleCourse>& courses, const fs::path& folder)
{
    // The error_code overload reports a failure as a value instead of throwing. A folder that
    // already exists is no error.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return Result<void>::Fail("cannot create " + folder.string() + ": " + ec.message());
    for (const SampleCourse& course : courses)
    {
        // File names come from the generator, never from outside input; still, only plain names are written.
        if (course.file.empty() || fs::path(course.file).filename() != fs::path(course.file))
            return Result<void>::Fail("course " + course.name + " has no plain file name");
        // The file gets a final newline that the text in the index does not have, so the two
        // differ by that one character.
        if (auto written = AtomicFile::Write(folder / course.file, course.text + "\n", 0644); !written)
            return written;
    }
    // Written last, so a failure on one of the course files returns before the index is replaced.
    // An existing index then stays, though some course files may already be new.
    return AtomicFile::Write(folder / "index.json", CourseIndexJson(courses), 0644);
}

// Fails as a whole when the file cannot be read or has no list of courses; a single bad entry is
// skipped with a warning and the rest are kept. The result can therefore be shorter than the list
// in the file, or empty.
Result<std::vector<SampleCourse>> ReadCourseIndex(const fs::path& courseSource)
{
    using R = Result<std::vector<SampleCourse>>;
    fs::path path = courseSource / "courses" / "index.json";
    auto contents = AtomicFile::Read(path, MAX_INDEX_SIZE);
    if (!contents || !contents.Value().exists)
        return R::Fail("cannot read " + path.string());
    // With exceptions turned off, a syntax error comes back as a discarded value, tested on the
    // next line before anything is looked up.
    json index = json::parse(contents.Value().bytes, nullptr, false);
    if (index.is_discarded() || !index.is_object() || !index.contains("courses") || !index["courses"].is_array())
        return R::Fail(path.string() + " is not a course index");
    // The area is given once for the whole index and copied into each course. If it is absent or
    // not an integer, area 0 is taken.
    const std::int32_t areaId =
        index.contains("area") && index["area"].is_number_integer() ? index["area"].get<std::int32_t>() : 0;
    std::vector<SampleCourse> courses;
    for (const json& entry : index["courses"])
    {
        SampleCourse course;
        course.areaId = areaId;
        // The order of the tests matters: each key is looked up only after `contains` has
        // confirmed it, because operator[] on a const object must not be used with a missing key.
        // ParseRaceType comes last and fills course.raceType as it checks the name.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("text") ||
            !entry["text"].is_string() || !entry.contains("raceType") || !entry["raceType"].is_string() ||
            !ParseRaceType(entry["raceType"].get<std::string>(), course.raceType))
        {
            Log::Warning("course index entry skipped: needs name, raceType and text");
            continue;
        }
        course.name = entry["name"].get<std::string>();
        course.text = entry["text"].get<std::string>();
        if (entry.contains("file") && entry["file"].is_string())
            course.file = entry["file"].get<std::string>();
        // A missing or non-integer anchor gives -1 and does not reject the entry, unlike a missing
        // name, race type or text.
        auto anchor = [&entry](const char* key)
        {
            const auto it = entry.find(key);
            return it != entry.end() && it->is_number_integer() ? it->get<std::int32_t>() : -1;
        };
        course.startAnchorId = anchor("startAnchorId");
        course.endAnchorId = anchor("endAnchorId");
        courses.push_back(std::move(course));
    }
    return R::Ok(std::move(courses));
}

namespace
{
/// Anchors face down the fall line (-z).
Quaternion Downhill()
{
    // Half a turn around the vertical axis turns the +z direction to -z, the way the courses run.
    return Quaternion::Euler(0.0f, 180.0f, 0.0f);
}

// The pose is set after the parent, because callers pass terrain coordinates even for nested
// objects, such as a hut below its start anchor. Set before, it would be open to change by the
// move under the parent.
GameObject* PlaceAnchor(Scene& scene, GameObject& parent, const std::string& name, const Vector3& position)
{
    GameObject* object = scene.CreateGameObject(name);
    object->GetTransform()->SetParent(parent.GetTransform());
    object->GetTransform()->SetPosition(position);
    object->GetTransform()->SetRotation(Downhill());
    return object;
}

/// The start or finish area with anchor id `id` already in the scene (active or not), or null.
template <class A> A* FindArea(const Scene& scene, std::int32_t id)
{
    // Inactive objects are included so that an area in a switched-off group is still found and not
    // placed a second time. If several share the id, the first one found is returned.
    std::vector<A*> areas;
    scene.FindAll(areas, true);
    for (A* area : areas)
        if (area->Id == id)
            return area;
    return nullptr;
}

// One start point: its id, its name, its place in plan and the race types it serves. The height is
// not stored, as OnGround finds it.
struct StartSpec
{
    std::int32_t id;
    const char* name;
    float x, z;
    bool downhill, superG, slalom;
};

// One finish. runOut must hold at least one point, since its first element also places the finish
// anchor. In its Vector2 values y stands for the scene's z.
struct FinishSpec
{
    std::int32_t id;
    const char* name;
    /// The finish line at the course's last control point, then the run-out path on the flat below it.
    std::vector<Vector2> runOut;
};
} // namespace

// Adds the anchors under a new "CourseAnchors" object; scenes of other areas are left as they are.
// Start and finish areas already in the scene are reused, so the groups that may contain them have
// to be added before this call. The anchors themselves are not looked up first, so call it once
// per scene.
void AddCourseAnchors(int areaId, const AreaTerrainSettings& settings, Scene& scene)
{
    if (areaId != 0)
        return;
    // Registers the course component types before the first of them is added below.
    RegisterCourseComponents();
    // The starts sit on the first control point of their sample course, the finishes on the last one.
    const StartSpec starts[] = {
        {AreaAnchors::START_DOWNHILL, "Downhill", 1000.0f, 2450.0f, true, false, false},
        {AreaAnchors::START_SUPERG, "SuperG", 900.0f, 1950.0f, false, true, false},
        {AreaAnchors::START_SLALOM, "Slalom", 1650.0f, 740.0f, false, false, true},
        {AreaAnchors::START_FREERIDE, "FreeRide", 1200.0f, 1950.0f, false, false, false},
    };
    // The first point of each run-out repeats the zEnd and the x of the matching layout: (1000,
    // 340) for downhill and Super-G, (1650, 320) for the slalom. The later points go on down the
    // hill, with z falling.
    const FinishSpec finishes[] = {
        {AreaAnchors::FINISH_MAIN,
         "Main",
         {{1000, 340}, {1000, 300}, {1005, 250}, {1015, 200}, {1030, 150}, {1040, 100}}},
        {AreaAnchors::FINISH_BOWL, "Bowl", {{1650, 320}, {1650, 290}, {1645, 250}, {1635, 200}, {1620, 150}}},
    };
    struct PoiSpec
    {
        std::int32_t id;
        const char* name;
        float x, z;
    };
    const PoiSpec pois[] = {
        {1, "Summit", 1000.0f, 2500.0f}, {2, "Jump", 1000.0f, 1500.0f}, {3, "Bowl", 1650.0f, 550.0f}};

    GameObject* root = scene.CreateGameObject("CourseAnchors");
    for (const StartSpec& spec : starts)
    {
        // The object's name gets a prefix, while the component's Name further down keeps the plain
        // one, such as "Downhill".
        GameObject* object =
            PlaceAnchor(scene, *root, std::string("Start_") + spec.name, OnGround(settings, spec.x, spec.z));
        auto* start = object->AddComponent<StartPosition>();
        start->Id = spec.id;
        start->Name = spec.name;
        start->Downhill = spec.downhill;
        start->SuperG = spec.superG;
        start->Slalom = spec.slalom;
        // The world's slope groups may already hold the start hut; a missing one is placed beside the anchor.
        if (FindArea<StartArea>(scene, spec.id) == nullptr)
        {
            // Adding to z moves uphill, so the hut stands 4 m behind the start: the downhill
            // anchor is at z = 2450 and its hut at 2454, with the height taken at that place.
            GameObject* hut = PlaceAnchor(scene, *object, std::string("StartArea_") + spec.name,
                                          OnGround(settings, spec.x, spec.z + 4.0f));
            hut->AddComponent<StartArea>()->Id = spec.id;
        }
    }
    for (const FinishSpec& spec : finishes)
    {
        const Vector2 line = spec.runOut.front();
        GameObject* object =
            PlaceAnchor(scene, *root, std::string("Finish_") + spec.name, OnGround(settings, line.x, line.y));
        auto* finish = object->AddComponent<FinishPosition>();
        finish->Id = spec.id;
        finish->Name = spec.name;
        // Kept in a variable, unlike the start area, because the area needs its link to the spline
        // below whether it was found or is newly made.
        FinishArea* finishArea = FindArea<FinishArea>(scene, spec.id);
        if (finishArea == nullptr)
        {
            // Subtracting from z moves downhill: the main finish line is at z = 340 and its area
            // 20 m beyond it, at 320.
            GameObject* area = PlaceAnchor(scene, *object, std::string("FinishArea_") + spec.name,
                                           OnGround(settings, line.x, line.y - 20.0f));
            finishArea = area->AddComponent<FinishArea>();
            finishArea->Id = spec.id;
        }
        GameObject* path =
            PlaceAnchor(scene, *object, std::string("FinishSpline_") + spec.name, OnGround(settings, line.x, line.y));
        auto* spline = path->AddComponent<FinishSpline>();
        // Each point gets its own terrain height, so the path follows the ground at its points.
        // The first one coincides with the finish anchor.
        for (const Vector2& p : spec.runOut)
            spline->Points.push_back(OnGround(settings, p.x, p.y));
        // Done for a reused area as well; one that came with the slope groups is linked to the
        // run-out path made here.
        finishArea->FinishSpline = spline;
    }
    for (const PoiSpec& spec : pois)
    {
        GameObject* object =
            PlaceAnchor(scene, *root, std::string("Poi_") + spec.name, OnGround(settings, spec.x, spec.z));
        auto* poi = object->AddComponent<PoiPosition>();
        poi->Id = spec.id;
        poi->Name = spec.name;
    }
}

namespace
{
// 1048576 bytes, the size limit for both race_renderers.json and weather.json.
constexpr size_t MAX_RENDERERS_SIZE = 1u << 20;

/// A colour as four numbers; white (and a noted mistake) when it is anything else.
Color ColorOf(const json& value, std::string_view what, SourceJson& source)
{
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!value.is_array() || value.size() != 4)
    {
        source.Note(what, value, "a list of four numbers");
        return Color(c[0], c[1], c[2], c[3]);
    }
    // Each component is read on its own with 1 as its fallback, so one bad number does not discard
    // the other three.
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = source.As(value[i], what, c[i]);
    return Color(c[0], c[1], c[2], c[3]);
}

/// The shared pieces of the renderer templates, by their names in race_renderers.json.
struct RendererSources
{
    std::map<std::string, std::shared_ptr<Material>> materials;
    std::map<std::string, std::shared_ptr<PhysicMaterial>> physicMaterials;
    // Points into the parsed document instead of copying it. The document has to outlive this
    // struct and must not be changed in the meantime.
    const json* poles = nullptr;
    // A mask with one bit set, whereas trackLayer below is a plain layer number. Layer 8 would be
    // 256 here and 8 there.
    std::uint32_t terrainMask = 0;
    int trackLayer = 0;
};

// Checks the document's outline and builds the shared materials. Missing sections and wrong layer
// numbers fail at once. The pole entries are not examined here; RendererTemplate::PoleAt does that
// for the ones a renderer names.
Result<RendererSources> ReadSources(const json& doc, SourceJson& source)
{
    using R = Result<RendererSources>;
    RendererSources sources;
    if (!doc.is_object() || !doc.contains("materials") || !doc.contains("poles") || !doc.contains("renderers") ||
        !doc.contains("layers"))
        return R::Fail("race_renderers.json needs layers, materials, poles and renderers");
    if (!doc["materials"].is_object() || !doc["renderers"].is_object())
        return R::Fail("race_renderers.json: its materials and renderers are objects by name");
    const json& layers = doc["layers"];
    // A missing layer becomes -1, so the range test below catches it together with numbers that
    // are too large.
    const auto layerNumber = [&](const char* name)
    { return layers.contains(name) ? source.Value(layers[name], "number", -1) : -1; };
    int terrain = layerNumber("terrain");
    int track = layerNumber("track");
    // 31 is the highest bit of the 32-bit mask; shifting by 32 or more, or by a negative number,
    // is undefined.
    if (terrain < 0 || terrain > 31 || track < 0 || track > 31)
        return R::Fail("race_renderers.json: layer numbers must be 0..31");
    sources.terrainMask = 1u << terrain;
    sources.trackLayer = track;
    for (const auto& [name, spec] : doc["materials"].items())
    {
        // An entry that is not an object is left out of the map. A renderer that names it then
        // fails in MaterialAt with the material's name.
        if (!spec.is_object())
            continue;
        auto material = std::make_shared<Material>(source.Value(spec, "shader", std::string("Standard")));
        material->SetName(name);
        if (spec.contains("colors") && spec["colors"].is_object())
            for (const auto& [key, value] : spec["colors"].items())
                material->SetColor(key, ColorOf(value, key, source));
        if (spec.contains("floats") && spec["floats"].is_object())
            for (const auto& [key, value] : spec["floats"].items())
                material->SetFloat(key, source.As(value, key, 0.0f));
        sources.materials[name] = material;
    }
    if (doc.contains("physicMaterials") && doc["physicMaterials"].is_object())
    {
        for (const auto& [name, spec] : doc["physicMaterials"].items())
        {
            auto material = std::make_shared<PhysicMaterial>(name);
            // The fallback of each value is the new object's own setting, so the defaults stay in
            // PhysicMaterial and are not repeated here.
            material->dynamicFriction = source.Value(spec, "dynamicFriction", material->dynamicFriction);
            material->staticFriction = source.Value(spec, "staticFriction", material->staticFriction);
            material->bounciness = source.Value(spec, "bounciness", material->bounciness);
            sources.physicMaterials[name] = material;
        }
    }
    sources.poles = &doc["poles"];
    return R::Ok(std::move(sources));
}

/// Builds one renderer template tree. Its pole templates are active children of an inactive "Templates" child,
/// so they never show themselves while their copies (placed under the renderer) do.
class RendererTemplate
{
public:
    // Creates the root object in the scene at once, before anything is checked, so a failed build
    // leaves a partial tree there. The arguments are kept as references and have to outlive this
    // object; BuildRenderer keeps it local for the length of one call.
    RendererTemplate(Scene& scene, const RendererSources& sources, const std::string& name, const json& spec,
                     SourceJson& source)
        : mScene(scene), mSources(sources), mSpec(spec), mSource(source)
    {
        mRoot = scene.CreateGameObject(name);
    }

    GameObject* Root() const { return mRoot; }

    // Here `key` is the name of a field in the renderer's entry, and that field holds the name of
    // a material. Both appear in the error, since either may be the misspelled one.
    Result<std::shared_ptr<Material>> MaterialAt(const char* key) const
    {
        std::string name = mSource.Value(mSpec, key, std::string());
        auto it = mSources.materials.find(name);
        if (it == mSources.materials.end())
            return Result<std::shared_ptr<Material>>::Fail(std::string("renderer ") + mRoot->GetName() + ": material " +
                                                           key + " '" + name + "' is not defined");
        return Result<std::shared_ptr<Material>>::Ok(it->second);
    }

    // Finds the pole named by the renderer's field `key` and builds it on first use. Asking again
    // for the same name returns the same Flag, so two fields may share one template.
    Result<Flag*> PoleAt(const char* key)
    {
        std::string name = mSource.Value(mSpec, key, std::string());
        const json* poles = mSources.poles;
        // The test for the key has to stay ahead of the lookup, as the document is const and a
        // missing key cannot be read with operator[].
        if (name.empty() || poles == nullptr || !poles->contains(name) || !(*poles)[name].is_object())
            return Result<Flag*>::Fail(std::string("renderer ") + mRoot->GetName() + ": pole " + key + " '" + name +
                                       "' is not defined");
        if (auto it = mPoles.find(name); it != mPoles.end())
            return Result<Flag*>::Ok(it->second);
        // Made on the first pole, so a renderer without poles, such as the free ride's, has no
        // "Templates" child.
        if (mTemplates == nullptr)
        {
            mTemplates = mScene.CreateGameObject("Templates");
            mTemplates->GetTransform()->SetParent(mRoot->GetTransform());
            // The parent is switched off and not the poles. A copy takes its own active state from
            // the pole, so it shows as soon as it stands under an active parent.
            mTemplates->SetActive(false);
        }
        const json& spec = (*poles)[name];
        GameObject* pole = mScene.CreateGameObject(name);
        pole->GetTransform()->SetParent(mTemplates->GetTransform());
        auto* flag = pole->AddComponent<Flag>();
        std::string color = mSource.Value(spec, "color", std::string());
        // The names are matched exactly, including case; anything else gives None without an
        // error.
        flag->FlagColor = color == "Red"    ? Flag::EFlagColor::Red
                          : color == "Blue" ? Flag::EFlagColor::Blue
                                            : Flag::EFlagColor::None;
        if (auto simulated = AddSimulation(*pole, name, spec); !simulated)
            return Result<Flag*>::Fail(simulated.Error());
        // Stored only after the simulation was added, so a pole that failed is not handed out by a
        // later call.
        mPoles[name] = flag;
        return Result<Flag*>::Ok(flag);
    }

    /// The pole's bending simulation with the template's settings; its radius is the gate pass test's pole radius.
    Result<void> AddSimulation(GameObject& pole, const std::string& name, const json& spec) const
    {
        // The material is required and is checked before the type, so an entry with both mistakes
        // reports the material. Each setting falls back to the component's own default. The single
        // pole reads a Radius where the double one reads a Width; otherwise the fields are the
        // same.
        std::string type = mSource.Value(spec, "simulation", std::string());
        std::shared_ptr<Material> material;
        if (auto it = mSources.materials.find(mSource.Value(spec, "Material", std::string()));
            it != mSources.materials.end())
            material = it->second;
        else
            return Result<void>::Fail("pole " + name + ": its Material is not defined");
        if (type == "SinglePoleFlagSim")
        {
            auto* sim = pole.AddComponent<SinglePoleFlagSim>();
            sim->Height = mSource.Value(spec, "Height", sim->Height);
            sim->Radius = mSource.Value(spec, "Radius", sim->Radius);
            sim->SegmentCount = mSource.Value(spec, "SegmentCount", sim->SegmentCount);
            sim->SpringConstant = mSource.Value(spec, "SpringConstant", sim->SpringConstant);
            sim->DampenConstant = mSource.Value(spec, "DampenConstant", sim->DampenConstant);
            sim->AngleLimit = mSource.Value(spec, "AngleLimit", sim->AngleLimit);
            sim->Material = material;
        }
        else if (type == "DoublePoleFlagSim")
        {
            auto* sim = pole.AddComponent<DoublePoleFlagSim>();
            sim->Width = mSource.Value(spec, "Width", sim->Width);
            sim->Height = mSource.Value(spec, "Height", sim->Height);
            sim->SegmentCount = mSource.Value(spec, "SegmentCount", sim->SegmentCount);
            sim->SpringConstant = mSource.Value(spec, "SpringConstant", sim->SpringConstant);
            sim->DampenConstant = mSource.Value(spec, "DampenConstant", sim->DampenConstant);
            sim->AngleLimit = mSource.Value(spec, "AngleLimit", sim->AngleLimit);
            sim->Material = material;
        }
        else
        {
            // Fails here so that no flag is stored as a template without its simulation.
            return Result<void>::Fail("pole " + name + ": unknown simulation '" + type + "'");
        }
        return Result<void>::Ok();
    }

    // Unlike MaterialAt, a missing or unknown name is no failure: it gives null, and the renderer
    // is built with an empty PhysicsMaterial.
    std::shared_ptr<PhysicMaterial> PhysicMaterialAt(const char* key) const
    {
        auto it = mSources.physicMaterials.find(mSource.Value(mSpec, key, std::string()));
        return it == mSources.physicMaterials.end() ? nullptr : it->second;
    }

private:
    Scene& mScene;
    // The map of shared materials is looked up by reference on each call, so this object must not
    // outlive the sources.
    const RendererSources& mSources;
    const json& mSpec;
    SourceJson& mSource;
    GameObject* mRoot = nullptr;
    GameObject* mTemplates = nullptr;
    // Poles built for this renderer, by name. Each renderer template has its own map, so two
    // renderers that use the same pole entry get separate objects.
    std::map<std::string, Flag*> mPoles;
};

// Written as a template over the renderer type, which must have all six members as shared pointers
// to Material. Each one is required: the first that is not defined ends the loop with its error.
template <class R> Result<void> SetCourseMaterials(R& renderer, const RendererTemplate& t)
{
    struct Slot
    {
        const char* key;
        std::shared_ptr<Material> R::*member;
    };
    // Pairs the field name in the JSON with the member it fills, so one loop serves all six. A
    // further material needs one more row here and the member in each renderer type that uses this
    // function.
    const Slot slots[] = {{"CenterMatIce", &R::CenterMatIce},   {"CenterMatSun", &R::CenterMatSun},
                          {"CenterMatSnow", &R::CenterMatSnow}, {"BorderMatIce", &R::BorderMatIce},
                          {"BorderMatSun", &R::BorderMatSun},   {"BorderMatSnow", &R::BorderMatSnow}};
    for (const Slot& slot : slots)
    {
        auto material = t.MaterialAt(slot.key);
        if (!material)
            return Result<void>::Fail(material.Error());
        renderer.*slot.member = material.Value();
    }
    return Result<void>::Ok();
}

// Sets the two layer values all renderer types have in common. TerrainLayer takes the bit mask and
// TrackLayer the plain number; they are not interchangeable.
template <class R> R* AddRenderer(RendererTemplate& t, const RendererSources& sources)
{
    R* renderer = t.Root()->AddComponent<R>();
    renderer->TerrainLayer = sources.terrainMask;
    renderer->TrackLayer = sources.trackLayer;
    return renderer;
}

// Builds the whole tree of one renderer and hands its root to the builder as the last step, so one
// that failed is not added. The root and the template both carry the type's name, and
// BuildRaceScene later finds the root by it.
Result<void> BuildRenderer(Scene& scene, const RendererSources& sources, const std::string& type, const json& spec,
                           BundleBuilder& builder, SourceJson& source)
{
    RendererTemplate t(scene, sources, type, spec, source);
    auto fail = [](const std::string& error) { return Result<void>::Fail(error); };
    if (type == "SlalomTrackRenderer")
    {
        auto* r = AddRenderer<SlalomTrackRenderer>(t, sources);
        if (auto m = SetCourseMaterials(*r, t); !m)
            return m;
        auto red = t.PoleAt("FlagPrefabRed");
        auto blue = t.PoleAt("FlagPrefabBlue");
        // Both poles are requested before the test; if both are missing, the error for the red one
        // is returned.
        if (!red || !blue)
            return fail(!red ? red.Error() : blue.Error());
        r->FlagPrefabRed = red.Value();
        r->FlagPrefabBlue = blue.Value();
    }
    else if (type == "SuperGTrackRenderer")
    {
        auto* r = AddRenderer<SuperGTrackRenderer>(t, sources);
        if (auto m = SetCourseMaterials(*r, t); !m)
            return m;
        auto red = t.PoleAt("FlagPrefabRed");
        auto blue = t.PoleAt("FlagPrefabBlue");
        if (!red || !blue)
            return fail(!red ? red.Error() : blue.Error());
        r->FlagPrefabRed = red.Value();
        r->FlagPrefabBlue = blue.Value();
        r->PhysicsMaterial = t.PhysicMaterialAt("PhysicsMaterial");
    }
    else if (type == "DownhillTrackRenderer")
    {
        auto* r = AddRenderer<DownhillTrackRenderer>(t, sources);
        if (auto m = SetCourseMaterials(*r, t); !m)
            return m;
        auto pole = t.PoleAt("FlagPrefab");
        if (!pole)
            return fail(pole.Error());
        r->FlagPrefab = pole.Value();
        r->PhysicsMaterial = t.PhysicMaterialAt("PhysicsMaterial");
    }
    else if (type == "FreeTrackRenderer")
    {
        AddRenderer<FreeTrackRenderer>(t, sources);
    }
    else
    {
        return fail("unknown race renderer type '" + type + "'");
    }
    builder.AddTemplate(type, *t.Root());
    return Result<void>::Ok();
}
// Builds one template for each entry of "renderers", then the free ride's, which comes from the
// code. An entry of type FreeTrackRenderer in the document would therefore give a second template
// of that name.
Result<void> AddRendererTemplates(const json& doc, BundleBuilder& builder, Scene& scene, SourceJson& source)
{
    auto sources = ReadSources(doc, source);
    if (!sources)
        return Result<void>::Fail(sources.Error());
    for (const auto& [key, spec] : doc["renderers"].items())
    {
        std::string type;
        // The entry's key serves only this message; the template is named by its "type" field.
        if (!spec.is_object() || engine::JsonFields::Read(spec, "type", type) != engine::JsonFields::ERead::Read)
            return Result<void>::Fail("race renderer " + key + " has no type");
        if (auto built = BuildRenderer(scene, sources.Value(), type, spec, builder, source); !built)
            return built;
    }
    // Free ride draws no course; its template carries only the layers.
    if (auto built = BuildRenderer(scene, sources.Value(), "FreeTrackRenderer", json::object(), builder, source);
        !built)
        return built;
    // Comes last so that the mistakes noted in values during all the builds above count too. The
    // templates are already in the builder by then, and the caller drops them when this fails.
    return source.Check();
}
} // namespace

/// The weather looks of content/course/weather.json.
Result<std::vector<WeatherSetting>> ReadWeatherLooks(const fs::path& courseSource)
{
    using R = Result<std::vector<WeatherSetting>>;
    fs::path path = courseSource / "weather.json";
    auto contents = AtomicFile::Read(path, MAX_RENDERERS_SIZE);
    if (!contents || !contents.Value().exists)
        return R::Fail("cannot read " + path.string());
    json doc = json::parse(contents.Value().bytes, nullptr, false);
    if (doc.is_discarded() || !doc.contains("weather") || !doc["weather"].is_array())
        return R::Fail(path.string() + " has no weather list");
    std::vector<WeatherSetting> looks;
    SourceJson source(path.string());
    for (const json& entry : doc["weather"])
    {
        // The fallback for most colours has alpha 0 as well, unlike the opaque sky colours given
        // below.
        const json black = json::array({0, 0, 0, 0});
        // An absent colour takes the fallback, while one that is present but malformed goes
        // through ColorOf, which notes the mistake and yields white.
        auto colourOr = [&](const char* key, const json& fallback)
        { return ColorOf(entry.is_object() && entry.contains(key) ? entry[key] : fallback, key, source); };
        auto colour = [&](const char* key) { return colourOr(key, black); };
        WeatherSetting look;
        look.Name = source.Value(entry, "Name", std::string());
        std::string weather = source.Value(entry, "Weather", std::string("Sun"));
        // Anything but "Snow" or "Ice" counts as sun, including a misspelled name.
        look.Weather = weather == "Snow" ? WeatherType::Snow : weather == "Ice" ? WeatherType::Ice : WeatherType::Sun;
        // The sky of the look: a gradient material named by "Skybox", with the look's colours and exposure.
        if (entry.is_object() && entry.contains("Skybox"))
        {
            look.Skybox = std::make_shared<Material>("Skybox/Procedural");
            look.Skybox->SetName(source.Value(entry, "Skybox", std::string()));
            look.Skybox->SetColor("_SkyTint", colourOr("SkyTop", json::array({0.35, 0.55, 0.85, 1})));
            look.Skybox->SetColor("_HorizonColor", colourOr("SkyHorizon", json::array({0.74, 0.82, 0.94, 1})));
            look.Skybox->SetColor("_GroundColor", colourOr("SkyGround", json::array({0.6, 0.62, 0.66, 1})));
            look.Skybox->SetFloat("_Exposure", source.Value(entry, "Exposure", 1.0f));
        }
        // Given as a number in the file and converted directly, so it has to be the value of one
        // of the engine's fog modes.
        look.FogMode = static_cast<engine::FogMode>(source.Value(entry, "FogMode", 0));
        look.FogColor = colour("FogColor");
        look.FogDist = source.Value(entry, "FogDist", 0.0f);
        look.ShadowStrength = source.Value(entry, "ShadowStrength", 0.0f);
        look.Lightness = source.Value(entry, "Lightness", 0.0f);
        look.LightnessHard = source.Value(entry, "LightnessHard", 0.0f);
        look.LightOffset = source.Value(entry, "LightOffset", 0.0f);
        look.DirectionalLightColor = colour("DirectionalLightColor");
        look.AmbientLightColor = colour("AmbientLightColor");
        look.CamFlSpline = source.Value(entry, "CamFlSpline", 0.0f);
        look.CamFlStart = source.Value(entry, "CamFlStart", 0.0f);
        look.CamFlNear = source.Value(entry, "CamFlNear", 0.0f);
        look.CamFlFar = source.Value(entry, "CamFlFar", 0.0f);
        look.CamFlFpv = source.Value(entry, "CamFlFpv", 0.0f);
        look.CamFlReplayMin = source.Value(entry, "CamFlReplayMin", 0.0f);
        look.CamFlReplayMax = source.Value(entry, "CamFlReplayMax", 0.0f);
        look.ParticleColor = colour("ParticleColor");
        look.TracksColor = colour("TracksColor");
        // The game camera's post-processing of the look, named after it: its depth of field, whose focus and focal
        // length the camera's views set.
        if (entry.is_object() && entry.contains("DepthOfField"))
        {
            const json& depth = entry["DepthOfField"];
            auto profile = std::make_shared<engine::PostProcessProfile>();
            // Needs look.Name, which is why the name is read at the top of the loop.
            profile->name = look.Name;
            profile->depthOfField.enabled = source.Value(depth, "Enabled", true);
            profile->depthOfField.focusDistance = source.Value(depth, "FocusDistance", 10.0f);
            profile->depthOfField.aperture = source.Value(depth, "Aperture", 5.6f);
            profile->depthOfField.focalLength = source.Value(depth, "FocalLength", 50.0f);
            look.PostProcessingProfile = std::move(profile);
        }
        looks.push_back(std::move(look));
    }
    // Asked after all looks are read, so a mistake in any entry fails the whole list and no
    // partial list is returned.
    if (auto checked = source.Check(); !checked)
        return R::Fail(checked.Error());
    return R::Ok(std::move(looks));
}

/// The race scene of area 0 ("Test_race" in bundle "test_race"): the race scene setup with the weather looks and
/// a copy of every race renderer template, indexed by race type, under an inactive "RaceRenderers" object so the
/// copies never run themselves.
Result<std::string> BuildRaceScene(const fs::path& courseSource, const Scene& templates, const fs::path& bundles)
{
    using R = Result<std::string>;
    // Read first, so a mistake in the weather file ends the build before a scene is made.
    auto looks = ReadWeatherLooks(courseSource);
    if (!looks)
        return R::Fail(looks.Error());
    // Has to precede AddComponent for RaceSceneSetup, which is one of the core components.
    RegisterCoreComponents();
    Scene scene("Test_race");
    GameObject* setupObject = scene.CreateGameObject("RaceSceneSetup");
    auto* setup = setupObject->AddComponent<RaceSceneSetup>();
    setup->WeatherSettings = std::move(looks).Value();
    setup->PreviewAnchorId = AreaAnchors::START_FREERIDE;
    GameObject* renderers = setupObject->CreateChild("RaceRenderers");
    // Switched off before the copies are placed under it, so they are inactive in the scene from
    // the moment they are attached.
    renderers->SetActive(false);
    SceneManager copier;
    // The position in this list is the index under which a race type finds its renderer, so the
    // order has to match the values of TrackRaceType. Sorting it or leaving one out would give
    // races the wrong renderer.
    const char* byRaceType[] = {"DownhillTrackRenderer", "SuperGTrackRenderer", "SlalomTrackRenderer",
                                "FreeTrackRenderer"};
    for (const char* name : byRaceType)
    {
        // The names are the type names BuildRenderer gave to the roots. A type missing from
        // race_renderers.json is noticed here, as nothing earlier requires the three gated ones to
        // be present.
        GameObject* original = templates.FindRoot(name);
        if (original == nullptr)
            return R::Fail(std::string("race renderer template ") + name + " was not built");
        GameObject* copy = copier.Instantiate(*original, scene);
        if (copy == nullptr)
            return R::Fail(std::string("cannot copy race renderer template ") + name);
        copy->GetTransform()->SetParent(renderers->GetTransform(), false);
        setup->TrackRaceRendererPrefabs.push_back(copy);
    }
    // Runs on the scene after the setup has its looks and renderers, and before the scene is
    // handed to the builder.
    if (auto dressing = AddRaceDressing(courseSource, scene, *setup); !dressing)
        return R::Fail(dressing.Error());
    BundleBuilder builder("test_race");
    builder.AddScene(scene);
    return builder.Write(bundles);
}

namespace
{
/// race_renderers.json of the course source folder, parsed.
Result<json> ReadRenderersDocument(const fs::path& courseSource)
{
    fs::path path = courseSource / "race_renderers.json";
    auto contents = AtomicFile::Read(path, MAX_RENDERERS_SIZE);
    if (!contents || !contents.Value().exists)
        return Result<json>::Fail("cannot read " + path.string());
    json doc = json::parse(contents.Value().bytes, nullptr, false);
    if (doc.is_discarded())
        return Result<json>::Fail(path.string() + " is not valid JSON");
    return Result<json>::Ok(std::move(doc));
}
} // namespace

// Uses the same ReadSources as the template build, so the layers returned here are those the
// renderers get. For the same reason it also fails when the materials, poles or renderers sections
// are missing.
Result<CourseLayers> ReadCourseLayers(const fs::path& courseSource)
{
    auto doc = ReadRenderersDocument(courseSource);
    if (!doc)
        return Result<CourseLayers>::Fail(doc.Error());
    SourceJson source((courseSource / "race_renderers.json").string());
    auto sources = ReadSources(doc.Value(), source);
    if (!sources)
        return Result<CourseLayers>::Fail(sources.Error());
    return Result<CourseLayers>::Ok(CourseLayers{sources.Value().terrainMask, sources.Value().trackLayer});
}

// Writes "course_shared" first and "test_race" second, appending each name once its bundle is
// written. If the race scene fails, the first bundle stays on disk and its name stays in
// bundleNames.
Result<void> BuildCourseContent(const fs::path& courseSource, const fs::path& bundles,
                                std::vector<std::string>& bundleNames)
{
    RegisterCourseComponents();
    auto doc = ReadRenderersDocument(courseSource);
    if (!doc)
        return Result<void>::Fail(doc.Error());
    BundleBuilder builder("course_shared");
    // Lives to the end of the function, because BuildRaceScene copies its renderers from here
    // after the first bundle has been written.
    Scene templateScene("course_shared_templates");
    SourceJson source((courseSource / "race_renderers.json").string());
    if (auto templates = AddRendererTemplates(doc.Value(), builder, templateScene, source); !templates)
        return templates;

    auto courses = ReadCourseIndex(courseSource);
    if (!courses)
        return Result<void>::Fail(courses.Error());
    // The key is the file name without its extension: "downhill.txt" becomes "courses/downhill".
    // File names therefore have to differ in more than the extension. A course without a file name
    // is not packed.
    for (const SampleCourse& course : courses.Value())
        if (!course.file.empty())
            builder.AddText("courses/" + fs::path(course.file).stem().string(), course.text);

    auto written = builder.Write(bundles);
    if (!written)
        return Result<void>::Fail(written.Error());
    bundleNames.push_back(written.Value());

    auto race = BuildRaceScene(courseSource, templateScene, bundles);
    if (!race)
        return Result<void>::Fail(race.Error());
    bundleNames.push_back(race.Value());
    return Result<void>::Ok();
}

} // namespace korveld::content
