/*
 * Checks the sample courses from their source texts to the built bundles. The first tests decode
 * the indexed courses, compare them with the generator's output and probe the limit checks with
 * straight synthetic courses built by Straight. The BuiltCourseContent tests then open the bundles
 * that the content step wrote, so they need that step to have run, and compare anchors, finish
 * areas and renderer templates with the values the courses rely on. The last test feeds damaged
 * renderer sources to BuildCourseContent and looks for the reason in its error. Tests that write
 * files do so in the temporary folder, leaving the source tree unchanged.
 */
#include "apps/contentbuilder/CourseContent.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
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

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace korveld;
using namespace korveld::content;
using namespace korveld::engine;
namespace fs = std::filesystem;
using EGateType = TrackDefinition::EGateType;

namespace
{
const fs::path CONTENT = KORVELD_CONTENT_DIR;
// Sources are read from the source tree, while CONTENT points at the build's output.
const fs::path COURSE_SOURCE = fs::path(KORVELD_SOURCE_DIR) / "content" / "course";

// A file that cannot be opened gives an empty string and no error, so callers notice it through a
// failed comparison or an empty name.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The underscore is part of the search, so "test_core" matches "test_core_<hash>" but not a bundle
// called "test_core2_<hash>". The result is empty when no line matches.
std::string FullName(const std::string& shortName)
{
    std::istringstream list(ReadAll(CONTENT / "builtin" / "bundlelist.txt"));
    for (std::string line; std::getline(list, line);)
        if (line.rfind(shortName + "_", 0) == 0)
            return line;
    return {};
}

/// A straight course down -z: `count` intervals of `step` metres dropping `dropPerStep` each.
TrackDefinition Straight(int count, float step, float dropPerStep, float width, EGateType gate)
{
    TrackDefinition track(1);
    // The loop includes `count`, so there is one more control point than there are intervals.
    // Straight(10, 80, 60, ...) makes 11 points from y = 1000, z = 0 down to y = 400, z = -800: a
    // drop of 600 m over 800 m.
    for (int i = 0; i <= count; ++i)
    {
        float f = static_cast<float>(i);
        // The first and last points are the start and the finish and stay Hidden; the gate type
        // asked for goes to the points between them.
        track.AddControlPoint(Vector3(0.0f, 1000.0f - dropPerStep * f, -step * f), Vector3::Up(),
                              i == 0 || i == count ? EGateType::Hidden : gate, false, width, 0.0f);
    }
    return track;
}
} // namespace

TEST(SampleCourses, EveryIndexedCourseDecodesAndKeepsTheEditorLimits)
{
    auto courses = ReadCourseIndex(COURSE_SOURCE);
    ASSERT_TRUE(courses) << courses.Error();
    std::map<TrackRaceType, int> perType;
    for (const SampleCourse& course : courses.Value())
    {
        // The trace adds the course name to every failure in the loop, which would otherwise not
        // say which course it is about.
        SCOPED_TRACE(course.name);
        ++perType[course.raceType];
        auto track = TrackDefinition::FromText(course.text);
        ASSERT_TRUE(track) << track.Error();
        EXPECT_EQ(track.Value().Version, 4);
        EXPECT_EQ(track.Value().StartAnchorId, course.startAnchorId);
        EXPECT_EQ(track.Value().EndAnchorId, course.endAnchorId);
        auto limits = CheckCourseLimits(track.Value(), course.raceType);
        EXPECT_TRUE(limits) << limits.Error();
        // The per-course file holds the same text as the index.
        std::string file = ReadAll(COURSE_SOURCE / "courses" / course.file);
        // The writer ends the per-course file with a newline that the index text lacks, so it is
        // added before comparing.
        EXPECT_EQ(file, course.text + "\n");
    }
    // A race type without a course reads as 0 from the map, so this catches a missing course as
    // well as a second one of the same type.
    for (TrackRaceType type :
         {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom, TrackRaceType::Free})
        EXPECT_EQ(perType[type], 1) << static_cast<int>(type);
}

TEST(SampleCourses, CheckedInTextsAreWhatTheGeneratorMakes)
{
    // The texts are generated from the terrain function; a change to either must regenerate the files. On a
    // mismatch the fresh files are written to a temporary folder, to be copied over content/course/courses.
    auto courses = GenerateSampleCourses({});
    // The comparison is on the exact text of the index, so a change of formatting in
    // CourseIndexJson also counts as out of date.
    if (ReadAll(COURSE_SOURCE / "courses" / "index.json") != CourseIndexJson(courses))
    {
        fs::path fresh = fs::path(testing::TempDir()) / "generated_courses";
        // The files are written before the failure is reported, so the folder named in the message
        // is already filled. The test fails either way; only the message differs.
        ASSERT_TRUE(WriteSampleCourses(courses, fresh));
        ADD_FAILURE() << "content/course/courses is out of date; fresh files are in " << fresh;
    }
}

TEST(SampleCourses, SlalomHasVerticalAndInnerGatesAndFreeRideOnlyAStart)
{
    for (const SampleCourse& course : GenerateSampleCourses({}))
    {
        auto track = TrackDefinition::FromText(course.text);
        ASSERT_TRUE(track);
        if (course.raceType == TrackRaceType::Free)
        {
            // A free ride is just a start: there are no gates to decode, and -1 stands for the
            // absent end anchor.
            EXPECT_TRUE(track.Value().ControlPoints().empty());
            EXPECT_EQ(track.Value().StartAnchorId, AreaAnchors::START_FREERIDE);
            EXPECT_EQ(track.Value().EndAnchorId, -1);
        }
        if (course.raceType == TrackRaceType::Slalom)
        {
            int vertical = 0, inner = 0;
            for (const auto& cp : track.Value().ControlPoints())
            {
                // Each comparison adds 1 when it is true and 0 when it is false.
                vertical += cp->GateType == EGateType::Vertical;
                inner += cp->GateType == EGateType::Inner;
            }
            EXPECT_GE(vertical, 1);
            EXPECT_GE(inner, 1);
        }
    }
}

TEST(CourseLimits, RejectsCoursesOutsideTheDisciplineLimits)
{
    struct Case
    {
        const char* what;
        TrackRaceType type;
        int count;
        float step;
        float dropPerStep;
        float width;
        EGateType gate;
        bool ok;
    };
    // The total drop is the count times the drop per step: for the downhill rows 10 x 60 = 600 m
    // is accepted, while 10 x 40 = 400 m and 10 x 120 = 1200 m are refused. The slalom row without
    // a vertical gate has 20 x 9 = 180 m, the same course that the next test gets accepted once
    // one gate is vertical.
    const Case cases[] = {
        {"downhill in limits", TrackRaceType::Downhill, 10, 80.0f, 60.0f, 12.0f, EGateType::Both, true},
        {"downhill drop too small", TrackRaceType::Downhill, 10, 80.0f, 40.0f, 12.0f, EGateType::Both, false},
        {"downhill drop too big", TrackRaceType::Downhill, 10, 80.0f, 120.0f, 12.0f, EGateType::Both, false},
        {"downhill gates too far", TrackRaceType::Downhill, 5, 101.0f, 100.0f, 12.0f, EGateType::Both, false},
        {"downhill gates too close", TrackRaceType::Downhill, 50, 19.0f, 10.0f, 12.0f, EGateType::Both, false},
        {"super-G gate too narrow", TrackRaceType::SuperG, 10, 50.0f, 50.0f, 5.0f, EGateType::Both, false},
        {"super-G gates at 70 m", TrackRaceType::SuperG, 8, 70.0f, 60.0f, 8.0f, EGateType::Both, true},
        {"slalom without a vertical gate", TrackRaceType::Slalom, 20, 10.0f, 9.0f, 5.0f, EGateType::Inner, false},
        {"slalom gates too far", TrackRaceType::Slalom, 14, 13.5f, 12.0f, 5.0f, EGateType::Inner, false},
        {"free ride has no limits", TrackRaceType::Free, 1, 500.0f, 1.0f, 0.0f, EGateType::Both, true},
    };
    for (const Case& c : cases)
    {
        TrackDefinition track = Straight(c.count, c.step, c.dropPerStep, c.width, c.gate);
        // Only acceptance or refusal is compared, not the error text, so a new row should break a
        // single limit to show what its label says.
        EXPECT_EQ(static_cast<bool>(CheckCourseLimits(track, c.type)), c.ok) << c.what;
    }
}

TEST(CourseLimits, VerticalSlalomGatesMayStandCloserThanTheDefault)
{
    // 20 intervals of 10 m dropping 9 m: 180 m. Gate 6 is a 5 m wide vertical gate moved up to `gap` metres after
    // gate 5 (everything after it moves along): its floor is 0.75 + 5 / 2 = 3.25 m instead of the default 6 m.
    struct Case
    {
        float gap;
        EGateType type;
        bool ok;
    };
    // With a floor of 3.25 m, a vertical gate at 4 m passes and one at 3 m fails. An inner gate at
    // 4 m fails because it keeps the default floor of 6 m. The distances are measured on the
    // ground plane: with the 9 m drop included, even the 3 m gap would be about 9.5 m long.
    for (const Case& c : {Case{4.0f, EGateType::Vertical, true}, Case{3.0f, EGateType::Vertical, false},
                          Case{4.0f, EGateType::Inner, false}})
    {
        TrackDefinition track = Straight(20, 10.0f, 9.0f, 5.0f, EGateType::Inner);
        track.GetCp(6)->GateType = c.type;
        // A slalom needs at least one vertical gate. When gate 6 is not the vertical one, gate 10
        // takes that part, so that the refusal comes from the spacing.
        if (c.type != EGateType::Vertical)
            track.GetCp(10)->GateType = EGateType::Vertical;
        // Moving gate 6 and everything after it by the same amount shortens just the interval from
        // 5 to 6. For a gap of 4 m the shift is 6 m: gate 5 stays at z = -50, gate 6 goes from -60
        // to -54 and gate 7 from -70 to -64, still 10 m apart. Heights do not change, so the drop
        // remains 180 m.
        for (int i = 6; i <= 20; ++i)
            track.GetCp(i)->Position.z += 10.0f - c.gap;
        EXPECT_EQ(static_cast<bool>(CheckCourseLimits(track, TrackRaceType::Slalom)), c.ok) << c.gap;
    }
}

TEST(CourseIndex, SkipsBrokenEntriesAndRefusesAMissingIndex)
{
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path dir = fs::path(testing::TempDir()) / ("course_index_test_" + std::to_string(getpid()));
    fs::create_directories(dir / "courses");
    // The stream is a temporary that closes at the end of the statement, so the index is complete
    // on disk before ReadCourseIndex opens it. Of the four entries, the one without a text and the
    // one with an unknown race type are to be skipped.
    std::ofstream(dir / "courses" / "index.json") << R"({"courses": [
        {"name": "good", "raceType": "Slalom", "startAnchorId": 3, "endAnchorId": 2, "text": "BAAA"},
        {"name": "no text", "raceType": "Slalom"},
        {"name": "bad type", "raceType": "Luge", "text": "BAAA"},
        {"name": "no anchors", "raceType": "Free", "text": "BAAA"}]})";
    LogCapture log;
    auto courses = ReadCourseIndex(dir);
    ASSERT_TRUE(courses) << courses.Error();
    ASSERT_EQ(courses.Value().size(), 2u);
    EXPECT_EQ(courses.Value()[0].name, "good");
    EXPECT_EQ(courses.Value()[0].startAnchorId, 3);
    // The second course kept is "no anchors": leaving out the anchors does not break an entry, it
    // gives -1.
    EXPECT_EQ(courses.Value()[1].startAnchorId, -1);
    // A broken entry costs only that entry, but a folder without an index is an error and not an
    // empty list.
    EXPECT_FALSE(ReadCourseIndex(dir / "missing"));
    fs::remove_all(dir);
}

// Fixture for tests that read the built bundles. The component types are registered once for the
// suite, before a test opens a scene or template that contains them.
class BuiltCourseContent : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterEngineComponents();
        RegisterCourseComponents();
    }

    // Returns null when the bundle cannot be loaded. ASSERT macros need a function that returns
    // void, so the failures are recorded with EXPECT here and the caller stops with its own check
    // for null.
    std::shared_ptr<AssetBundle> Open(const std::string& shortName)
    {
        std::string name = FullName(shortName);
        EXPECT_FALSE(name.empty()) << shortName << " is not in the bundle list";
        auto bundle = AssetBundle::LoadFromFile(CONTENT / "bundles" / name);
        // The error is asked for only when loading failed, since a successful result has none to
        // give.
        EXPECT_TRUE(bundle) << (bundle ? "" : bundle.Error());
        return bundle ? bundle.Value() : nullptr;
    }
};

TEST_F(BuiltCourseContent, AreaSceneHoldsTheAnchorsOfTheSampleCourses)
{
    auto bundle = Open("test_core");
    ASSERT_NE(bundle, nullptr);
    auto scene = bundle->ReadScene("Test_core");
    ASSERT_TRUE(scene) << scene.Error();

    std::vector<StartPosition*> starts;
    scene.Value()->FindAll(starts, true);
    std::map<int, StartPosition*> startById;
    for (StartPosition* s : starts)
        startById[s->Id] = s;
    // The map is keyed by id, so the size counts distinct ids: two start positions sharing one id
    // would leave fewer than four entries unless a further one made up for it.
    ASSERT_EQ(startById.size(), 4u);
    EXPECT_TRUE(startById[AreaAnchors::START_DOWNHILL]->Downhill);
    EXPECT_FALSE(startById[AreaAnchors::START_DOWNHILL]->Slalom);
    EXPECT_TRUE(startById[AreaAnchors::START_SLALOM]->Slalom);
    EXPECT_EQ(startById[AreaAnchors::START_SUPERG]->Name, "SuperG");

    std::vector<FinishPosition*> finishes;
    scene.Value()->FindAll(finishes, true);
    std::map<int, FinishPosition*> finishById;
    for (FinishPosition* f : finishes)
        finishById[f->Id] = f;
    ASSERT_EQ(finishById.size(), 2u);

    // Each course starts at its start anchor and ends at its finish anchor.
    for (const SampleCourse& course : GenerateSampleCourses({}))
    {
        SCOPED_TRACE(course.name);
        auto track = TrackDefinition::FromText(course.text);
        ASSERT_TRUE(track);
        ASSERT_TRUE(startById.count(course.startAnchorId));
        // The free ride has no control points to compare and no end anchor, so it must leave the
        // loop before the finish lookup, which would fail for id -1.
        if (track.Value().ControlPoints().empty())
            continue;
        Vector3 start = startById[course.startAnchorId]->GetTransform()->GetPosition();
        // Positions may differ by up to 1 cm, which leaves room for rounding in the course text
        // and the scene file but catches an anchor that was moved without regenerating the
        // courses.
        EXPECT_LT(Vector3::Distance(start, track.Value().GetFirst()->Position), 0.01f);
        ASSERT_TRUE(finishById.count(course.endAnchorId));
        Vector3 finish = finishById[course.endAnchorId]->GetTransform()->GetPosition();
        EXPECT_LT(Vector3::Distance(finish, track.Value().GetLast()->Position), 0.01f);
    }

    // Every finish area has its run-out path, a reference inside the scene that survives the file.
    std::vector<FinishArea*> areas;
    scene.Value()->FindAll(areas, true);
    std::map<int, FinishArea*> areaById;
    for (FinishArea* a : areas)
        areaById[a->Id] = a;
    // Start positions, finish positions and finish areas are separate components; here the finish
    // areas are looked up under the anchor ids.
    for (int id : {AreaAnchors::FINISH_MAIN, AreaAnchors::FINISH_BOWL})
    {
        ASSERT_TRUE(areaById.count(id)) << id;
        ASSERT_NE(areaById[id]->FinishSpline, nullptr) << id;
        const auto& points = areaById[id]->FinishSpline->Points;
        ASSERT_GE(points.size(), 4u);
        // Courses run towards negative z, so a path that continues downhill ends at a smaller z
        // than it starts.
        EXPECT_LT(points.back().z, points.front().z) << "the run-out continues down the fall line";
    }
    std::vector<StartArea*> huts;
    scene.Value()->FindAll(huts, true);
    // This map counts instead of storing pointers, so two start areas with the same id show up as
    // 2 and are not hidden by one replacing the other.
    std::map<int, int> hutsById;
    for (StartArea* h : huts)
        ++hutsById[h->Id];
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(hutsById[id], 1) << "one start area per start anchor " << id;

    std::vector<PoiPosition*> pois;
    scene.Value()->FindAll(pois, true);
    EXPECT_EQ(pois.size(), 3u);
    bundle->Unload(true);
}

TEST_F(BuiltCourseContent, RendererTemplatesLoadBackWithTheirFields)
{
    auto bundle = Open("course_shared");
    ASSERT_NE(bundle, nullptr);

    GameObject* slalomRoot = bundle->LoadTemplate("SlalomTrackRenderer");
    ASSERT_NE(slalomRoot, nullptr);
    auto* slalom = slalomRoot->GetComponent<SlalomTrackRenderer>();
    ASSERT_NE(slalom, nullptr);
    // The two layer fields differ in kind: TerrainLayer is a bit mask, so layer 8 is stored as 1
    // << 8 = 256, while TrackLayer is the plain layer number 9.
    EXPECT_EQ(slalom->TerrainLayer, 1u << 8);
    EXPECT_EQ(slalom->TrackLayer, 9);
    ASSERT_NE(slalom->CenterMatIce, nullptr);
    ASSERT_NE(slalom->BorderMatSnow, nullptr);
    EXPECT_EQ(slalom->CenterMatIce->GetShaderName(), "Korveld/CourseSurface Decal");
    EXPECT_FLOAT_EQ(slalom->CenterMatIce->GetFloat("_Glossiness"), 0.70f);
    EXPECT_FLOAT_EQ(slalom->BorderMatSnow->GetColor("_Color").b, 0.80f);
    ASSERT_NE(slalom->FlagPrefabRed, nullptr);
    ASSERT_NE(slalom->FlagPrefabBlue, nullptr);
    EXPECT_EQ(slalom->FlagPrefabRed->FlagColor, Flag::EFlagColor::Red);
    EXPECT_EQ(slalom->FlagPrefabBlue->FlagColor, Flag::EFlagColor::Blue);
    // The pole radii are those of the gate pass test: recorded runs depend on them.
    EXPECT_FLOAT_EQ(slalom->FlagPrefabRed->Radius(), 0.05f);
    // The flag and its simulation are two components on the same game object, so the simulation is
    // reached through the flag's object.
    auto* single = slalom->FlagPrefabRed->GetGameObject()->GetComponent<SinglePoleFlagSim>();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->SegmentCount, 6);
    ASSERT_NE(single->Material, nullptr);
    EXPECT_FLOAT_EQ(single->Material->GetMainColor().r, 0.86f);
    // Pole templates live in the template tree and stay hidden until copied.
    EXPECT_FALSE(slalom->FlagPrefabRed->GetGameObject()->IsActiveInHierarchy());
    EXPECT_TRUE(slalom->FlagPrefabRed->GetGameObject()->IsActiveSelf());

    auto* superG = bundle->LoadTemplate("SuperGTrackRenderer")->GetComponent<SuperGTrackRenderer>();
    ASSERT_NE(superG, nullptr);
    ASSERT_NE(superG->PhysicsMaterial, nullptr);
    EXPECT_FLOAT_EQ(superG->PhysicsMaterial->dynamicFriction, 0.05f);
    ASSERT_NE(superG->FlagPrefabBlue, nullptr);
    EXPECT_EQ(superG->FlagPrefabBlue->FlagColor, Flag::EFlagColor::Blue);
    ASSERT_NE(superG->CenterMatSun, nullptr);

    // The downhill renderer has a single flag template, a red one, where the slalom renderer has a
    // red and a blue one.
    auto* downhill = bundle->LoadTemplate("DownhillTrackRenderer")->GetComponent<DownhillTrackRenderer>();
    ASSERT_NE(downhill, nullptr);
    ASSERT_NE(downhill->FlagPrefab, nullptr);
    EXPECT_EQ(downhill->FlagPrefab->FlagColor, Flag::EFlagColor::Red);
    ASSERT_NE(downhill->PhysicsMaterial, nullptr);
    // The downhill banner's radius is ten times that of the slalom pole, 0.5 against 0.05.
    EXPECT_FLOAT_EQ(downhill->FlagPrefab->Radius(), 0.5f);
    auto* banner = downhill->FlagPrefab->GetGameObject()->GetComponent<DoublePoleFlagSim>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FLOAT_EQ(banner->Width, 1.0f);
    EXPECT_FLOAT_EQ(banner->AngleLimit, 0.8f);

    GameObject* freeRoot = bundle->LoadTemplate("FreeTrackRenderer");
    ASSERT_NE(freeRoot, nullptr);
    auto* free = freeRoot->GetComponent<FreeTrackRenderer>();
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->TerrainLayer, 1u << 8);

    // The course texts are in the same bundle as the renderers. Here the text only has to decode;
    // its limits are checked on the source files.
    auto text = bundle->LoadText("courses/slalom");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(TrackDefinition::FromText(text->GetText()));
    // Unloading comes last, after the final use of the templates and the text obtained from the
    // bundle.
    bundle->Unload(true);
}

TEST(CourseBundle, BadRendererSourcesAreRefusedWithTheirReason)
{
    const std::string base = ReadAll(COURSE_SOURCE / "race_renderers.json");
    // Makes a damaged copy of the real source by changing the first place where `from` occurs. If
    // the source no longer contains that text, the EXPECT reports it; otherwise the case would go
    // on with an undamaged file and fail for a confusing reason.
    auto replaced = [&base](const std::string& from, const std::string& to)
    {
        std::string text = base;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* what;
        std::string json;
        const char* reason;
    };
    // The last column is a piece of text that the error must contain. For an unknown material,
    // pole, simulation or renderer it is the bad name itself, so the message has to tell the
    // author which entry to correct; for the wrong value type it is the file name.
    const Case cases[] = {
        {"not JSON", "{ \"materials\": ", "not valid JSON"},
        {"no renderers", R"({"layers": {}, "materials": {}, "poles": {}})", "needs layers"},
        {"missing material", replaced("\"CenterMatIce\": \"CourseCenterIce\"", "\"CenterMatIce\": \"Nope\""), "Nope"},
        {"missing pole", replaced("\"FlagPrefab\": \"GateBannerRed\"", "\"FlagPrefab\": \"NoPole\""), "NoPole"},
        {"unknown simulation", replaced("\"simulation\": \"DoublePoleFlagSim\"", "\"simulation\": \"Jelly\""), "Jelly"},
        {"wrong value type", replaced("\"Height\": 1.8", "\"Height\": \"tall\""), "race_renderers.json"},
        {"unknown renderer", replaced("\"type\": \"DownhillTrackRenderer\"", "\"type\": \"Luge\""), "Luge"},
    };
    fs::path dir = fs::path(testing::TempDir()) / ("course_bundle_test_" + std::to_string(getpid()));
    fs::create_directories(dir / "source" / "courses");
    // The real course index is copied next to the damaged file, so the renderer source is the part
    // that makes the build fail.
    fs::copy_file(COURSE_SOURCE / "courses" / "index.json", dir / "source" / "courses" / "index.json",
                  fs::copy_options::overwrite_existing);
    for (const Case& c : cases)
    {
        // Truncating replaces the previous case's text, and the temporary stream closes before the
        // build reads the file.
        std::ofstream(dir / "source" / "race_renderers.json", std::ios::trunc) << c.json;
        std::vector<std::string> names;
        auto built = BuildCourseContent(dir / "source", dir, names);
        ASSERT_FALSE(built) << c.what;
        EXPECT_NE(built.Error().find(c.reason), std::string::npos) << c.what << ": " << built.Error();
        // A refused build must not report bundle names, or a caller could list bundles that were
        // not completed.
        EXPECT_TRUE(names.empty()) << c.what;
    }
    std::vector<std::string> names;
    // A source folder that does not exist must also end in an error result.
    EXPECT_FALSE(BuildCourseContent(dir / "missing", dir, names));
    fs::remove_all(dir);
}
