/*
 * Builds small bundles, loads them from disk or from memory and checks what comes back, including
 * how damaged or mistyped content is refused. BuildSample writes a complete bundle through
 * BundleBuilder into a folder of the test's own, while BundleBytes packs hand-written JSON so that
 * a single value can be wrong. Asynchronous loads move on when a test runs scheduler frames by
 * hand. The registry of component types and the list of loaded bundles reach beyond a single test,
 * so the fixture resets the first and tests look at the second to find leftovers.
 */
#include "engine/assets/AssetBundle.h"

#include "apps/contentbuilder/BundleBuilder.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Hash128.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace korveld::engine;
using korveld::content::BundleBuilder;
namespace fs = std::filesystem;

namespace
{
// Smallest component that covers both kinds of link a scene file has to restore: shared assets,
// and a reference to another component in the scene.
class Prop : public Component
{
public:
    KV_COMPONENT_CLONE(Prop)
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    // Not owned; the loader has to point it at the loaded copy of the other prop.
    Prop* buddy = nullptr;
};

std::shared_ptr<Mesh> TriangleMesh()
{
    auto mesh = std::make_shared<Mesh>("tri");
    // Colours and UVs below come in threes as well, one value per vertex.
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)});
    EXPECT_TRUE(mesh->SetColors({Color(1, 0, 0, 0.25f), Color(0, 1, 0, 0.5f), Color(0, 0, 1, 1)}));
    EXPECT_TRUE(mesh->SetUVs(1, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}));
    // The order 0, 2, 1 is compared as it stands after loading, so a writer that sorted or turned
    // the triangle would be noticed.
    EXPECT_TRUE(mesh->SetTriangles({0, 2, 1}));
    return mesh;
}

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered under the name "Prop" with one function that lists the linked fields. A field
        // missing from it would not make the way through the bundle.
        ComponentRegistry::Get().Register<Prop>("Prop", [](Prop& p, SceneArchive& a) {
            a.Asset("mesh", p.mesh);
            a.Asset("material", p.material);
            a.Ref("buddy", p.buddy);
        });
        // Process id and test name keep parallel runs and neighbouring tests out of each other's
        // files.
        mFolder = fs::temp_directory_path() /
                  ("korveld-bundle-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an earlier run is cleared before
        // use.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        ComponentRegistry::Get().Reset();
        fs::remove_all(mFolder);
    }

    /// A bundle with one scene (two props sharing a mesh and a material with a texture) and one template.
    std::string BuildSample()
    {
        auto mesh = TriangleMesh();
        auto texture = std::make_shared<Texture2D>(4, 4);
        texture->SetName("snow");
        texture->Fill(Color(0.9f, 0.9f, 1.0f, 1.0f));
        auto material = std::make_shared<Material>("VertexColor");
        material->SetName("course");
        material->SetFloat("_Glossiness", 0.3f);
        material->SetMainTexture(texture);

        Scene scene("Area_core");
        GameObject* a = scene.CreateGameObject("A");
        GameObject* b = a->CreateChild("B");
        auto* pa = a->AddComponent<Prop>();
        auto* pb = b->AddComponent<Prop>();
        // Both props hold the same pointers, which lets the load test check that sharing survives
        // and does not turn into two copies.
        pa->mesh = pb->mesh = mesh;
        pa->material = pb->material = material;
        pa->buddy = pb;

        Scene templates("templates");
        GameObject* pole = templates.CreateGameObject("Pole");
        pole->AddComponent<Prop>()->mesh = mesh;

        BundleBuilder builder("area_core");
        builder.AddScene(scene);
        builder.AddTemplate("Pole", *pole);
        builder.AddText("notes", "line one\nline two\n");
        auto name = builder.Write(mFolder);
        EXPECT_TRUE(name) << name.Error();
        // The name returned is the full file name with the content hash in it, as the tests need
        // it to open the file. On failure it is empty and the failure is already recorded.
        return name ? name.Value() : std::string();
    }

    fs::path mFolder;
};
} // namespace

TEST_F(AssetBundleTest, BuildLoadInstantiateUnloadLeavesNothingBehind)
{
    std::string fullName = BuildSample();
    ASSERT_FALSE(fullName.empty());

    SceneManager manager;
    Scheduler scheduler;
    manager.SetScheduler(&scheduler);
    // A weak pointer watches the mesh without keeping it alive, so it can tell at the end whether
    // the last owner is gone.
    std::weak_ptr<Mesh> meshAlive;
    {
        auto bundle = AssetBundle::LoadFromFile(mFolder / fullName);
        ASSERT_TRUE(bundle) << bundle.Error();
        EXPECT_EQ(bundle.Value()->GetName(), "area_core");
        EXPECT_EQ(bundle.Value()->GetAllScenePaths(), std::vector<std::string>{"Area_core"});
        EXPECT_EQ(bundle.Value()->LoadText("notes")->GetText(), "line one\nline two\n");

        auto scene = bundle.Value()->ReadScene("Area_core");
        ASSERT_TRUE(scene) << scene.Error();
        Scene& loaded = manager.LoadScene(std::move(scene).Value());
        auto props = manager.FindAll<Prop>();
        ASSERT_EQ(props.size(), 2u);
        // A is created before its child B, and the check relies on finding them in that order: A's
        // buddy is B.
        EXPECT_EQ(props[0]->buddy, props[1]);
        ASSERT_NE(props[0]->mesh, nullptr);
        EXPECT_EQ(props[0]->mesh, props[1]->mesh) << "a shared mesh stays one asset";
        EXPECT_EQ(props[0]->mesh->GetColors()[1].a, 0.5f);
        EXPECT_EQ(props[0]->mesh->GetTriangles(), (std::vector<int>{0, 2, 1}));
        ASSERT_NE(props[0]->material, nullptr);
        EXPECT_EQ(props[0]->material->GetFloat("_Glossiness"), 0.3f);
        auto texture = std::dynamic_pointer_cast<Texture2D>(props[0]->material->GetMainTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 4);
        meshAlive = props[0]->mesh;

        GameObject* pole = bundle.Value()->LoadTemplate("Pole");
        ASSERT_NE(pole, nullptr);
        GameObject* copy = manager.Instantiate(*pole, props[0]->GetTransform());
        ASSERT_NE(copy, nullptr);
        // Two props from the scene plus the new copy. The template itself is not counted, as it is
        // not in a scene of the manager.
        EXPECT_EQ(manager.FindAll<Prop>().size(), 3u);
        EXPECT_EQ(copy->GetComponent<Prop>()->mesh, props[0]->mesh);

        // The copy was placed under the first prop, so it goes with the scene. The scene is
        // unloaded before the bundle whose assets it uses.
        EXPECT_TRUE(manager.UnloadScene(loaded));
        bundle.Value()->Unload(true);
    }
    // Runs after the block above has closed, since its local texture and bundle handles would
    // otherwise still hold on to assets.
    manager.CollectGarbage();
    EXPECT_TRUE(manager.FindAll<Prop>(true).empty());
    EXPECT_TRUE(AssetBundle::AllLoaded().empty());
    EXPECT_TRUE(meshAlive.expired()) << "the bundle's assets are freed with it";
}

TEST_F(AssetBundleTest, BuildingTwiceGivesTheSameHash)
{
    std::string first = BuildSample();
    // The folder is emptied so that the second build starts from nothing and cannot find the first
    // file.
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    std::string second = BuildSample();
    EXPECT_EQ(first, second);
}

TEST_F(AssetBundleTest, BundleWhoseBytesDoNotMatchItsHashIsRefused)
{
    std::string fullName = BuildSample();
    ASSERT_FALSE(fullName.empty());
    {
        // Opening for both reading and writing keeps the existing content, so one byte changes and
        // the length stays the same. The block closes the file, which writes the byte out before
        // the load.
        std::fstream file(mFolder / fullName, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(40);
        file.put('\x7f');
    }
    auto bundle = AssetBundle::LoadFromFile(mFolder / fullName);
    ASSERT_FALSE(bundle);
    EXPECT_NE(bundle.Error().find("does not match its content hash"), std::string::npos);
    // A refused bundle must not stay behind in the list of loaded ones.
    EXPECT_TRUE(AssetBundle::AllLoaded().empty());
}

TEST_F(AssetBundleTest, SceneLoadHoldsActivationAtNinetyPercent)
{
    std::string fullName = BuildSample();
    auto bundle = AssetBundle::LoadFromFile(mFolder / fullName);
    ASSERT_TRUE(bundle);

    SceneManager manager;
    Scheduler scheduler;
    manager.SetScheduler(&scheduler);
    double now = 0.0;
    // One frame by hand: the clock moves 0.02 s and the scheduler runs its three phases in order.
    // Loads make no visible progress unless this is called.
    auto frame = [&] {
        now += 0.02;
        scheduler.BeginFrame(now);
        scheduler.AfterUpdate();
        scheduler.AfterRender();
    };
    SceneLoadOperation op = SceneLoader::LoadSceneAsync(manager, scheduler, "Area_core", false);
    // Activation is off, so the load has to wait at 0.9 with no prop in the manager, however many
    // of these frames pass.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(op.Progress(), 0.9f);
    EXPECT_FALSE(op.IsDone());
    EXPECT_TRUE(manager.FindAll<Prop>().empty());
    op.SetAllowSceneActivation(true);
    // The limit of three frames turns a load that hangs into a failed test and not an endless
    // loop.
    for (int i = 0; i < 3 && !op.IsDone(); ++i)
        frame();
    ASSERT_TRUE(op.IsDone());
    EXPECT_TRUE(op.Error().empty());
    EXPECT_EQ(manager.FindAll<Prop>().size(), 2u);

    auto unload = SceneLoader::UnloadSceneAsync(manager, scheduler, "Area_core");
    frame();
    ASSERT_TRUE(unload.IsDone());
    EXPECT_TRUE(unload.GetResult());
    EXPECT_TRUE(manager.FindAll<Prop>().empty());

    SceneLoadOperation missing = SceneLoader::LoadSceneAsync(manager, scheduler, "Nowhere");
    LogCapture capture;
    // A scene that no loaded bundle holds ends as done with an error text, so callers have to look
    // at both.
    frame();
    EXPECT_TRUE(missing.IsDone());
    EXPECT_FALSE(missing.Error().empty());
    bundle.Value()->Unload(true);
}

namespace
{
/// Bundle bytes holding `manifest` and, when given, scene "S" and material "materials/m.json".
std::vector<uint8_t> BundleBytes(std::string_view manifest, std::string_view scene = {},
                                 std::string_view material = {})
{
    BundleArchive archive;
    archive.PutText("manifest.json", manifest);
    // An empty view means the entry is left out of the archive, not stored as an empty file.
    if (!scene.empty())
        archive.PutText("scenes/S.json", scene);
    if (!material.empty())
        archive.PutText("materials/m.json", material);
    auto bytes = archive.Write();
    EXPECT_TRUE(bytes);
    // A failed write is recorded above and gives empty bytes, so the calling test carries on
    // without reading a missing value.
    return bytes ? bytes.Value() : std::vector<uint8_t>();
}
} // namespace

TEST_F(AssetBundleTest, ManifestValuesOfTheWrongTypeAreRefusedNotThrown)
{
    // Each case has one fault and the exact end of its message. The second shows that 1.0 does not
    // pass for 1: the format has to be a whole number.
    const struct
    {
        const char* manifest;
        const char* error;
    } cases[] = {
        {R"({"format":"1"})", "bad manifest: unsupported format"},
        {R"({"format":1.0})", "bad manifest: unsupported format"},
        {R"({"format":1,"name":5})", "bad manifest: its name is a number, not a text"},
        {R"({"format":1,"scenes":"S"})", "bad manifest: its scenes are no list"},
        {R"({"format":1,"assets":["a"]})", "bad manifest: its assets are no object"},
        {R"([1])", "bad manifest: not a JSON object"},
    };
    for (const auto& c : cases)
    {
        auto bundle = AssetBundle::LoadFromMemory("odd", BundleBytes(c.manifest));
        ASSERT_FALSE(bundle) << c.manifest;
        EXPECT_EQ(bundle.Error(), std::string("bundle odd has a ") + c.error);
    }
    // Entries that are no text are skipped with a warning; the rest of the bundle is used.
    LogCapture capture;
    auto bundle = AssetBundle::LoadFromMemory(
        "odd", BundleBytes(R"({"format":1,"scenes":["S",3],"assets":{"m":"materials/m.json","n":false}})"));
    ASSERT_TRUE(bundle) << bundle.Error();
    // The number 3 among the scenes and the false among the assets are the two skipped entries;
    // "S" and "m" remain.
    EXPECT_EQ(bundle.Value()->GetAllScenePaths(), std::vector<std::string>{"S"});
    EXPECT_EQ(bundle.Value()->GetAllAssetNames(), std::vector<std::string>{"m"});
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "bundle odd: 2 manifest entries that are no text were skipped"));
    // Exactly one loaded bundle: the six refused above left nothing in the list.
    EXPECT_TRUE(AssetBundle::AllLoaded().size() == 1u);
}

TEST_F(AssetBundleTest, MaterialValuesOfTheWrongTypeAreRefusedOrSkipped)
{
    LogCapture capture;
    auto named = AssetBundle::LoadFromMemory(
        "odd", BundleBytes(R"({"format":1})", {}, R"({"shader":"Standard","name":["course"]})"));
    // The bundle itself loads, because the bad name comes to light when the material is decoded on
    // request.
    ASSERT_TRUE(named);
    EXPECT_EQ(named.Value()->LoadMaterial("materials/m.json"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "cannot decode materials/m.json: material name is a list"));
    named.Value()->Unload(true);

    auto skipped = AssetBundle::LoadFromMemory(
        "odd", BundleBytes(R"({"format":1})", {},
                           R"({"shader":"Standard","name":"m","floats":{"_A":"x","_B":2},
                               "colors":{"_C":[1,2,"3",4]},"textures":{"_T":5,"_U":{"texture":7,"scale":"x"}},
                               "keywords":[1,"K"]})"));
    ASSERT_TRUE(skipped);
    // The six skipped values are _A, the colour _C with a text in it, _T, the texture and the
    // scale inside _U, and the keyword 1. The material is still made, with _B and the rest.
    auto material = skipped.Value()->LoadMaterial("materials/m.json");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetFloat("_B"), 2.0f);
    EXPECT_FALSE(material->HasFloat("_A"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "material m: 6 properties of the wrong type were skipped"));
    skipped.Value()->Unload(true);
}

TEST_F(AssetBundleTest, ABadSceneOrManifestFailsAsynchronousLoadsAtOnce)
{
    SceneManager manager;
    Scheduler scheduler;
    manager.SetScheduler(&scheduler);
    double now = 0.0;
    // Runs up to three frames and stops as soon as the given check holds; the caller then asserts
    // that it did.
    auto frames = [&](auto done) {
        for (int i = 0; i < 3 && !done(); ++i)
        {
            now += 0.02;
            scheduler.BeginFrame(now);
            scheduler.AfterUpdate();
            scheduler.AfterRender();
        }
    };
    LogCapture capture;
    // The smallest scene that aborted the process on the asynchronous path.
    auto bundle = AssetBundle::LoadFromMemory(
        "odd", BundleBytes(R"({"format":1,"scenes":["S"]})", R"({"format":1,"objects":[{"id":""}]})"));
    // The manifest is sound, so the bundle loads. The fault sits in the scene and shows when that
    // is read.
    ASSERT_TRUE(bundle);
    SceneLoadOperation load = SceneLoader::LoadSceneAsync(manager, scheduler, "S");
    frames([&] { return load.IsDone(); });
    ASSERT_TRUE(load.IsDone());
    // The message counts objects from one: the first and sole object is "scene object 1".
    EXPECT_EQ(load.Error(), "scene S: scene object 1: \"id\" is a text, not a whole number");
    bundle.Value()->Unload(true);

    const std::vector<uint8_t> bytes = BundleBytes(R"({"format":1,"name":{}})");
    const fs::path file = mFolder / "odd";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the load starts.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    auto open = AssetBundle::LoadFromFileAsync(file, scheduler);
    frames([&] { return open.IsDone(); });
    // Being done says nothing about success: the operation finishes, and its result then carries
    // the error.
    ASSERT_TRUE(open.IsDone());
    ASSERT_FALSE(open.GetResult());
    EXPECT_EQ(open.GetResult().Error(), "bundle odd has a bad manifest: its name is an object, not a text");
}
