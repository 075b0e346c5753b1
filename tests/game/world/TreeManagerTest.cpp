/*
 * Checks how the tree manager prepares the template library, collects the forests and passes
 * quality settings on. Init builds the combined meshes and takes over the active forests; a
 * quality change then writes fade distances into materials shared by the templates and the
 * billboards. A renderer on the manager's object is optional and gets its calls forwarded. The
 * fixture has two templates in one layer and two forests, of which b is inactive and a has lost
 * its border strips, so that Init has something to leave out and something to repair.
 */
#include "game/world/TreeManager.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "game/core/ConfigData.h"
#include "game/world/TreeRendererBase.h"
#include "tests/support/ForestFixtures.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector3;
using Quality = ConfigData::EQualityLevel;

/// A renderer that counts the calls it receives.
class CountingRenderer final : public TreeRendererBase
{
public:
    KV_COMPONENT_CLONE(CountingRenderer)
    CountingRenderer() = default;
    int Inits = 0;
    int Releases = 0;
    int QualityChanges = 0;
    const ConfigData* Settings = nullptr;
    TreeRepo* Repo = nullptr;
    // Keeps the repo and the settings for comparison; the other arguments play no part in these
    // tests.
    void Init(TreeManager*, TreeRepo* repo, const ConfigData* settings, ISegmentManager*, CameraManager*) override
    {
        ++Inits;
        Repo = repo;
        Settings = settings;
    }
    void ShowSpriteTrees(bool) override {}
    void Release() override { ++Releases; }
    void HandleQualityChange() override { ++QualityChanges; }
};

class TreeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        forests.AddLayer(2);
        // Deliberately below the 4 m footprint of the templates, so that Init has to raise it.
        forests.Repo->TreeLayers[0].RasterSize = 3.0f;
        a = forests.AddForest("a", 0, 0, 50);
        b = forests.AddForest("b", 100, 0, 50);
        b->GetGameObject()->SetActive(false);
        a->PolySegments.clear();
    }

    // Reads the material on the prefab itself, which is the object the manager writes to. The
    // template must have a renderer, since the result is used without a check; do not call it for
    // a template whose prefab has been taken away.
    std::shared_ptr<engine::Material> FirstMaterialOf(int t) const
    {
        return TreeRepo::FindTemplateRenderer(forests.Repo->TreeLayers[0].Templates[static_cast<std::size_t>(t)].Prefab)
            ->GetSharedMaterials()[0];
    }

    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("trees");
    // Built from `scene`, which in turn needs `host`, so these three members must keep their
    // order.
    test_support::ForestScene forests{scene};
    TreePolyArea* a = nullptr;
    TreePolyArea* b = nullptr;
};

TEST_F(TreeManagerTest, InitPreparesTheLibraryAndTheActiveForestsOnly)
{
    ConfigData settings;
    forests.Manager->Init(nullptr, &settings);
    const TreeRepo::TreeTemplate& first = forests.Repo->TreeLayers[0].Templates[0];
    EXPECT_NE(first.CombinedMesh, nullptr);
    EXPECT_EQ(first.CombinedMaterial, FirstMaterialOf(0));
    EXPECT_FLOAT_EQ(forests.Repo->TreeLayers[0].RasterSize, 4.0f) << "raised to the 4 m footprint";

    // b is inactive and must be missing here; its manager stays null for the same reason.
    EXPECT_EQ(forests.Manager->GetTreeAreas(), (std::vector<TreePolyArea*>{a}));
    EXPECT_EQ(a->GetManager(), forests.Manager);
    EXPECT_EQ(a->PolySegments.size(), 4u) << "the missing strips are made";
    EXPECT_EQ(b->GetManager(), nullptr);
    EXPECT_EQ(forests.Manager->GetConfigData(), &settings);
}

TEST_F(TreeManagerTest, FadeDistancesFollowTheQualityOntoTheSharedMaterials)
{
    EXPECT_FLOAT_EQ(forests.Manager->HighMeshFadeInNearDist, 30.0f);
    EXPECT_FLOAT_EQ(forests.Manager->HighMeshFadeInFarDist, 40.0f);
    // This has to come before the run with settings: once a fade distance has been written, the
    // shared material keeps it and HasFloat could no longer show that nothing happened.
    forests.Manager->Init(nullptr, nullptr);
    forests.Manager->HandleQualityChange();
    EXPECT_FALSE(FirstMaterialOf(0)->HasFloat("_BlendNear")) << "without settings nothing happens";

    ConfigData settings;
    settings.QualityLevel = Quality::High; // near 80, far 100, billboard 60
    forests.Manager->Init(nullptr, &settings);
    forests.Manager->HandleQualityChange();
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_FLOAT_EQ(FirstMaterialOf(t)->GetFloat("_BlendNear"), 80.0f);
        EXPECT_FLOAT_EQ(FirstMaterialOf(t)->GetFloat("_BlendFar"), 100.0f);
    }
    // Billboards fade from 60 to 80 and meshes from 80 to 100, so the billboards' far distance is
    // the meshes' near distance.
    EXPECT_FLOAT_EQ(forests.Repo->BillboardFadeMaterial->GetFloat("_BlendFar"), 80.0f);
    EXPECT_FLOAT_EQ(forests.Repo->BillboardFadeMaterial->GetFloat("_BlendNear"), 60.0f);

    // The manager follows a quality change on its own, whoever made it.
    settings.QualityLevel = Quality::Medium;
    // The manager holds a pointer to `settings`, so one step is enough to notice the new level
    // without a call from here.
    host.Step(0.02);
    EXPECT_FLOAT_EQ(FirstMaterialOf(1)->GetFloat("_BlendFar"), 40.0f);
    EXPECT_EQ(forests.Manager->CurrentQualityLevel(), Quality::Medium);
}

TEST_F(TreeManagerTest, BrokenTemplatesAreReportedAndTheOthersStillUpdated)
{
    forests.Repo->TreeLayers[0].Templates[0].Prefab = nullptr;
    // The one good template, index 1, now stands between two broken ones, so the update has to go
    // on after an error to reach it.
    forests.Repo->TreeLayers[0].Templates.emplace_back().Prefab = scene.CreateGameObject("no renderer");
    ConfigData settings;
    forests.Manager->Init(nullptr, &settings);
    // Started after Init, so the lines found below come from the quality change alone.
    engine::LogCapture log;
    forests.Manager->HandleQualityChange();
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "template in tree layer is null or prefab is not assigned"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find mesh renderer on tree template"));
    EXPECT_TRUE(FirstMaterialOf(1)->HasFloat("_BlendNear"));

    // A library without layers leaves the billboard fade material alone.
    forests.Repo->TreeLayers.clear();
    // A marker value: if the manager touched the material, -1 would be overwritten.
    forests.Repo->BillboardFadeMaterial->SetFloat("_BlendNear", -1.0f);
    forests.Manager->HandleQualityChange();
    EXPECT_FLOAT_EQ(forests.Repo->BillboardFadeMaterial->GetFloat("_BlendNear"), -1.0f);
}

TEST_F(TreeManagerTest, TheRendererOnItsObjectIsDrivenAndAbsentOneIsSkipped)
{
    ConfigData settings;
    forests.Manager->Init(nullptr, &settings);
    // First round without a renderer: the three calls must simply do nothing.
    forests.Manager->InitRenderer(nullptr, nullptr);
    forests.Manager->RefreshQualitySettings();
    forests.Manager->Release();
    EXPECT_EQ(forests.Manager->GetRenderer(), nullptr);

    // Added after Init, so InitRenderer has to look for it. Counts of exactly 1 show that each
    // call is forwarded once, and the settings it receives are those given to Init earlier.
    auto* renderer = forests.Root->AddComponent<CountingRenderer>();
    forests.Manager->InitRenderer(nullptr, nullptr);
    forests.Manager->RefreshQualitySettings();
    forests.Manager->Release();
    EXPECT_EQ(renderer->Inits, 1);
    EXPECT_EQ(renderer->Repo, forests.Repo);
    EXPECT_EQ(renderer->Settings, &settings);
    EXPECT_EQ(renderer->QualityChanges, 1);
    EXPECT_EQ(renderer->Releases, 1);
}

TEST_F(TreeManagerTest, ReprojectAllScattersEveryForestDeterministically)
{
    // No physics world here: the trees stand at height 0 (logged), which does not matter for the placement.
    engine::LogCapture log;
    forests.Manager->ReprojectAll(11);
    const std::size_t first = a->TreeCount();
    // SetUp cleared the strips of a and Init is not called here, so ReprojectAll itself must have
    // made them again before index 0 can be read. The encoded form compares all stored fields of
    // the trees at once.
    const auto strip = TreePolyArea::EncodeTreeList(a->PolySegments[0].TreeInstances);
    EXPECT_GT(first, 50u);
    EXPECT_GT(b->TreeCount(), 50u) << "inactive forests are authored too";
    forests.Manager->ReprojectAll(11);
    // An equal count also shows that the second run replaces the trees instead of adding to them.
    EXPECT_EQ(a->TreeCount(), first);
    EXPECT_EQ(TreePolyArea::EncodeTreeList(a->PolySegments[0].TreeInstances), strip);
}

} // namespace
} // namespace korveld
