/*
 * Checks forest areas from their stored bytes to their trees in the scene. The first tests pin the
 * binary tree list, a count followed by packed records, and how damaged data is read. The others
 * use a fixture with a 100 m square forest, a 10 m border strip per edge and a fake physics world:
 * they check how strips are built and shown, and how scattering assigns trees to strips or
 * interior. Scattering depends on the seed, the repo's layers and the ground found by rays, so
 * tests set up layers and flags first and call Scatter afterwards.
 */
#include "game/world/TreePolyArea.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "game/world/TreeManager.h"
#include "game/world/TreeRepo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using Tree = TreePolyArea::TreeInstanceData;
using Bytes = std::vector<std::uint8_t>;

// Shifts fix the byte order whatever the machine: 0x01020304 becomes 04 03 02 01.
Bytes Le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Takes `a` by value, so the caller's bytes stay as they were and calls can be nested.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// One 33-byte record: seven little-endian 32-bit fields and the flag byte.
Bytes Record(const Tree& t, std::uint8_t flag)
{
    Bytes out;
    for (const float f : {t.Position.x, t.Position.y, t.Position.z, t.Size, t.Rotation, t.Importance})
    {
        out = Cat(out, Le32(std::bit_cast<std::uint32_t>(f)));
    }
    // Six floats and two indices make 8 * 4 = 32 bytes, and the flag makes 33. The casts keep the
    // bit pattern of negative indices, so -1 is stored as ff ff ff ff.
    out = Cat(out, Le32(static_cast<std::uint32_t>(t.TemplateIdx)));
    out = Cat(out, Le32(static_cast<std::uint32_t>(t.LayerIdx)));
    out.push_back(flag);
    return out;
}

// The layer index of -1 makes this sample cover negative integers as well.
const Tree SAMPLE{Vector3(1.5f, -2.25f, 1e6f), 1.25f, 359.5f, 0.75f, 3, -1, false};

TEST(TreeListFormatTest, StoredFormIsACountAndPackedLittleEndianRecords)
{
    // Signed zero and a subnormal would be lost by a conversion through text or by flushing to
    // zero, and the four different bytes of the template index would expose a wrong byte order.
    const Tree flagged{Vector3(-0.0f, 1e-40f, -7.0f), 2.0f, 0.0f, 1.0f, 0x01020304, 7, true};
    const Bytes blob = TreePolyArea::EncodeTreeList(std::vector<Tree>{SAMPLE, flagged});
    EXPECT_EQ(blob, Cat(Cat(Le32(2), Record(SAMPLE, 0)), Record(flagged, 1)));
    EXPECT_EQ(TreePolyArea::EncodeTreeList({}), Le32(0)) << "an empty list is the 4-byte blob 00 00 00 00";
    // 4 bytes of count and one record of 33.
    EXPECT_EQ(TreePolyArea::EncodeTreeList(std::vector<Tree>{SAMPLE}).size(), 37u);

    // Back bit for bit, signed zero and subnormal included.
    const auto read = TreePolyArea::DecodeTreeList(blob);
    EXPECT_TRUE(read.Error.empty()) << read.Error;
    ASSERT_EQ(read.Trees.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const Tree& expected = i == 0 ? SAMPLE : flagged;
        // Compared as bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read.Trees[i].Position, &expected.Position, sizeof(Vector3)), 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.Trees[i].Size), std::bit_cast<std::uint32_t>(expected.Size));
        EXPECT_EQ(read.Trees[i].Rotation, expected.Rotation);
        EXPECT_EQ(read.Trees[i].Importance, expected.Importance);
        EXPECT_EQ(read.Trees[i].TemplateIdx, expected.TemplateIdx);
        EXPECT_EQ(read.Trees[i].LayerIdx, expected.LayerIdx);
        EXPECT_EQ(read.Trees[i].CreateHighTree, expected.CreateHighTree);
    }
}

TEST(TreeListFormatTest, DamagedOrShortBlobsKeepTheCompleteRecordsOnly)
{
    const Bytes one = Record(SAMPLE, 0);
    struct Case
    {
        const char* what;
        Bytes blob;
        std::size_t trees;
        bool error;
    };
    // The count is read as signed, so a top bit that is set means a negative count: an error and
    // no trees, even with a whole record behind it. Fewer than 4 bytes count as an empty list
    // without an error. Otherwise the smaller of the announced and the complete records wins, and
    // only a shortage is an error.
    const std::vector<Case> cases = {
        {"no blob", {}, 0, false},
        {"three bytes", {1, 0, 0}, 0, false},
        {"count zero", Le32(0), 0, false},
        {"count one, no record", Le32(1), 0, true},
        {"one record cut by a byte", Cat(Le32(1), Bytes(one.begin(), one.end() - 1)), 0, true},
        {"three announced, two and a half there", Cat(Cat(Cat(Le32(3), one), one), Bytes(10, 0)), 2, true},
        {"count far beyond the blob", Cat(Le32(0x7fffffffu), one), 1, true},
        {"count 2^31 reads as negative", Cat(Le32(0x80000000u), one), 0, true},
        {"count 2^32 - 1 reads as negative", Cat(Le32(0xffffffffu), one), 0, true},
        {"fewer announced than stored", Cat(Cat(Le32(1), one), one), 1, false},
    };
    for (const Case& c : cases)
    {
        const auto read = TreePolyArea::DecodeTreeList(c.blob);
        EXPECT_EQ(read.Trees.size(), c.trees) << c.what;
        EXPECT_EQ(!read.Error.empty(), c.error) << c.what << ": " << read.Error;
        // Memory must follow the size of the blob and not the announced count: for the count
        // 0x7fffffff with one record, 37 / 33 + 1 allows a capacity of 2.
        EXPECT_LE(read.Trees.capacity(), c.blob.size() / TreePolyArea::TREE_RECORD_SIZE + 1) << c.what;
    }

    // A flag byte other than 0 and 1 still reads as set.
    Bytes odd = Cat(Le32(1), one);
    odd.back() = 0x80;
    EXPECT_TRUE(TreePolyArea::DecodeTreeList(odd).Trees.at(0).CreateHighTree);
}

TEST(TreeListFormatTest, LoadingAPartLogsADamagedListAndKeepsWhatWasWhole)
{
    engine::LogCapture log;
    TreePolyArea::PolySegment part;
    part.EdgeIndex = 2;
    // Announces two records but holds one and 5 bytes of a second, so loading keeps one tree.
    part.InstanceData = Cat(Cat(Le32(2), Record(SAMPLE, 0)), Bytes(5, 0));
    part.OnAfterDeserialize();
    EXPECT_EQ(part.TreeInstances.size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "tree list of forest part 2"));

    part.TreeInstances.push_back(SAMPLE);
    // Saving writes the blob anew from the trees: the damaged tail is gone and two whole records
    // remain, 4 + 66 = 70 bytes.
    part.OnBeforeSerialize();
    EXPECT_EQ(part.InstanceData.size(), 4u + 2u * TreePolyArea::TREE_RECORD_SIZE);
}

/// A physics world whose only surface is the plane y = h(x, z), hit by vertical rays within a box; a hit carries
/// the terrain collider given (so scattering can read its ground texture) and the normalised position on a
/// 100 m tile as texture coordinate.
class PlaneWorld final : public engine::PhysicsWorld
{
public:
    // Registers itself as the current physics world, so that ground rays cast by the forest code
    // end up in CollectRayHits below.
    PlaneWorld() { MakeCurrent(); }
    // A tilted plane, so that a tree's height depends on both coordinates: at (50, 50) it is 0.5 +
    // 1 = 1.5.
    std::function<float(float, float)> Height = [](float x, float z) { return 0.01f * x + 0.02f * z; };
    float MinX = -1000.0f, MaxX = 1000.0f;
    engine::Collider* Ground = nullptr;

    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    void CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance, const engine::QueryFilter&, bool,
                        std::vector<engine::RaycastHit>& out) override
    {
        // Written as a negated comparison so that a NaN direction is turned away too. Tests narrow
        // MinX to make rays miss; z has no limit.
        if (!(dir.y < 0.0f) || origin.x < MinX || origin.x > MaxX)
        {
            return;
        }
        engine::RaycastHit hit;
        hit.point = Vector3(origin.x, Height(origin.x, origin.z), origin.z);
        hit.normal = Vector3::Up();
        // The plain height difference is the ray length only for unit rays that point straight
        // down.
        hit.distance = origin.y - hit.point.y;
        if (hit.distance > maxDistance)
        {
            return;
        }
        hit.collider = Ground;
        // A hit without a collider still carries an id, 1, so tests that do not need a ground
        // texture can leave Ground null.
        hit.colliderId = Ground != nullptr ? Ground->GetInstanceId() : 1;
        hit.colliderKind = engine::ColliderKind::Terrain;
        out.push_back(hit);
    }
};

class ForestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::GameObject* managerObject = scene.CreateGameObject("Trees");
        manager = managerObject->AddComponent<TreeManager>();
        repo = managerObject->AddComponent<TreeRepo>();
        manager->TreeRepo = repo;
        forest = managerObject->CreateChild("forest")->AddComponent<TreePolyArea>();
        // A 100 m square, corners clockwise seen from above, with a 10 m border strip.
        forest->Points = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
        forest->Border = 10.0f;
        // Points and Border come first, because the bounds and the strips are derived from them.
        forest->CalculateBounds();
        forest->SetManager(manager);
        forest->RecreatePolys();
    }

    // Gives every template the height range 0.5..1.5, which the tests later expect as the limits
    // of Size. Use the returned reference at once, since adding another layer may move the
    // existing ones.
    TreeRepo::TreeLayer& AddLayer(float raster, int templates, bool borderOnly = false)
    {
        TreeRepo::TreeLayer& layer = repo->TreeLayers.emplace_back();
        layer.RasterSize = raster;
        layer.BorderOnly = borderOnly;
        for (int t = 0; t < templates; ++t)
        {
            TreeRepo::TreeTemplate& entry = layer.Templates.emplace_back();
            entry.Size = Vector3(2.0f, 8.0f, 2.0f);
            entry.HeightMultMin = 0.5f;
            entry.HeightMultMax = 1.5f;
        }
        return layer;
    }

    // Starts a fresh generator on each call, so two calls with the same seed must give the same
    // forest.
    void Scatter(std::uint64_t seed = 7)
    {
        engine::Random random(seed);
        forest->GenerateTreeInstanceData(random);
    }

    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("forest");
    PlaneWorld world;
    TreeManager* manager = nullptr;
    TreeRepo* repo = nullptr;
    TreePolyArea* forest = nullptr;
};

TEST_F(ForestTest, BorderStripsFollowTheEdgesAndSurviveWhileTheirCountMatches)
{
    ASSERT_EQ(forest->PolySegments.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(forest->PolySegments[static_cast<std::size_t>(i)].EdgeIndex, i);
    }
    EXPECT_EQ(forest->CenterSegment.EdgeIndex, -1);
    // Edge 0 runs up the west side: its quad spans x 0..10, z 0..100 (the inner corners sit at 10, 10 and 10, 90).
    EXPECT_NEAR(forest->PolySegments[0].Center.x, 5.0f, 1e-4f);
    EXPECT_NEAR(forest->PolySegments[0].Center.y, 50.0f, 1e-4f);
    // The radius reaches from the centre (5, 50) to the outer corners, about 50.25; the inner
    // corners are nearer, at about 40.3.
    EXPECT_NEAR(forest->PolySegments[0].Radius, std::sqrt(5.0f * 5.0f + 50.0f * 50.0f), 1e-3f);

    // A marker tree: it shows whether RecreatePolys kept the strip or built a new one.
    forest->PolySegments[1].TreeInstances.push_back(SAMPLE);
    forest->RecreatePolys();
    EXPECT_EQ(forest->PolySegments[1].TreeInstances.size(), 1u) << "a matching count keeps the stored trees";

    engine::LogCapture log;
    // Five points against four strips no longer match, so all strips are rebuilt and the marker
    // tree is lost.
    forest->Points.push_back({50, -20});
    forest->RecreatePolys();
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "recreating poly seg count = 4, points count = 5"));
    ASSERT_EQ(forest->PolySegments.size(), 5u);
    EXPECT_TRUE(forest->PolySegments[1].TreeInstances.empty());
}

TEST_F(ForestTest, StripsAreVisibleOnlyNearTheCameraAndSwitchedOffStripsNeverAre)
{
    // Fade far distance 40: a strip shows when the camera is less than 30 m beyond its radius and within 50 m of
    // its edge.
    manager->HighMeshFadeInFarDist = 40.0f;
    // The west strip's centre is 25 m away, well under 50.25 + 30, and its edge 20 m away, under
    // 50. The east strip fails both tests, with its centre at 115 m.
    EXPECT_TRUE(forest->UpdateVisibility({-20, 50}));
    EXPECT_TRUE(forest->PolySegments[0].Visible) << "west strip, camera 20 m west of its edge";
    EXPECT_FALSE(forest->PolySegments[2].Visible) << "east strip, 120 m away";
    EXPECT_FALSE(forest->UpdateVisibility({-20, 50})) << "nothing changed";

    forest->PolySegments[0].Disable = true;
    EXPECT_FALSE(forest->UpdateVisibility({-20, 50})) << "a strip switched off turns invisible without a change";
    EXPECT_FALSE(forest->PolySegments[0].Visible);

    // Far: beyond the polygon's radius + 40 + 10 every strip turns invisible at once.
    forest->PolySegments[0].Disable = false;
    // Brings the west strip back into view, so that the far camera below has a change to report.
    forest->UpdateVisibility({-20, 50});
    const float limit = forest->Radius() + 50.0f;
    EXPECT_TRUE(forest->UpdateVisibility({50.0f - limit - 0.5f, 50.0f}));
    for (const auto& strip : forest->PolySegments)
    {
        EXPECT_FALSE(strip.Visible);
    }

    // Exactly at the limit the per-strip test still runs (and finds the west strip beyond reach).
    forest->PolySegments[0].Visible = true;
    // The camera is now about 70.7 m west of the edge. The strip's centre is about 75.7 m away,
    // still within 80.25, so it is the 50 m edge limit that hides the strip.
    EXPECT_TRUE(forest->UpdateVisibility({50.0f - limit, 50.0f}));
    EXPECT_FALSE(forest->PolySegments[0].Visible);

    forest->DisableBorder = true;
    // Set by hand, so that any write to the flags would show.
    forest->PolySegments[3].Visible = true;
    EXPECT_FALSE(forest->UpdateVisibility({-20, 50}));
    EXPECT_TRUE(forest->PolySegments[3].Visible) << "a forest without border strips leaves the flags alone";
}

TEST_F(ForestTest, ScatteredTreesStandInsideThePolygonOnTheGroundAndInTheirStrip)
{
    AddLayer(5.0f, 3);
    // Replaces the four points after the strips were built, so scattering has to bring the strips
    // up to five by itself. The new corner at (60, 140) adds a roof of 2000 m² to the square's
    // 10000.
    forest->Points = {{0, 0}, {0, 100}, {60, 140}, {100, 100}, {100, 0}};
    Scatter();
    ASSERT_EQ(forest->PolySegments.size(), 5u);
    // 12000 m² at 25 m² per raster cell gives about 480 places, so the bound leaves room for
    // places that yield no tree.
    ASSERT_GT(forest->TreeCount(), 300u) << "density 1 on a 5 m raster fills the polygon";
    const std::vector<Vector2> inner = forest->GetInnerPoly();
    // Runs one step past the last strip; that extra round stands for the interior and must not
    // index PolySegments.
    for (std::size_t edge = 0; edge <= forest->PolySegments.size(); ++edge)
    {
        const bool interior = edge == forest->PolySegments.size();
        const auto& part = interior ? forest->CenterSegment : forest->PolySegments[edge];
        const std::vector<Vector2> quad = interior ? inner : forest->GetBorderPoly(static_cast<int>(edge));
        for (const Tree& tree : part.TreeInstances)
        {
            const Vector2 ground(tree.Position.x, tree.Position.z);
            ASSERT_TRUE(PolyArea::IsPointInPolyConcave(forest->Points, ground)) << ground.x << ", " << ground.y;
            // A strip's quad is convex, but the inner polygon need not be, so each part gets the
            // matching test.
            ASSERT_TRUE(interior ? PolyArea::IsPointInPolyConcave(quad, ground)
                                 : PolyArea::IsPointInPolyConvex(quad, ground))
                << "tree at " << ground.x << ", " << ground.y << " is not in part " << edge;
            EXPECT_FLOAT_EQ(tree.Position.y, world.Height(ground.x, ground.y));
            EXPECT_GE(tree.Size, 0.5f);
            EXPECT_LE(tree.Size, 1.5f);
            EXPECT_GE(tree.Rotation, 0.0f);
            EXPECT_LE(tree.Rotation, 360.0f);
            EXPECT_GE(tree.TemplateIdx, 0);
            EXPECT_LT(tree.TemplateIdx, 3);
            EXPECT_EQ(tree.LayerIdx, 0);
        }
    }
    for (std::size_t edge = 0; edge < forest->PolySegments.size(); ++edge)
    {
        EXPECT_FALSE(forest->PolySegments[edge].TreeInstances.empty()) << "strip " << edge;
    }

    // The same generator state scatters the same forest.
    std::vector<Bytes> first;
    for (const auto& strip : forest->PolySegments)
    {
        first.push_back(TreePolyArea::EncodeTreeList(strip.TreeInstances));
    }
    Scatter();
    for (std::size_t edge = 0; edge < forest->PolySegments.size(); ++edge)
    {
        EXPECT_EQ(TreePolyArea::EncodeTreeList(forest->PolySegments[edge].TreeInstances), first[edge]);
    }
}

TEST_F(ForestTest, LayersAndFlagsDecideWhichPartATreeJoins)
{
    AddLayer(4.0f, 1, true);
    AddLayer(4.0f, 1, false);
    // Scattering keeps this flag because the number of strips still equals the number of points.
    forest->PolySegments[2].Disable = true;
    Scatter();
    std::size_t interiorBorderOnly = 0;
    for (const Tree& tree : forest->CenterSegment.TreeInstances)
    {
        const Vector2 ground(tree.Position.x, tree.Position.z);
        // Strip 2 lies along the east side, at x 90..100. Its trees were handed to the interior,
        // border-only ones included, so they are left out of the count.
        const bool inStrip2 = ground.x >= 90.0f;
        interiorBorderOnly += tree.LayerIdx == 0 && !inStrip2 ? 1 : 0;
    }
    EXPECT_EQ(interiorBorderOnly, 0u) << "border-only trees never grow in the interior";
    EXPECT_TRUE(forest->PolySegments[2].TreeInstances.empty()) << "a switched-off strip hands its trees inward";
    bool layer0InStrip = false;
    for (const auto& strip : forest->PolySegments)
    {
        for (const Tree& tree : strip.TreeInstances)
        {
            layer0InStrip = layer0InStrip || tree.LayerIdx == 0;
        }
    }
    EXPECT_TRUE(layer0InStrip);

    forest->DisableBorder = true;
    Scatter();
    for (const auto& strip : forest->PolySegments)
    {
        EXPECT_TRUE(strip.TreeInstances.empty());
    }
    // Each 4 m layer offers about 10000 / 16 = 625 places, and there are two layers.
    EXPECT_GT(forest->CenterSegment.TreeInstances.size(), 600u) << "without strips every tree is interior";
}

TEST_F(ForestTest, GroundMissesAndEmptyForestsAreHandled)
{
    engine::LogCapture log;
    // Density 0 rejects every place, which leads to the single fallback tree at the centre (50,
    // 50).
    AddLayer(10.0f, 1).Density = 0.0f;
    Scatter();
    ASSERT_EQ(forest->TreeCount(), 1u) << "a forest that got no tree gets one in its centre";
    const Tree& lone = forest->CenterSegment.TreeInstances.at(0);
    EXPECT_FLOAT_EQ(lone.Position.x, 50.0f);
    EXPECT_FLOAT_EQ(lone.Position.z, 50.0f);
    EXPECT_FLOAT_EQ(lone.Importance, 0.9f);

    repo->TreeLayers[0].Density = 1.0f;
    // Now only rays at exactly x = 1000 could hit, so every ray from this forest misses and the
    // trees get height 0.
    world.MinX = 1000.0f;
    Scatter();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "TreePolyArea placement did not hit ground"));
    EXPECT_EQ(forest->CenterSegment.TreeInstances.at(0).Position.y, 0.0f);

    // A raster that is not positive is refused instead of looping.
    repo->TreeLayers[0].RasterSize = 0.0f;
    // Restores the ground, so that the error below can only come from the raster. The refused
    // layer yields no trees, and the fallback tree makes the count 1 again.
    world.MinX = -1000.0f;
    Scatter();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "raster size that is not positive"));
    EXPECT_EQ(forest->TreeCount(), 1u);
}

TEST_F(ForestTest, BrightGroundStaysFreeWhenTheGroundTextureDecides)
{
    // Left half of the ground texture bright snow, right half dark: on a 100 m tile the brightness falls below the
    // threshold a little west of x = 50 (bilinear between the two middle pixels), and trees grow only east of it.
    auto texture = std::make_shared<engine::Texture2D>(8, 1, engine::TextureFormat::RGBA32, false);
    for (int x = 0; x < 8; ++x)
    {
        texture->SetPixel(x, 0,
                          x < 4 ? engine::Color(0.95f, 0.95f, 0.95f, 1.0f) : engine::Color(0.2f, 0.3f, 0.2f, 1.0f));
    }
    // With a repeating texture, the filter would blend the bright west edge with the dark last
    // pixel and let trees grow near x = 0.
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    auto data = std::make_shared<engine::TerrainData>(33, Vector3(100.0f, 10.0f, 100.0f));
    engine::TerrainLayer snow;
    snow.diffuseTexture = texture;
    data->SetTerrainLayers({snow});
    engine::GameObject* ground = scene.CreateGameObject("Terrain");
    ground->AddComponent<engine::Terrain>()->SetTerrainData(data);
    auto* collider = ground->AddComponent<engine::TerrainCollider>();
    collider->SetTerrainData(data);
    // Hits now carry the terrain collider, through which scattering finds the terrain layer and
    // its texture.
    world.Ground = collider;

    AddLayer(5.0f, 1);
    forest->UseGroundTexDistribution = true;
    engine::LogCapture log;
    Scatter();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "recreated readable ground texture in "));
    ASSERT_GT(forest->TreeCount(), 50u);
    auto check = [](const std::vector<Tree>& trees)
    {
        for (const Tree& tree : trees)
        {
            // Eight pixels on 100 m are 12.5 m each, so the last bright pixel has its centre at
            // 43.75 and the first dark one at 56.25. Up to 43.75 the ground is fully bright, and
            // the brightness starts to fall only from there.
            EXPECT_GT(tree.Position.x, 44.0f) << "a tree on bright ground";
        }
    };
    check(forest->CenterSegment.TreeInstances);
    for (const auto& strip : forest->PolySegments)
    {
        check(strip.TreeInstances);
    }
}

} // namespace
} // namespace korveld
