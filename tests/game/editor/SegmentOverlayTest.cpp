// The slope-segment overlay (editor and free-ride preview): part meshes per segment with their colours, the focus
// floats, and the free-ride map preview built on it with its symbols and framing box.
#include "game/editor/PreviewFreeTrackRenderer.h"
#include "game/editor/SegmentPartRenderer.h"
#include "game/editor/SegmentRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::LogCapture;
using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using test_support::FakeGroundWorld;
using test_support::FakeTerrainManager;
using test_support::RunTask;
using test_support::SegmentGraph;

// Fixture for the overlay tests. Members are initialised in declaration order, and the order
// matters: the scene comes out of mHost, the graph is built in mScene, and the mSymbol initialiser
// creates its objects there too. Moving one of these above what it reads would use an object that
// does not exist yet.
class SegmentOverlayTest : public ::testing::Test
{
protected:
    SegmentOverlayTest() : mScene(mHost.GetScenes().CreateScene("Area")), mGraph(mScene)
    {
        // Downhill towards -z: h = 0.5 z.
        mGround.Height = [](float, float z) { return 0.5f * z; };
        mGraph.Manager->SetBudgetClock(&mClock);
    }

    /// Three segments down the slope, each 200 m wide and 100 m long, the lowest disabled; links from their edges.
    void Slope()
    {
        // With the ground at h = 0.5 z the segments span heights of 100 to 150 m, 50 to 100 m and
        // 0 to 50 m. The order of adding is also the order of the parts the tests index: part 0 is
        // the top, 1 the middle, 2 the bottom.
        mTop = mGraph.AddRect(1, 0.0f, 200.0f, 200.0f, 300.0f);
        mMiddle = mGraph.AddRect(2, 0.0f, 100.0f, 200.0f, 200.0f);
        mBottom = mGraph.AddRect(3, 0.0f, 0.0f, 200.0f, 100.0f);
        mBottom->Disabled = true;
        // Links and lookup are made last, once all three rectangles exist. The bottom is linked to
        // the middle although it is disabled, which the edge checks below rely on.
        mGraph.Manager->FixSegmentConnections();
        mGraph.Manager->RecreateLookup();
    }

    // The component and its id go into two lists of the fake terrain, which have to stay the same
    // length and order.
    StartPosition* Start(std::int32_t id, const Vector3& at)
    {
        auto* start = mScene.CreateGameObject("Start")->AddComponent<StartPosition>();
        start->Id = id;
        start->GetTransform()->SetPosition(at);
        mTerrain.Starts.push_back(start);
        mTerrain.StartIds.push_back(id);
        return start;
    }

    PreviewFreeTrackRenderer* Free()
    {
        auto* r = mScene.CreateGameObject("FreePreview")->AddComponent<PreviewFreeTrackRenderer>();
        r->TerrainLayer = mGround.LayerMask();
        // Each preview gets a material of its own, so focus floats written by one are not read
        // back from another.
        r->Look.Material = std::make_shared<engine::Material>("Korveld/Unlit Vertex Transparent");
        r->StartPrefab = mSymbol;
        r->FinishPrefab = mSymbol;
        r->SetBudgetClock(&mClock);
        return r;
    }

    engine::HeadlessHost mHost;
    FakeGroundWorld mGround;
    engine::Scene& mScene;
    SegmentGraph mGraph;
    FakeTerrainManager mTerrain;
    engine::ManualMillisecondClock mClock;
    std::unique_ptr<WeatherSetting> mWeather = WeatherSetting::Default();
    // The template is a child of a deactivated holder and so does not count as active in the scene
    // itself. One template serves as both start and finish symbol.
    engine::GameObject* mSymbol = [this]
    {
        engine::GameObject* holder = mScene.CreateGameObject("Templates");
        holder->SetActive(false);
        return holder->CreateChild("Symbol");
    }();
    SlopeSegment* mTop = nullptr;
    SlopeSegment* mMiddle = nullptr;
    SlopeSegment* mBottom = nullptr;
};

TEST_F(SegmentOverlayTest, PartMeshOfASegmentWithSharedAndOpenEdges)
{
    Slope();
    auto* overlay = mScene.CreateGameObject("Overlay")->AddComponent<SegmentRenderer>();
    overlay->Look.Material = std::make_shared<engine::Material>("Korveld/Unlit Vertex Transparent");
    // Activated before Init, so the first colouring already shows the middle as enabled.
    mMiddle->SetActive(true);
    overlay->Init(mGraph.Manager->Segments);
    ASSERT_EQ(overlay->Parts().size(), 3u);
    SegmentPartRenderer& middle = *overlay->Parts()[1].Get();
    EXPECT_EQ(middle.GetGameObject()->GetName(), "seg2");
    const engine::Mesh& mesh = *middle.GetMesh();
    // Four vertices for the inner polygon and four for each of the four border bands give 4 + 4 *
    // 4 = 20. Two fill triangles and two per band make 10 triangles, or 30 indices.
    ASSERT_EQ(mesh.GetVertexCount(), 20);
    ASSERT_EQ(mesh.GetTriangles().size(), 30u);

    // The inner polygon lies the border width inside the outline, at the outline points' ground heights.
    const SegmentOverlayLook look;
    // Vertex 0 belongs to the corner (0, 100). It moves inwards in x and z but keeps the corner's
    // height, 0.5 * 100 = 50, and not that of the ground at its new place.
    const Vector3 inner0 = mesh.GetVertices()[0];
    EXPECT_NEAR(inner0.x, 0.0f + look.BorderWidth, 1e-3f);
    EXPECT_NEAR(inner0.z, 100.0f + look.BorderWidth, 1e-3f);
    EXPECT_NEAR(inner0.y, 50.0f, 1e-3f);

    // Edges 1 (x = 0 .. 200 at z = 200, shared with the top) and 3 (z = 100, shared with the bottom) take the
    // fill colour; the two open sides the border colour.
    const auto& colors = middle.Colors();
    for (int edge = 0; edge < 4; ++edge)
    {
        // Band colours start behind the four inner vertices, so edge 1 is read at index 8 and edge
        // 3 at index 16.
        const bool shared = mMiddle->GetAttachedSegmentForEdge(edge) != nullptr;
        EXPECT_EQ(shared, edge == 1 || edge == 3) << edge;
        EXPECT_EQ(colors[static_cast<std::size_t>(4 + 4 * edge)],
                  shared ? look.ColorEnabled : look.ColorEnabledBorder)
            << edge;
    }
    EXPECT_EQ(colors[0], look.ColorEnabled);

    // Colours follow the segment's state; a disabled segment stays grey.
    mMiddle->SetActive(false);
    mBottom->SetActive(true);
    overlay->UpdateSegmentColors({});
    // The colour names cross over here: ColorDisabled is for a segment that is merely not active,
    // ColorInactive for one whose Disabled flag is set.
    EXPECT_EQ(middle.Colors()[0], look.ColorDisabled);
    // The mesh reference was taken before the update, so this also proves that the new colours
    // reach the existing mesh and not just the part's own list.
    EXPECT_EQ(mesh.GetColors()[0], look.ColorDisabled);
    // The bottom was set active above, yet the Disabled flag wins over the active state.
    EXPECT_EQ(overlay->Parts()[2].Get()->Colors()[0], look.ColorInactive);
    EXPECT_EQ(overlay->Parts()[2].Get()->Colors()[4], look.ColorInactiveBorder);

    overlay->SetFocus(Vector2(12.0f, 34.0f), 5.0f, 9.0f);
    const engine::Material& material = *overlay->Look.Material;
    EXPECT_EQ(material.GetFloat("_FocusPosX"), 12.0f);
    EXPECT_EQ(material.GetFloat("_FocusPosY"), 34.0f);
    EXPECT_EQ(material.GetFloat("_InnerRadius"), 5.0f);
    EXPECT_EQ(material.GetFloat("_OuterRadius"), 9.0f);

    overlay->Remove();
    EXPECT_TRUE(overlay->Parts().empty());
    // No frame runs between Remove and this check, so the part objects must leave the hierarchy at
    // once.
    EXPECT_EQ(overlay->GetGameObject()->GetTransform()->ChildCount(), 0u);
}

TEST_F(SegmentOverlayTest, SegmentsWithoutAnOutlineAreSkipped)
{
    // No points at all: the segment is skipped with a warning. The two points of segment 8 still
    // give a part.
    mGraph.Add(7, {});
    mGraph.Add(8, {{0.0f, 0.0f}, {10.0f, 0.0f}});
    auto* overlay = mScene.CreateGameObject("Overlay")->AddComponent<SegmentRenderer>();
    LogCapture log;
    overlay->Init(mGraph.Manager->Segments);
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "segment Segment 7 has no points"));
    ASSERT_EQ(overlay->Parts().size(), 1u) << "two points give two border bands and no fill";
    // Two bands of two triangles each, 2 * 2 * 3 = 12 indices.
    EXPECT_EQ(overlay->Parts()[0].Get()->GetMesh()->GetTriangles().size(), 12u);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "triangulation"));
}

TEST_F(SegmentOverlayTest, FreeRidePreviewShowsWhatIsReachableFromTheStart)
{
    Slope();
    // The start lies in the top segment, from where the spread begins. Its height of 120 m differs
    // from the ground's 125 m there, so the symbol check can tell which of the two is used.
    Start(4, Vector3(100.0f, 120.0f, 250.0f));
    auto* finish = mScene.CreateGameObject("Finish")->AddComponent<FinishPosition>();
    finish->GetTransform()->SetPosition(Vector3(100.0f, 10.0f, 20.0f));
    mTerrain.Finishes.push_back(finish);
    mTerrain.Min = Vector3(0.0f, -5.0f, 0.0f);
    mTerrain.Max = Vector3(2000.0f, 400.0f, 300.0f);

    auto* r = Free();
    TrackDefinition track(4);
    EXPECT_EQ(r->BoundsBorder(), 0.0f) << "margin 0 before the build";
    auto run = RunTask(mHost, r->Initialize(&track, mWeather.get(), &mTerrain, mGraph.Manager));
    ASSERT_TRUE(run.value && *run.value) << (run.value ? run.value->Error() : "did not end");

    EXPECT_TRUE(mTop->IsActive());
    EXPECT_TRUE(mMiddle->IsActive());
    EXPECT_FALSE(mBottom->IsActive()) << "the spread does not enter a disabled segment";
    // Segments that cannot be reached still get a part; they differ in colour only.
    ASSERT_EQ(r->Parts().size(), 3u);
    const SegmentOverlayLook look;
    EXPECT_EQ(r->Parts()[0].Get()->Colors()[0], look.ColorEnabled);
    EXPECT_EQ(r->Parts()[2].Get()->Colors()[0], look.ColorInactive);

    // Reachable area 200 m across: symbols of SymbolScale (50 m), lying flat, half their size towards -z.
    EXPECT_EQ(r->BoundsBorder(), 50.0f);
    ASSERT_NE(r->StartSymbol(), nullptr);
    const engine::Transform& symbol = *r->StartSymbol()->GetTransform();
    // The symbol stands 10 m above the start's own height, 120 + 10, and half of its 50 m towards
    // -z, 250 - 25 = 225. The finish follows the same rule: 10 + 10 = 20 and 20 - 25 = -5.
    EXPECT_EQ(symbol.GetPosition(), Vector3(100.0f, 130.0f, 225.0f));
    EXPECT_EQ(symbol.GetLocalScale(), Vector3(50.0f, 50.0f, 50.0f));
    EXPECT_NEAR((symbol.GetRotation() * Vector3::Forward()).y, -1.0f, 1e-5f) << "its face looks up";
    ASSERT_EQ(r->FinishSymbols().size(), 1u);
    EXPECT_EQ(r->FinishSymbols()[0].Get()->GetTransform()->GetPosition(), Vector3(100.0f, 20.0f, -5.0f));

    // The box: the active segments (x 0..200, z 100..300) grown by the symbol size, inside the terrain, from its
    // lowest point to 11 m above its top.
    const engine::Bounds box = r->GetBounds();
    // In x, 0 - 50 is held at the terrain's edge 0 while 200 + 50 stays. In z, 100 - 50 stays
    // while 300 + 50 is held at 300. The top is 400 + 11.
    EXPECT_EQ(box.Min(), Vector3(0.0f, -5.0f, 50.0f));
    EXPECT_EQ(box.Max(), Vector3(250.0f, 411.0f, 300.0f));
    EXPECT_EQ(r->Look.Material->GetFloat("_InnerRadius"), 0.01f);

    r->Release();
    EXPECT_TRUE(r->Parts().empty());
    EXPECT_EQ(r->StartSymbol(), nullptr);
    EXPECT_EQ(r->GetGameObject()->GetTransform()->ChildCount(), 0u);
}

TEST_F(SegmentOverlayTest, FreeRidePreviewFailuresBuildNothing)
{
    Slope();
    // No start was registered in this test, so id 9 cannot be found.
    TrackDefinition track(9);
    auto* unknown = Free();
    auto run = RunTask(mHost, unknown->Initialize(&track, mWeather.get(), &mTerrain, mGraph.Manager));
    ASSERT_TRUE(run.value.has_value());
    EXPECT_FALSE(*run.value) << "no start position 9";
    EXPECT_TRUE(unknown->Parts().empty());

    auto* noSegments = Free();
    LogCapture log;
    run = RunTask(mHost, noSegments->Initialize(&track, mWeather.get(), &mTerrain, nullptr));
    // A null segment manager is logged as an error but the task still succeeds, even though start
    // 9 is missing here as well.
    ASSERT_TRUE(run.value && *run.value);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "segmentManager is null"));
    EXPECT_EQ(noSegments->StartSymbol(), nullptr);
}

TEST(PreviewFreeTrackRendererSymbols, SizeGrowsWithTheReachableArea)
{
    PreviewFreeTrackRenderer renderer;
    // The size stays at 50 m up to an extent of 1000 m and at 250 m from 4000 m on, and is linear
    // between: 2500 m is half-way, which gives 50 + 0.5 * 200 = 150.
    const std::pair<float, float> cases[] = {{800.0f, 50.0f}, {1000.0f, 50.0f}, {2500.0f, 150.0f},
                                             {4000.0f, 250.0f}, {5000.0f, 250.0f}};
    for (const auto& [extent, size] : cases)
    {
        EXPECT_FLOAT_EQ(renderer.SymbolSizeFor(extent), size) << extent;
    }
}

} // namespace
} // namespace korveld
