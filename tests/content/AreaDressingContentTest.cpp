// Area 0 as the content build dresses it: forests scattered inside their polygons and sorted into their parts,
// the slope groups' nearby forests, the crowds at the finish, the advert boards and weather particles of the race
// scene, and the number of trees each graphics quality draws.

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/CoreComponents.h"
#include "game/core/RaceSceneSetup.h"
#include "game/course/CourseComponents.h"
#include "game/world/AdSceneManager.h"
#include "game/world/CrowdArea.h"
#include "game/world/CrowdRepo.h"
#include "game/world/Instanced3dTreeRenderer2.h"
#include "game/world/LocalAdController.h"
#include "game/world/MovingParticleSystem.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/WorldComponents.h"

#include "tests/content/BuiltBundles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace korveld
{
namespace
{

using engine::Vector2;
namespace fs = std::filesystem;

const fs::path CONTENT = test_content::ContentDir();
using test_content::BundleFile;

// The fixture reads the core and race scenes once for the whole suite and hands the same objects
// to its tests. A test that changes a component in them changes it for the tests that run after
// it, so tests that need to alter a scene read their own copy, as the quality test does.
class AreaDressingContentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registrations run before the first ReadScene, because the scenes hold components
        // from these modules.
        engine::RegisterEngineComponents();
        RegisterCoreComponents();
        RegisterWorldComponents();
        RegisterCourseComponents();
        // Each row names a bundle, the scene inside it and the static pointer that receives the
        // scene. The order matters: test_core comes first, so it is sBundles[0], which the quality
        // test reads from again.
        for (const auto& [bundle, scene, slot] :
             {std::tuple{"test_core", "Test_core", &sCore}, std::tuple{"test_race", "Test_race", &sRace}})
        {
            auto loaded = engine::AssetBundle::LoadFromFile(CONTENT / "bundles" / BundleFile(bundle));
            ASSERT_TRUE(loaded) << loaded.Error();
            // The bundle is kept for the whole suite, so it outlives the scene read from it and
            // can be read a second time.
            sBundles.push_back(loaded.Value());
            auto read = loaded.Value()->ReadScene(scene);
            ASSERT_TRUE(read) << read.Error();
            *slot = std::move(read).Value().release();
        }
    }

    // The scenes were released from their unique pointers in SetUpTestSuite, so they are deleted
    // by hand here, and before their bundles are let go.
    static void TearDownTestSuite()
    {
        delete sCore;
        delete sRace;
        sBundles.clear();
    }

    template <class T> static std::vector<T*> All(const engine::Scene& scene)
    {
        std::vector<T*> out;
        scene.FindAll(out, true);
        return out;
    }

    static engine::Scene* sCore;
    static engine::Scene* sRace;
    static std::vector<std::shared_ptr<engine::AssetBundle>> sBundles;
};

engine::Scene* AreaDressingContentTest::sCore = nullptr;
engine::Scene* AreaDressingContentTest::sRace = nullptr;
std::vector<std::shared_ptr<engine::AssetBundle>> AreaDressingContentTest::sBundles;

TEST_F(AreaDressingContentTest, EveryTreeStandsInsideItsForestAndInItsPart)
{
    const auto forests = All<TreePolyArea>(*sCore);
    ASSERT_GT(forests.size(), 20u);
    std::size_t trees = 0;
    for (TreePolyArea* forest : forests)
    {
        // A closed polygon has as many edges as corners, and the forest keeps one border segment
        // per edge. The loop below relies on this when it uses a part number as an edge number.
        ASSERT_EQ(forest->PolySegments.size(), forest->Points.size()) << forest->GetName();
        EXPECT_GT(forest->TreeCount(), 0u) << forest->GetName();
        trees += forest->TreeCount();
        const std::vector<Vector2> inner = forest->GetInnerPoly();
        // The loop runs one step past the border segments, and that last step stands for the
        // interior. A forest with 5 corners gives parts 0 to 4 for its edges and part 5 for
        // CenterSegment, whose EdgeIndex is -1.
        for (std::size_t part = 0; part <= forest->PolySegments.size(); ++part)
        {
            const bool interior = part == forest->PolySegments.size();
            const auto& segment = interior ? forest->CenterSegment : forest->PolySegments[part];
            EXPECT_EQ(segment.EdgeIndex, interior ? -1 : static_cast<int>(part));
            const std::vector<Vector2> quad = interior ? inner : forest->GetBorderPoly(static_cast<int>(part));
            for (const auto& tree : segment.TreeInstances)
            {
                // Height is y, so the polygon tests work on x and z, with z taking the place of
                // the second coordinate.
                const Vector2 ground(tree.Position.x, tree.Position.z);
                // These are ASSERTs so that a misplaced tree ends the test at once; with thousands
                // of trees, a wrong polygon would otherwise print a failure for each of them.
                ASSERT_TRUE(PolyArea::IsPointInPolyConcave(forest->Points, ground)) << forest->GetName();
                // A border part is tested as a convex quad, while the inner polygon may bend
                // inwards as the forest's outline does and needs the concave test.
                ASSERT_TRUE(interior ? PolyArea::IsPointInPolyConcave(quad, ground)
                                     : PolyArea::IsPointInPolyConvex(quad, ground))
                    << forest->GetName() << " part " << part;
                EXPECT_GT(tree.Position.y, 0.0f) << "on the ground of " << forest->GetName();
            }
        }
    }
    EXPECT_GT(trees, 20000u) << "the area's forests hold the trees the race view is measured with";
}

TEST_F(AreaDressingContentTest, SlopeGroupsListTheForestsBesideTheirSegment)
{
    // Groups that share a SegmentId are merged here, and the set drops a forest that several of
    // them list.
    std::map<int, std::set<std::string>> nearby;
    for (SegmentObjectGroup* group : All<SegmentObjectGroup>(*sCore))
    {
        for (const TreePolyArea* forest : group->NearbyTreeAreas)
        {
            ASSERT_NE(forest, nullptr);
            nearby[group->SegmentId].insert(forest->GetName());
        }
    }
    // Looking up a segment that has no forests creates an empty set, so a missing segment shows up
    // as a count of 0 and a normal test failure.
    EXPECT_TRUE(nearby[3].count("Slope west lower") == 1 && nearby[3].count("Slope east lower") == 1);
    EXPECT_EQ(nearby[5].count("Finish west"), 1u);
    EXPECT_EQ(nearby[4].count("Gully lower"), 1u);
    for (const auto& [segment, names] : nearby)
    {
        EXPECT_EQ(names.count("West belt 2"), 0u) << "the outer belt lies far from segment " << segment;
    }
}

TEST_F(AreaDressingContentTest, CrowdsStandAtTheFinishFacingTheCourse)
{
    const auto crowds = All<CrowdArea>(*sCore);
    ASSERT_EQ(crowds.size(), 4u);
    CrowdRepo* repo = sCore->FindFirst<CrowdRepo>(true);
    ASSERT_NE(repo, nullptr);
    EXPECT_EQ(repo->CrowdPrefabs.size(), 8u);
    for (CrowdArea* crowd : crowds)
    {
        EXPECT_EQ(crowd->CrowdRepo, repo);
        EXPECT_GT(crowd->Instances.size(), 50u) << crowd->GetName();
        // The bounds are worked out afresh before the spectators are tested against them. The test
        // allows a margin of JITTER.
        crowd->CalculateBounds();
        for (const auto& spectator : crowd->Instances)
        {
            const Vector2 at(spectator.Position.x, spectator.Position.z);
            EXPECT_TRUE(crowd->IsInBounds(at, CrowdArea::JITTER)) << crowd->GetName();
            EXPECT_GT(spectator.Position.y, 0.0f);
            // The prefab index selects one of the 8 prefabs checked above, so 7 is the highest
            // value that may occur.
            EXPECT_LT(spectator.PrefabIndex, 8);
        }
        // The centre must lie between x = 940 and x = 1060: a crowd centred at 950 passes, one at
        // 1070 fails.
        EXPECT_LT(std::fabs(crowd->Center().x - 1000.0f), 60.0f) << "beside the main finish";
    }
    // Each finish crowd is in its segment group's list of objects.
    std::size_t listed = 0;
    for (SegmentObjectGroup* group : All<SegmentObjectGroup>(*sCore))
    {
        for (engine::GameObject* object : group->UsedWhenActive)
        {
            // Empty entries in the list are passed over. The sum counts listings, not distinct
            // crowds, so a crowd listed by two groups would bring the total to 5 and fail the
            // check below.
            listed += object != nullptr && object->GetComponent<CrowdArea>() != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(listed, 4u);
}

TEST_F(AreaDressingContentTest, TheRaceSceneCarriesItsBoardsAndTheSnowfallOfTheSnowLook)
{
    RaceSceneSetup* setup = sRace->FindFirst<RaceSceneSetup>(true);
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(setup->AdSceneManager, nullptr);
    const AdSceneManager& adverts = *setup->AdSceneManager;
    ASSERT_EQ(adverts.AdCompositeTextures.size(), 2u);
    for (const auto& composite : adverts.AdCompositeTextures)
    {
        ASSERT_NE(composite.CompositeTemplate, nullptr) << composite.Name;
        EXPECT_FALSE(composite.TargetMaterials.empty()) << composite.Name;
    }
    EXPECT_NE(adverts.TextureRenderer, nullptr);
    EXPECT_NE(adverts.ImageItemTemplate, nullptr);
    const auto* images = adverts.GetComponent<LocalAdImages>();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Images.size(), 6u);
    for (const auto& image : images->Images)
    {
        ASSERT_NE(image, nullptr);
    }
    // The boards' faces use the composites' materials, so the composed pictures reach them.
    std::size_t faces = 0;
    for (auto* renderer : All<engine::MeshRenderer>(*sRace))
    {
        for (const auto& composite : adverts.AdCompositeTextures)
        {
            // The comparison is by pointer: a board that used a copy of the material with the same
            // settings would not be counted.
            faces += renderer->GetSharedMaterial() == composite.TargetMaterials[0] ? 1 : 0;
        }
    }
    EXPECT_EQ(faces, 2u);

    for (const WeatherType weather : {WeatherType::Sun, WeatherType::Snow, WeatherType::Ice})
    {
        const WeatherSetting* look = setup->GetByWeather(weather);
        ASSERT_NE(look, nullptr);
        // This checks both directions at once: the snow look must have a particle prefab, and the
        // sun and ice looks must have none.
        EXPECT_EQ(look->ParticlePrefab != nullptr, weather == WeatherType::Snow);
    }
    EXPECT_EQ(setup->GetByWeather(WeatherType::Snow)->ParticlePrefab->GetGameObject()->GetName(), "SnowFall");
}

TEST_F(AreaDressingContentTest, EachQualityDrawsItsShareOfTheForests)
{
    // Loaded copies of the core scene at three qualities, all forests near the course (no segment manager).
    std::map<ConfigData::EQualityLevel, int> billboards;
    std::size_t total = 0;
    for (const auto level :
         {ConfigData::EQualityLevel::Lowest, ConfigData::EQualityLevel::Medium, ConfigData::EQualityLevel::High})
    {
        // Every quality level gets its own host and a fresh copy of the scene, so the renderer set
        // up for one level leaves nothing behind for the next. LoadScene takes over ownership of
        // the copy, which is why the shared sCore is not used here.
        engine::HeadlessHost host;
        auto scene = sBundles[0]->ReadScene("Test_core");
        ASSERT_TRUE(scene);
        engine::Scene& loaded = host.GetScenes().LoadScene(std::move(scene).Value());
        TreeManager* trees = loaded.FindFirst<TreeManager>(true);
        ASSERT_NE(trees, nullptr);
        ConfigData settings;
        settings.QualityLevel = level;
        // The quality level has to be in the settings before Init and InitRenderer run, since the
        // number of trees drawn is decided from it.
        trees->Init(nullptr, &settings);
        trees->InitRenderer(nullptr, nullptr);
        auto* renderer = trees->GetGameObject()->GetComponent<Instanced3dTreeRenderer2>();
        ASSERT_NE(renderer, nullptr);
        int count = 0;
        for (const auto& mesh : renderer->StaticMeshes())
        {
            count += mesh.InstanceCount;
        }
        billboards[level] = count;
        // Instancing buffers are expected at Medium and High, and their absence is expected at
        // Lowest.
        EXPECT_EQ(renderer->InstancingBuffers().has_value(), level != ConfigData::EQualityLevel::Lowest);
        // The total starts again for each level, so after the loop it is the tree count of one
        // copy of the scene and not the sum of three.
        total = 0;
        for (const TreePolyArea* forest : trees->GetTreeAreas())
        {
            total += forest->TreeCount();
        }
    }
    // High draws every tree (nearby detail 1); Medium keeps importance from 0.2 up, Lowest from 0.8 up.
    EXPECT_EQ(billboards[ConfigData::EQualityLevel::High], static_cast<int>(total));
    // The shares follow from importance being spread evenly between 0 and 1: keeping 0.2 and up
    // leaves 80 percent, keeping 0.8 and up leaves 20 percent. With 25000 trees, Medium should
    // draw 20000 and Lowest 5000, each give or take 500.
    EXPECT_NEAR(billboards[ConfigData::EQualityLevel::Medium], 0.8 * static_cast<double>(total), 0.02 * total);
    EXPECT_NEAR(billboards[ConfigData::EQualityLevel::Lowest], 0.2 * static_cast<double>(total), 0.02 * total);
}

TEST(SmallAreaDressingContent, TheSmallAreaHasItsForestsAndACrowdAtItsFoot)
{
    // This test does not use the fixture, so it registers the components it needs itself. In a
    // full run the fixture has already registered them in the same process, so registering twice
    // has to work.
    engine::RegisterEngineComponents();
    RegisterWorldComponents();
    auto bundle = engine::AssetBundle::LoadFromFile(CONTENT / "bundles" / BundleFile("small_core"));
    ASSERT_TRUE(bundle) << bundle.Error();
    auto scene = bundle.Value()->ReadScene("Small_core");
    ASSERT_TRUE(scene) << scene.Error();
    std::vector<TreePolyArea*> forests;
    scene.Value()->FindAll(forests, true);
    ASSERT_EQ(forests.size(), 6u);
    std::size_t trees = 0;
    for (const TreePolyArea* forest : forests)
    {
        trees += forest->TreeCount();
    }
    EXPECT_GT(trees, 1000u);
    std::vector<CrowdArea*> crowds;
    scene.Value()->FindAll(crowds, true);
    ASSERT_EQ(crowds.size(), 2u);
    for (const CrowdArea* crowd : crowds)
    {
        EXPECT_GT(crowd->Instances.size(), 20u) << crowd->GetName();
    }
    // A single group is enough here: the first one found must list at least four forests.
    auto* group = scene.Value()->FindFirst<SegmentObjectGroup>(true);
    ASSERT_NE(group, nullptr);
    EXPECT_GE(group->NearbyTreeAreas.size(), 4u) << "the slope's own glades and the woods beside it";
}

} // namespace
} // namespace korveld
