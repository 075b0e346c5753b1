/*
 * Checks that a forest, its tree library and an object group referring to it survive a scene file,
 * and that broken tree lists do not stop the rest from loading. SetUp authors the source scene
 * with values set explicitly, Write turns it into JSON, and each test reads that JSON into a
 * second scene and compares. The second test alters the JSON between the two steps.
 */
#include "game/world/area/WorldComponents.h"

#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/world/Instanced3dTreeRenderer2.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"
#include "game/world/area/SegmentObjectGroup.h"

#include <gtest/gtest.h>

#include <functional>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector3;

class ForestSceneFileTest : public ::testing::Test
{
protected:
    // Registers the component types first, then fills the scene. The interesting entries sit at
    // index 1 or 2 with untouched entries before them, so a reader that loses list positions would
    // be noticed.
    void SetUp() override
    {
        engine::RegisterEngineComponents();
        RegisterWorldComponents();
        engine::GameObject* root = source.CreateGameObject("Trees");
        auto* manager = root->AddComponent<TreeManager>();
        auto* repo = root->AddComponent<TreeRepo>();
        manager->TreeRepo = repo;
        manager->HighMeshFadeInFarDist = 55.0f;
        root->AddComponent<Instanced3dTreeRenderer2>()->Tint3d = engine::Color(0.5f, 0.6f, 0.7f, 1.0f);
        engine::GameObject* templates = root->CreateChild("Templates");
        repo->TreeLayers.resize(2);
        repo->TreeLayers[1].BorderOnly = true;
        repo->TreeLayers[1].RasterSize = 7.0f;
        repo->TreeLayers[1].Templates.resize(2);
        // A reference to another object in the same scene; after loading it must lead to the
        // loaded copy of the spruce.
        repo->TreeLayers[1].Templates[1].Prefab = templates->CreateChild("spruce");
        repo->TreeLayers[1].Templates[1].BillboardOffset = 3;
        repo->TreeLayers[1].Templates[1].Size = Vector3(5, 20, 5);
        repo->BillboardsTilingX = 4;

        auto* forest = root->CreateChild("forest")->AddComponent<TreePolyArea>();
        forest->Points = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
        forest->Border = 12.0f;
        forest->DisableBorder = true;
        // Creates one segment per edge, four for this square. It must run before the segments are
        // filled, as the lines below index into them.
        forest->RecreatePolys();
        forest->PolySegments[2].Disable = true;
        forest->PolySegments[2].TreeInstances = {{.Position = Vector3(95, 10, 50), .Size = 1.2f, .Importance = 0.3f}};
        // Three records of which the middle one differs, so both the count and the order can be
        // checked.
        forest->CenterSegment.TreeInstances.resize(3);
        forest->CenterSegment.TreeInstances[1].TemplateIdx = 1;

        auto* group = source.CreateGameObject("Group")->AddComponent<SegmentObjectGroup>();
        group->NearbyTreeAreas = {forest};
    }

    // Collects the root objects in scene order, so the forest under the first root and the group
    // under the second end up in the same file.
    nlohmann::json Write() const
    {
        std::vector<const engine::GameObject*> roots;
        for (std::size_t i = 0; i < source.RootCount(); ++i)
        {
            roots.push_back(source.GetRoot(i));
        }
        return engine::SceneFile::Write("forest", roots, nullptr);
    }

    engine::Scene source{"forest"};
};

TEST_F(ForestSceneFileTest, ForestsTheirLibraryAndTheGroupsThatListThemComeBack)
{
    engine::Scene read("read");
    ASSERT_TRUE(engine::SceneFile::Read(Write(), read, nullptr));
    auto* forest = read.FindFirst<TreePolyArea>(true);
    auto* manager = read.FindFirst<TreeManager>(true);
    auto* group = read.FindFirst<SegmentObjectGroup>(true);
    ASSERT_TRUE(forest && manager && group);
    // The group must list the forest found in the loaded scene, which shows the reference was
    // resolved there and does not point back into source.
    EXPECT_EQ(group->NearbyTreeAreas, (std::vector<TreePolyArea*>{forest}));
    EXPECT_FLOAT_EQ(manager->HighMeshFadeInFarDist, 55.0f);
    ASSERT_NE(manager->TreeRepo, nullptr);
    const TreeRepo& repo = *manager->TreeRepo;
    ASSERT_EQ(repo.TreeLayers.size(), 2u);
    EXPECT_TRUE(repo.TreeLayers[1].BorderOnly);
    EXPECT_FLOAT_EQ(repo.TreeLayers[1].RasterSize, 7.0f);
    ASSERT_EQ(repo.TreeLayers[1].Templates.size(), 2u);
    ASSERT_NE(repo.TreeLayers[1].Templates[1].Prefab, nullptr);
    EXPECT_EQ(repo.TreeLayers[1].Templates[1].Prefab->GetName(), "spruce");
    EXPECT_EQ(repo.TreeLayers[1].Templates[1].BillboardOffset, 3);
    EXPECT_EQ(repo.BillboardsTilingX, 4);

    EXPECT_FLOAT_EQ(forest->Border, 12.0f);
    EXPECT_TRUE(forest->DisableBorder);
    ASSERT_EQ(forest->PolySegments.size(), 4u);
    // Side segments carry the index of their edge; the centre segment, checked below, belongs to
    // none and carries -1.
    EXPECT_EQ(forest->PolySegments[3].EdgeIndex, 3);
    EXPECT_TRUE(forest->PolySegments[2].Disable);
    ASSERT_EQ(forest->PolySegments[2].TreeInstances.size(), 1u);
    EXPECT_FLOAT_EQ(forest->PolySegments[2].TreeInstances[0].Size, 1.2f);
    EXPECT_EQ(forest->CenterSegment.EdgeIndex, -1);
    ASSERT_EQ(forest->CenterSegment.TreeInstances.size(), 3u);
    EXPECT_EQ(forest->CenterSegment.TreeInstances[1].TemplateIdx, 1);
    EXPECT_EQ(read.FindFirst<Instanced3dTreeRenderer2>(true)->Tint3d, engine::Color(0.5f, 0.6f, 0.7f, 1.0f));
}

TEST_F(ForestSceneFileTest, ADamagedTreeListIsLoggedAndTheRestOfTheForestLoads)
{
    nlohmann::json file = Write();
    // Find the forest's fields and damage two of its lists: one is not Base64, one ends inside its only record.
    bool damaged = false;
    // A std::function because the visitor calls itself by name while walking the nested JSON.
    std::function<void(nlohmann::json&)> visit = [&](nlohmann::json& node)
    {
        // The object test comes first: value() throws when called on an array or a scalar.
        if (node.is_object() && node.value("type", "") == "TreePolyArea")
        {
            node["fields"]["strip0Trees"] = "not base64!";
            node["fields"]["strip2Trees"] = "AQAAAAAAAAA=";
            damaged = true;
        }
        for (auto& child : node)
        {
            // Scalars have no children, so the walk descends into objects and arrays alone.
            if (child.is_structured())
            {
                visit(child);
            }
        }
    };
    visit(file);
    // Guards the test itself: if the type name were no longer found, nothing would be damaged and
    // the checks below would be about an intact file.
    ASSERT_TRUE(damaged);
    engine::LogCapture log;
    engine::Scene read("read");
    // Reading still has to succeed as a whole; the two damaged lists come back empty.
    ASSERT_TRUE(engine::SceneFile::Read(file, read, nullptr));
    auto* forest = read.FindFirst<TreePolyArea>(true);
    ASSERT_NE(forest, nullptr);
    EXPECT_TRUE(forest->PolySegments[0].TreeInstances.empty());
    EXPECT_TRUE(forest->PolySegments[2].TreeInstances.empty());
    // The centre list was not touched and keeps its three trees.
    EXPECT_EQ(forest->CenterSegment.TreeInstances.size(), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is not Base64"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "tree list of forest part 2"));
}

} // namespace
} // namespace korveld
