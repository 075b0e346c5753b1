/*
 * Checks that scenes written as JSON come back with the same objects, components and references,
 * and that bad input ends in an error or a warning. A component type made for the tests is
 * registered with one function that names its fields, and that function serves both writing and
 * reading. Most tests read into a scene that is never loaded and inspect the tree, while one
 * drives an asynchronous load frame by frame. The component registry, the resource root and the
 * list of built-in scenes are shared by the whole process, so they are reset after use.
 */
#include "engine/assets/SceneFile.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
// The gap between the values matters: a mode saved as its position in the list, 1, would not come
// back as Fast, 7.
enum class Mode
{
    Off = 0,
    Fast = 7,
};

struct Waypoint
{
    Vector3 position;
    float width = 0.0f;
    // Called for each element of a list field, so a waypoint becomes an object of its own in the
    // file, such as {"position":[1,2,3],"width":4}.
    void Serialize(SceneArchive& a)
    {
        a.Field("position", position);
        a.Field("width", width);
    }
};

// Holds one field of each kind the archive is tested with. The initial values are part of the
// tests: fields that are absent or of the wrong type are expected to keep them.
class Marker : public Component
{
public:
    KV_COMPONENT_CLONE(Marker)
    float speed = 1.0f;
    int count = 0;
    std::string label = "none";
    Mode mode = Mode::Off;
    Color tint = Color(1, 1, 1, 1);
    std::vector<Waypoint> path;
    std::vector<float> weights;
    // References come in three forms, a plain object pointer, a plain component pointer and a
    // handle, and each must be restored to point into the scene being read.
    GameObject* target = nullptr;
    Marker* partner = nullptr;
    Handle<Transform> anchor;
    // Not registered as a field, so it never comes from a file; only Awake changes it.
    int awakeCount = 0;

protected:
    void Awake() override { ++awakeCount; }
};

void RegisterMarker()
{
    // The names given here are the keys under "fields" in the file, so renaming one makes existing
    // test texts miss it. Pointers and the handle go through Ref because they name something else
    // in the scene instead of holding a value.
    ComponentRegistry::Get().Register<Marker>("Marker", [](Marker& m, SceneArchive& a) {
        a.Field("speed", m.speed);
        a.Field("count", m.count);
        a.Field("label", m.label);
        a.Field("mode", m.mode);
        a.Field("tint", m.tint);
        a.Field("path", m.path);
        a.Field("weights", m.weights);
        a.Ref("target", m.target);
        a.Ref("partner", m.partner);
        a.Ref("anchor", m.anchor);
    });
}

class SceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterMarker(); }
    // Empties the registry, including types a single test added, so the next test starts from
    // Marker alone.
    void TearDown() override { ComponentRegistry::Get().Reset(); }
};
} // namespace

TEST_F(SceneFileTest, RoundTripKeepsTreeFieldsAndReferences)
{
    Scene source("Source");
    GameObject* root = source.CreateGameObject("Root");
    root->GetTransform()->SetLocalPosition(Vector3(1.5f, -2.0f, 3.25f));
    root->GetTransform()->SetLocalRotation(Quaternion::Euler(10.0f, 20.0f, 30.0f));
    root->SetLayer(9);
    GameObject* child = root->CreateChild("Child");
    child->SetActive(false);
    GameObject* other = source.CreateGameObject("Other");

    auto* a = root->AddComponent<Marker>();
    // 0.1 has no exact binary form, so the exact comparison after reading shows that the number's
    // text keeps enough digits.
    a->speed = 0.1f;
    a->count = -3;
    // Quotes, commas and braces have a meaning in JSON, so this label comes back whole only if it
    // is escaped properly.
    a->label = "with \"quotes\", commas: and {braces}";
    a->mode = Mode::Fast;
    a->tint = Color(0.25f, 0.5f, 0.75f, 1.0f);
    a->path = {{Vector3(1, 2, 3), 4.0f}, {Vector3(5, 6, 7), 8.5f}};
    a->weights = {0.1f, 0.2f};
    a->target = other;
    auto* b = child->AddComponent<Marker>();
    // The two markers point at each other. Whichever is built first refers to one that does not
    // exist yet, so references can be settled only after both are there.
    a->partner = b;
    a->anchor = child->GetTransform();
    b->partner = a;
    b->SetEnabled(false);

    // The result is dumped to text and parsed again below, so the numbers and the label really
    // pass through their written form.
    nlohmann::json file = SceneFile::Write("Copy", {root, other}, nullptr);
    Scene copy("Copy");
    auto read = SceneFile::ReadText(file.dump(), copy, nullptr);
    ASSERT_TRUE(read) << read.Error();

    // Roots keep the order in which they were handed to Write: Root is 0 and Other is 1.
    ASSERT_EQ(copy.RootCount(), 2u);
    GameObject* root2 = copy.GetRoot(0);
    EXPECT_EQ(root2->GetName(), "Root");
    EXPECT_EQ(root2->GetLayer(), 9);
    EXPECT_EQ(root2->GetTransform()->GetLocalPosition(), Vector3(1.5f, -2.0f, 3.25f));
    EXPECT_EQ(root2->GetTransform()->GetLocalRotation().x, root->GetTransform()->GetLocalRotation().x);
    ASSERT_EQ(root2->GetTransform()->ChildCount(), 1u);
    GameObject* child2 = root2->GetTransform()->GetChild(0)->GetGameObject();
    EXPECT_FALSE(child2->IsActiveSelf());

    auto* a2 = root2->GetComponent<Marker>();
    auto* b2 = child2->GetComponent<Marker>();
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(a2->speed, 0.1f);
    EXPECT_EQ(a2->count, -3);
    EXPECT_EQ(a2->label, a->label);
    EXPECT_EQ(a2->mode, Mode::Fast);
    EXPECT_EQ(a2->tint.g, 0.5f);
    ASSERT_EQ(a2->path.size(), 2u);
    EXPECT_EQ(a2->path[1].position, Vector3(5, 6, 7));
    EXPECT_EQ(a2->path[1].width, 8.5f);
    EXPECT_EQ(a2->weights, a->weights);
    EXPECT_EQ(a2->target, copy.GetRoot(1));
    // Compared with the component of the copy: a pointer still leading to the source scene would
    // fail here.
    EXPECT_EQ(a2->partner, b2);
    EXPECT_EQ(b2->partner, a2);
    EXPECT_EQ(a2->anchor.Get(), child2->GetTransform());
    EXPECT_FALSE(b2->IsEnabled());
    EXPECT_EQ(a2->awakeCount, 0) << "nothing awakes while the scene is not loaded";
}

TEST_F(SceneFileTest, MissingFieldsKeepDefaultsAndUnknownTypesAreSkipped)
{
    // The unknown type comes first on purpose: skipping it must not lose the Marker after it,
    // which sets only its count.
    const char* text = R"({"format":1,"name":"S","objects":[{"id":1,"name":"A",
        "components":[{"type":"Nope","fields":{}},{"type":"Marker","fields":{"count":5}}],
        "children":[]}]})";
    Scene scene("S");
    LogCapture capture;
    ASSERT_TRUE(SceneFile::ReadText(text, scene, nullptr));
    auto* marker = scene.GetRoot(0)->GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->count, 5);
    EXPECT_EQ(marker->speed, 1.0f);
    EXPECT_EQ(marker->label, "none");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "unknown component type Nope"));
}

TEST_F(SceneFileTest, MalformedFilesAreRefused)
{
    // In order: no JSON at all, a list at the top, an unsupported format, no objects, an object
    // that is a number, a position of two numbers, a component without a type, and children that
    // are not a list.
    const char* cases[] = {
        "not json",
        "[]",
        R"({"format":99,"objects":[]})",
        R"({"format":1})",
        R"({"format":1,"objects":[5]})",
        R"({"format":1,"objects":[{"name":"A","position":[1,2]}]})",
        R"({"format":1,"objects":[{"name":"A","components":[{"fields":{}}]}]})",
        R"({"format":1,"objects":[{"name":"A","children":{}}]})",
    };
    LogCapture capture;
    for (const char* text : cases)
    {
        // A new scene for each text keeps anything left by one failed read out of the next.
        Scene scene("S");
        EXPECT_FALSE(SceneFile::ReadText(text, scene, nullptr)) << text;
    }
}

TEST_F(SceneFileTest, ValuesOfTheWrongTypeAreErrorsNamingTheField)
{
    // The JSON library throws on a value of another type than asked for; each of these aborted the process.
    const struct
    {
        // Among the values, 1099511627776 is 2 to the power of 40, too large for a 32-bit id, and
        // 1e300 fits a double but not a float. Objects are numbered from 1 across nesting, so the
        // child of the first object is reported as scene object 2.
        const char* text;
        // Looked for as a part of the message, so a case gives only the words it is about.
        const char* error;
    } cases[] = {
        {R"({"format":1,"objects":[{"id":""}]})", "\"id\" is a text, not a whole number"},
        {R"({"format":1,"objects":[{"id":1.5}]})", "\"id\" is a number, not a whole number"},
        {R"({"format":1,"objects":[{"id":1099511627776}]})", "\"id\" is a number, not a whole number"},
        {R"({"format":1,"objects":[{"name":7}]})", "scene object 1: \"name\" is a number, not a text"},
        {R"({"format":1,"objects":[{"name":"A","children":[{"name":["B"]}]}]})",
         "scene object 2: \"name\" is a list, not a text"},
        {R"({"format":1,"objects":[{"name":"A","layer":"x"}]})", "(A): \"layer\" is a text"},
        {R"({"format":1,"objects":[{"name":"A","layer":40}]})", "layer 40 is outside 0..31"},
        {R"({"format":1,"objects":[{"name":"A","tag":{}}]})", "\"tag\" is an object, not a text"},
        {R"({"format":1,"objects":[{"name":"A","active":1}]})", "\"active\" is a number, not a boolean"},
        {R"({"format":1,"objects":[{"name":"A","position":[1,"2",3]}]})", "bad transform of scene object 1 (A)"},
        {R"({"format":1,"objects":[{"name":"A","position":[1,1e300,3]}]})", "bad transform"},
        {R"({"format":1,"objects":[{"name":"A","components":{}}]})", "\"components\" is an object, not a list"},
        {R"({"format":1,"objects":[{"name":"A","components":[{"type":5}]}]})", "component 1 has no type name"},
        {R"({"format":1,"objects":[{"name":"A","components":[{"type":"Marker","enabled":"no"}]}]})",
         "component 1: \"enabled\" is a text, not a boolean"},
        {R"({"format":1,"objects":[{"name":"A","components":[{"type":"Marker","fields":[]}]}]})",
         "\"fields\" is a list, not an object"},
        {R"({"format":"1","objects":[]})", "unsupported scene file format"},
    };
    LogCapture capture;
    for (const auto& c : cases)
    {
        Scene scene("S");
        auto read = SceneFile::ReadText(c.text, scene, nullptr);
        // Stops at the first text that is accepted, since there is no error to compare after a
        // successful read.
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.Error().find(c.error), std::string::npos) << c.text << "\n" << read.Error();
    }
}

TEST_F(SceneFileTest, ComponentFieldsOfTheWrongTypeKeepTheirDefaultsWithOneWarning)
{
    // All ten fields of Marker are given a value they cannot take, yet the read succeeds: a bad
    // field costs only itself, while a bad "name" or "id" refuses the whole file.
    const char* text = R"({"format":1,"objects":[{"id":1,"name":"A","components":[{"type":"Marker","fields":{
        "speed":"fast","count":2.5,"label":7,"mode":"Fast","tint":[1,"x",1,1],"path":{},"weights":[1,"x"],
        "target":"A","partner":[1,"x"],"anchor":{}}}]}]})";
    Scene scene("S");
    LogCapture capture;
    ASSERT_TRUE(SceneFile::ReadText(text, scene, nullptr));
    auto* marker = scene.GetRoot(0)->GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->speed, 1.0f);
    EXPECT_EQ(marker->count, 0);
    EXPECT_EQ(marker->label, "none");
    EXPECT_EQ(marker->mode, Mode::Off);
    // One bad channel discards the whole color; no mix of read and default channels is left.
    EXPECT_EQ(marker->tint, Color(1, 1, 1, 1));
    EXPECT_TRUE(marker->path.empty());
    // A list of numbers behaves differently from a color: it keeps its length and its good
    // elements, and the bad one becomes 0. So [1,"x"] reads as 1 and 0.
    ASSERT_EQ(marker->weights.size(), 2u);
    EXPECT_EQ(marker->weights[0], 1.0f);
    EXPECT_EQ(marker->weights[1], 0.0f);
    EXPECT_EQ(marker->target, nullptr);
    EXPECT_EQ(marker->partner, nullptr);
    // The ten fields share a single warning with their count and the first one's name, so a file
    // with many bad fields does not flood the log.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "scene S: 10 component fields of the wrong type kept their "
                                                    "defaults (the first: Marker.speed of A)"));
}

TEST_F(SceneFileTest, TheObjectCapIsMetBeforeAnyObjectIsBuilt)
{
    // One object over the cap, each as small as can be. Building them all first cost minutes and a gigabyte.
    std::string text = R"({"format":1,"objects":[{})";
    // Each further object adds the three characters ",{}", and the 64 spare ones cover the opening
    // and closing text.
    text.reserve(3 * static_cast<std::size_t>(SceneFile::MAX_OBJECTS) + 64);
    // The opening text already holds one object, so this many more make 1000001, exactly one over
    // the cap.
    for (int i = 0; i < SceneFile::MAX_OBJECTS; ++i)
        text += ",{}";
    text += "]}";
    Scene scene("S");
    auto read = SceneFile::ReadText(text, scene, nullptr);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), "scene has more than 1000000 objects");
    // No root exists after the refusal, so the objects were counted before the first was created.
    EXPECT_EQ(scene.RootCount(), 0u);

    // Objects inside component fields are no scene objects and do not count.
    const char* fields = R"({"format":1,"objects":[{"name":"A","components":[{"type":"Marker","fields":{
        "path":[{"position":[1,2,3]},{"width":2}],"children":[{},{}]}}],"children":[{"name":"B"}]}]})";
    Scene small("S");
    // The "children" list under "fields" is only an unknown field of Marker, unlike the "children"
    // beside "components", which holds a real scene object.
    ASSERT_TRUE(SceneFile::ReadText(fields, small, nullptr));
    EXPECT_EQ(small.GetRoot(0)->GetComponent<Marker>()->path.size(), 2u);
}

TEST_F(SceneFileTest, ABadBuiltInSceneFailsItsAsynchronousLoadAtOnce)
{
    const fs::path root = fs::temp_directory_path() / ("korveld-scenefile-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the load opens it. Its id is a text, which the reader refuses.
    std::ofstream(root / "scenes" / "Startup.json") << R"({"format":1,"objects":[{"id":""}]})";
    // Kept so that the shared resource root can be put back at the end, before the folder is
    // deleted.
    const fs::path previousRoot = Resources::Root();
    Resources::SetRoot(root);
    // The built-in name "Startup" stands for the file scenes/Startup.json under the resource root.
    SceneLoader::SetBuiltInScenes({"Startup"});
    SceneManager manager;
    Scheduler scheduler;
    manager.SetScheduler(&scheduler);
    LogCapture capture;
    SceneLoadOperation op = SceneLoader::LoadSceneAsync(manager, scheduler, "Startup");
    double now = 0.0;
    // Each pass plays one frame of 0.02 seconds through the scheduler's three steps in their
    // order. The limit of three frames turns a load that never finishes into a failed assertion
    // instead of a hang.
    for (int frame = 0; frame < 3 && !op.IsDone(); ++frame)
    {
        now += 0.02;
        scheduler.BeginFrame(now);
        scheduler.AfterUpdate();
        scheduler.AfterRender();
    }
    ASSERT_TRUE(op.IsDone()) << "a waiting caller would see no progress until its time-out";
    EXPECT_NE(op.Error().find("\"id\" is a text, not a whole number"), std::string::npos) << op.Error();
    // A failed load is done as well, so a caller has to look at the error or the missing scene to
    // tell it from a success.
    EXPECT_EQ(op.GetScene(), nullptr);
    SceneLoader::SetBuiltInScenes({});
    Resources::SetRoot(previousRoot);
    fs::remove_all(root);
}

TEST_F(SceneFileTest, DeepNestingIsRefusedWithoutOverflow)
{
    std::string text = R"({"format":1,"objects":[)";
    // Ten levels beyond the limit, so the outcome does not hang on whether the limit itself is
    // still allowed.
    int depth = SceneFile::MAX_DEPTH + 10;
    for (int i = 0; i < depth; ++i)
        text += R"({"name":"n","children":[)";
    // Closes every level that was opened. The text is therefore valid JSON, and its depth is the
    // only reason left to refuse it.
    for (int i = 0; i < depth; ++i)
        text += "]}";
    text += "]}";
    Scene scene("S");
    auto read = SceneFile::ReadText(text, scene, nullptr);
    EXPECT_FALSE(read);
}

namespace
{
// A reference inside an element of a vector. Elements move when the vector grows, so an address
// noted for one while the list is still being filled would no longer be valid when references are
// settled.
struct Link
{
    GameObject* target = nullptr;
    float weight = 0.0f;
    void Serialize(SceneArchive& a)
    {
        a.Ref("target", target);
        a.Field("weight", weight);
    }
};

class Linker : public Component
{
public:
    KV_COMPONENT_CLONE(Linker)
    std::vector<Link> links;
};
} // namespace

TEST_F(SceneFileTest, ReferencesInsideListedRecordsSurviveReading)
{
    // Registered for this test alone; the fixture's TearDown removes it again.
    ComponentRegistry::Get().Register<Linker>("Linker", [](Linker& l, SceneArchive& a) { a.Field("links", l.links); });
    Scene source("S");
    GameObject* a = source.CreateGameObject("A");
    GameObject* b = source.CreateGameObject("B");
    GameObject* c = source.CreateGameObject("C");
    auto* linker = a->AddComponent<Linker>();
    // The targets are in another order than the roots, B, C, A against A, B, C, so a mix-up of
    // elements shows. The last one points back to the linker's own object.
    linker->links = {{b, 1.0f}, {c, 2.0f}, {a, 3.0f}};

    nlohmann::json file = SceneFile::Write("S", {a, b, c}, nullptr);
    Scene copy("S");
    // Takes the JSON value directly, without the trip through text that ReadText makes.
    ASSERT_TRUE(SceneFile::Read(file, copy, nullptr));
    auto* read = copy.GetRoot(0)->GetComponent<Linker>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->links.size(), 3u);
    EXPECT_EQ(read->links[0].target, copy.GetRoot(1));
    EXPECT_EQ(read->links[1].target, copy.GetRoot(2));
    EXPECT_EQ(read->links[2].target, copy.GetRoot(0));
    // The weight read with the last reference shows that plain values stay with their own element.
    EXPECT_EQ(read->links[2].weight, 3.0f);
}
