#include "engine/assets/AssetBundle.h"

#include "apps/contentbuilder/BundleBuilder.h"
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
class Prop : public Component
{
public:
    KV_COMPONENT_CLONE(Prop)
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    Prop* buddy = nullptr;
};

std::shared_ptr<Mesh> TriangleMesh()
{
    auto mesh = std::make_shared<Mesh>("tri");
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)});
    EXPECT_TRUE(mesh->SetColors({Color(1, 0, 0, 0.25f), Color(0, 1, 0, 0.5f), Color(0, 0, 1, 1)}));
    EXPECT_TRUE(mesh->SetUVs(1, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}));
    EXPECT_TRUE(mesh->SetTriangles({0, 2, 1}));
    return mesh;
}

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ComponentRegistry::Get().Register<Prop>("Prop", [](Prop& p, SceneArchive& a) {
            a.Asset("mesh", p.mesh);
            a.Asset("material", p.material);
            a.Ref("buddy", p.buddy);
        });
        mFolder = fs::temp_directory_path() /
                  ("korveld-bundle-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        EXPECT_EQ(manager.FindAll<Prop>().size(), 3u);
        EXPECT_EQ(copy->GetComponent<Prop>()->mesh, props[0]->mesh);

        EXPECT_TRUE(manager.UnloadScene(loaded));
        bundle.Value()->Unload(true);
    }
    SceneManager::CollectGarbage();
    EXPECT_TRUE(manager.FindAll<Prop>(true).empty());
    EXPECT_TRUE(AssetBundle::AllLoaded().empty());
    EXPECT_TRUE(meshAlive.expired()) << "the bundle's assets are freed with it";
}

TEST_F(AssetBundleTest, BuildingTwiceGivesTheSameHash)
{
    std::string first = BuildSample();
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
        std::fstream file(mFolder / fullName, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(40);
        file.put('\x7f');
    }
    auto bundle = AssetBundle::LoadFromFile(mFolder / fullName);
    ASSERT_FALSE(bundle);
    EXPECT_NE(bundle.Error().find("does not match its content hash"), std::string::npos);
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
    auto frame = [&] {
        now += 0.02;
        scheduler.BeginFrame(now);
        scheduler.AfterUpdate();
        scheduler.AfterRender();
    };
    SceneLoadOperation op = SceneLoader::LoadSceneAsync(manager, scheduler, "Area_core", false);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(op.Progress(), 0.9f);
    EXPECT_FALSE(op.IsDone());
    EXPECT_TRUE(manager.FindAll<Prop>().empty());
    op.SetAllowSceneActivation(true);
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
    frame();
    EXPECT_TRUE(missing.IsDone());
    EXPECT_FALSE(missing.Error().empty());
    bundle.Value()->Unload(true);
}
