// The map-preview renderers of downhill, super-G and slalom on an analytic ground: their pieces, ribbon and border
// geometry with its colours, the gate markers and the framing box the course list frames the camera on.
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/PreviewSlalomTrackRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/Flag.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;
using Gate = TrackDefinition::EGateType;
using test_support::FakeGroundWorld;
using test_support::FakeSegmentManager;
using test_support::FakeTerrainManager;
using test_support::RunTask;

constexpr Color INNER{0.1f, 0.4f, 0.9f, 1.0f};
constexpr Color OUTER{0.0f, 0.1f, 0.3f, 1.0f};
constexpr Color SPLIT{1.0f, 0.5f, 0.0f, 1.0f};

/// Ground rising gently towards +z: h = 100 + 0.25 z.
float Height(float /*x*/, float z)
{
    // The fake ground and the expected values share this function, so vertex heights can be
    // checked to a millimetre at arbitrary points. At z = 8 it gives 102.
    return 100.0f + 0.25f * z;
}

float Horizontal(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// Supplies the ground, terrain, segment manager, clock and flag templates for the preview
// renderers. A test makes a renderer with Default or Slalom, prepares a track, and hands both to
// Build, which runs the initialisation to its end.
class PreviewCourseRenderersTest : public ::testing::Test
{
protected:
    PreviewCourseRenderersTest()
    {
        mGround.Height = [](float x, float z) { return Height(x, z); };
        mTerrain.Min = Vector3(-500.0f, 0.0f, -2000.0f);
        mTerrain.Max = Vector3(2000.0f, 800.0f, 2000.0f);
        mScene = &mHost.GetScenes().CreateScene("Area");
        engine::GameObject* templates = mScene->CreateGameObject("Templates");
        // Children of an inactive object are inactive in the scene, so the templates themselves do
        // not act as live poles.
        templates->SetActive(false);
        mPole = templates->CreateChild("Pole")->AddComponent<Flag>();
        mRed = templates->CreateChild("Red")->AddComponent<Flag>();
        mRed->FlagColor = Flag::EFlagColor::Red;
        mBlue = templates->CreateChild("Blue")->AddComponent<Flag>();
        mBlue->FlagColor = Flag::EFlagColor::Blue;
        mWeather = WeatherSetting::Default();
    }

    // Sets what both renderers share; the flag prefabs differ and are added by the callers.
    // Everything is in place before Build starts the initialisation.
    template <class R> R* Make()
    {
        auto* r = mScene->CreateGameObject("Preview")->AddComponent<R>();
        r->TerrainLayer = mGround.LayerMask();
        r->TrackLayer = 9;
        r->Material = std::make_shared<engine::Material>("Korveld/Unlit Vertex Decal");
        r->ColorInner = INNER;
        r->ColorOuter = OUTER;
        r->ColorSplittime = SPLIT;
        r->SetBudgetClock(&mClock);
        return r;
    }

    PreviewDefaultTrackRenderer* Default()
    {
        auto* r = Make<PreviewDefaultTrackRenderer>();
        r->FlagPrefab = mPole;
        return r;
    }

    PreviewSlalomTrackRenderer* Slalom()
    {
        auto* r = Make<PreviewSlalomTrackRenderer>();
        r->FlagPrefabRed = mRed;
        r->FlagPrefabBlue = mBlue;
        return r;
    }

    /// A straight course along +x from x0, `n` points `spacing` apart at z = 0.
    static TrackDefinition Straight(int n, float x0, float spacing, float width)
    {
        TrackDefinition track(1);
        for (int i = 0; i < n; ++i)
        {
            track.AddControlPoint(Vector3(x0 + spacing * static_cast<float>(i), 0.0f, 0.0f), Vector3::Up(),
                                  Gate::Both, false, width, 0.0f);
        }
        return track;
    }

    // The renderer keeps working from the track passed by address, which is how a later Refresh
    // picks up edits, so the track has to live as long as the renderer uses it.
    void Build(TrackRenderer& renderer, TrackDefinition& track)
    {
        auto run = RunTask(mHost, renderer.Initialize(&track, mWeather.get(), &mTerrain, &mSegments));
        ASSERT_TRUE(run.value.has_value());
        ASSERT_TRUE(*run.value) << run.value->Error();
    }

    engine::HeadlessHost mHost;
    FakeGroundWorld mGround;
    FakeTerrainManager mTerrain;
    FakeSegmentManager mSegments;
    engine::ManualMillisecondClock mClock;
    std::unique_ptr<WeatherSetting> mWeather;
    engine::Scene* mScene = nullptr;
    Flag* mPole = nullptr;
    Flag* mRed = nullptr;
    Flag* mBlue = nullptr;
};

TEST_F(PreviewCourseRenderersTest, OnePiecePerSpanBetweenControlPoints)
{
    // n points give n - 1 spans, but zero points give zero pieces and not -1. The renderer counts
    // as valid even with nothing to draw.
    for (const auto& [points, pieces] : std::vector<std::pair<int, std::size_t>>{{0, 0}, {1, 0}, {2, 1}, {5, 4}})
    {
        SCOPED_TRACE(points);
        TrackDefinition track = Straight(points, 0.0f, 30.0f, 10.0f);
        auto* r = Default();
        Build(*r, track);
        EXPECT_EQ(r->TrackSegments().size(), pieces);
        EXPECT_EQ(r->GetGameObject()->GetTransform()->ChildCount(), pieces);
        EXPECT_TRUE(r->IsValid());
    }
}

TEST_F(PreviewCourseRenderersTest, RibbonAndBordersFollowTheCourseWithTheirColours)
{
    TrackDefinition track = Straight(3, 0.0f, 40.0f, 10.0f);
    // The checkpoint and the wider last gate are set before Build, so the first span keeps a width
    // of 10 m while the second grows from 10 to 20 m.
    track.GetCp(1)->IsCheckpoint = true;
    track.GetCp(2)->Width = 20.0f;
    auto* r = Default();
    Build(*r, track);
    const int samples = static_cast<int>(r->SamplePoints().size());
    ASSERT_GT(samples, 10);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const auto* piece = r->GetSegment(i);
        ASSERT_NE(piece, nullptr);
        const int s0 = track.GetCp(i)->SampleIndex;
        const int s1 = track.GetCp(i + 1)->SampleIndex;
        const int m = s1 - s0;
        const engine::Mesh& ribbon = *piece->TrackMesh();
        // m intervals have m + 1 rows of three vertices, and an interval holds two quads, so four
        // triangles or 12 indices. With m = 10 that is 33 vertices and 120 indices.
        ASSERT_EQ(ribbon.GetVertexCount(), 3 * m + 3);
        ASSERT_EQ(ribbon.GetTriangles().size(), static_cast<std::size_t>(12 * m));
        for (int s = s0; s <= s1; ++s)
        {
            const int row = s - s0;
            // The order of the cases matters: the first two and last two samples of the course are
            // outer-coloured before anything else is considered. With 41 samples those are 0, 1,
            // 39 and 40. The checkpoint's sample belongs to both pieces: it is inner-coloured as
            // the end of piece 0 and split-coloured as the start of piece 1, together with the two
            // rows after it.
            const Color expected = (s < 2 || s > samples - 3) ? OUTER : (i == 1 && row < 3) ? SPLIT : INNER;
            EXPECT_EQ(ribbon.GetColors()[static_cast<std::size_t>(3 * row)], expected) << "sample " << s;
            // Width runs linearly by row between the two points: halfway along the second span it
            // is 10 + 10 * 0.5 = 15 m.
            const float w = track.GetCp(i)->Width +
                            (track.GetCp(i + 1)->Width - track.GetCp(i)->Width) * static_cast<float>(row) / m;
            const Vector3 centre = ribbon.GetVertices()[static_cast<std::size_t>(3 * row + 1)];
            const Vector3 left = ribbon.GetVertices()[static_cast<std::size_t>(3 * row)];
            EXPECT_NEAR(Horizontal(left, centre), w / 2.0f, 1e-3f);
            EXPECT_NEAR(left.y, Height(left.x, left.z) + 0.2f, 1e-3f) << "on the ground, raised";
        }
        // Borders: a 3 m strip from the raised course edge down to the ground on each side.
        for (const auto& border : {piece->BorderMeshLeft(), piece->BorderMeshRight()})
        {
            ASSERT_EQ(border->GetVertexCount(), 2 * m + 2);
            EXPECT_EQ(border->GetTriangles().size(), static_cast<std::size_t>(6 * m));
            for (const Color& c : border->GetColors())
            {
                EXPECT_EQ(c, OUTER);
            }
        }
        const auto& left = piece->BorderMeshLeft()->GetVertices();
        const Vector3 centre = ribbon.GetVertices()[1];
        // Strips run left to right, like the ribbon. The left strip therefore starts at its outer
        // foot and ends at the raised edge, while the right one starts at the raised edge. For a
        // 10 m course the foot is 5 + 3 = 8 m out.
        EXPECT_NEAR(Horizontal(left[0], centre), track.GetCp(i)->Width / 2.0f + 3.0f, 1e-3f);
        EXPECT_NEAR(left[0].y, Height(left[0].x, left[0].z), 1e-3f);
        EXPECT_NEAR(left[1].y, Height(left[1].x, left[1].z) + 0.2f, 1e-3f);
        const auto& right = piece->BorderMeshRight()->GetVertices();
        EXPECT_NEAR(right[0].y, Height(right[0].x, right[0].z) + 0.2f, 1e-3f);
        EXPECT_NEAR(Horizontal(right[1], centre), track.GetCp(i)->Width / 2.0f + 3.0f, 1e-3f);
    }
}

TEST_F(PreviewCourseRenderersTest, GatePolesStandAFullWidthBesideTheLineAndGoWithHiddenGates)
{
    TrackDefinition track = Straight(3, 0.0f, 40.0f, 10.0f);
    auto* r = Default();
    Build(*r, track);
    // A piece carries the poles of the gate at its end, so piece 0 has those of point 1.
    const auto* piece = r->GetSegment(0);
    ASSERT_NE(piece->FlagLeft(), nullptr);
    ASSERT_NE(piece->FlagRight(), nullptr);
    EXPECT_EQ(piece->FlagLeft()->GetGameObject()->GetName(), "FlagLeft");
    const Vector3 centre = r->SamplePoints()[static_cast<std::size_t>(track.GetCp(1)->SampleIndex)].Position;
    for (Flag* pole : {piece->FlagLeft(), piece->FlagRight()})
    {
        const Vector3 p = pole->Position();
        EXPECT_NEAR(Horizontal(p, centre), 10.0f, 1e-3f);
        EXPECT_NEAR(p.y, Height(p.x, p.z) + 5.0f, 1e-3f);
    }
    // Running along +x, the left pole is on the +z side.
    EXPECT_GT(piece->FlagLeft()->Position().z, centre.z);
    ASSERT_NE(r->GetFlagPairs(), nullptr);
    EXPECT_EQ(r->GetFlagPairs()->size(), 2u);

    // The piece is kept across the refresh, so the old pointer can be asked again. Hiding gate 1
    // empties piece 0, and piece 1 keeps the poles of point 2.
    track.GetCp(1)->GateType = Gate::Hidden;
    auto refreshed = RunTask(mHost, r->Refresh());
    ASSERT_TRUE(refreshed.value && *refreshed.value);
    EXPECT_EQ(piece->FlagLeft(), nullptr);
    EXPECT_EQ(piece->FlagRight(), nullptr);
    EXPECT_NE(r->GetSegment(1)->FlagLeft(), nullptr);
}

TEST_F(PreviewCourseRenderersTest, FramingBoxIsTheCourseWithAMarginInsideTheTerrain)
{
    mTerrain.Min = Vector3(90.0f, 12.0f, -2000.0f);
    // The course spans x = 100 to 300 at z = 0. With 20 m around it the box would be 80 to 320 in
    // x, and the terrain's edge at 90 cuts the lower side.
    TrackDefinition track = Straight(3, 100.0f, 100.0f, 10.0f);
    auto* r = Default();
    Build(*r, track);
    const engine::Bounds box = r->GetBounds();
    EXPECT_NEAR(box.Min().x, 90.0f, 1e-3f) << "clamped to the terrain";
    EXPECT_NEAR(box.Max().x, 320.0f, 1e-3f);
    EXPECT_NEAR(box.Min().z, -20.0f, 1e-3f);
    EXPECT_NEAR(box.Max().z, 20.0f, 1e-3f);
    EXPECT_NEAR(box.Min().y, 12.0f, 1e-3f);
    EXPECT_NEAR(box.Max().y, 900.0f, 1e-3f) << "the terrain's top + 100 m";
}

TEST_F(PreviewCourseRenderersTest, ABorderOverAHoleKeepsItsFlatPointAndSaysSo)
{
    // The strip runs from z = 5 at the course edge to z = 8 at its foot, so the hole takes the
    // ground from the outer vertices and leaves the inner ones.
    mGround.Holes.push_back({30.0f, 8.0f, 50.0f, 20.0f}); // under the left border strip near x = 40
    TrackDefinition track = Straight(2, 0.0f, 80.0f, 10.0f);
    auto* r = Default();
    // Has to be alive before Build, since the warning is logged while the borders are made.
    LogCapture log;
    Build(*r, track);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No ground hit for Preview Trackrenderer at Pos: "));
    bool flat = false;
    for (const Vector3& v : r->GetSegment(0)->BorderMeshLeft()->GetVertices())
    {
        // The flat point keeps the height of the course centre (100 m at z = 0), not the ground's beside it.
        flat = flat || (v.x > 30.0f && v.x < 50.0f && v.z > 7.9f && std::fabs(v.y - 100.0f) < 1e-3f);
    }
    // With ground there the foot at z = 8 would be at 102 m, so 100 m can be told apart from a
    // hit.
    EXPECT_TRUE(flat);
}

TEST_F(PreviewCourseRenderersTest, SlalomRibbonIsThreeMetresWideWithHalfSizePolesHighUp)
{
    // Gates 10 m apart down +x, alternating sides; one vertical gate in the middle.
    TrackDefinition track(3);
    // These widths do not reach the ribbon, which stays 3 m wide; the default renderer would
    // follow them.
    const float widths[] = {5.0f, 4.0f, 6.0f, 5.0f, 4.0f, 6.0f};
    for (int i = 0; i < 6; ++i)
    {
        const float side = i % 2 == 0 ? 3.0f : -3.0f;
        track.AddControlPoint(Vector3(10.0f * static_cast<float>(i), 0.0f, side), Vector3::Up(),
                              i == 3 ? Gate::Vertical : Gate::Both, false, widths[i], 0.0f);
    }
    auto* r = Slalom();
    Build(*r, track);
    ASSERT_EQ(r->TrackSegments().size(), r->SupportPoints().size() - 1);
    bool sawVerticalPiece = false;
    for (int i = 0; i < static_cast<int>(r->TrackSegments().size()); ++i)
    {
        const auto* piece = r->GetSegment(i);
        const engine::Mesh& ribbon = *piece->TrackMesh();
        const auto& v = ribbon.GetVertices();
        ASSERT_EQ(v.size() % 3, 0u);
        for (std::size_t row = 0; row < v.size() / 3; ++row)
        {
            // 3 m along the right vector (t.z, 0, -t.x) of the unit tangent, which is shorter than 1 where the
            // course climbs or drops.
            const Vector3 t = r->GetSamplePointTangent(piece->PointStart()->SampleIndex + static_cast<int>(row));
            // A tangent of (0.96, 0.28, 0) gives 3 * 0.96 = 2.88 m.
            EXPECT_NEAR(Horizontal(v[3 * row], v[3 * row + 2]), 3.0f * std::sqrt(t.x * t.x + t.z * t.z), 1e-3f);
        }
        // The vertical gate yields a piece that starts and ends at one point. With no interval
        // between rows there is a single row of three vertices and nothing to join into triangles.
        if (piece->PointStart() == piece->PointEnd())
        {
            sawVerticalPiece = true;
            EXPECT_EQ(v.size(), 3u) << "one row";
            EXPECT_TRUE(ribbon.GetTriangles().empty());
        }
    }
    // Without this the checks in that branch could be skipped unnoticed.
    EXPECT_TRUE(sawVerticalPiece);

    int poles = 0;
    for (const FlagPair& gate : r->FlagPairs())
    {
        for (Flag* pole : {gate.LeftFlag(), gate.RightFlag()})
        {
            // A gate may lack a pole on one side; the count afterwards makes sure the loop met at
            // least one.
            if (pole == nullptr)
                continue;
            ++poles;
            // Twice the 5 m used by the default renderer, for poles scaled to half size.
            EXPECT_NEAR(pole->Position().y, Height(pole->Position().x, pole->Position().z) + 10.0f, 1e-3f);
            EXPECT_EQ(pole->GetTransform()->GetLocalScale(), Vector3(0.5f, 0.5f, 0.5f));
        }
    }
    EXPECT_GT(poles, 0);
    EXPECT_EQ(r->GetFlagPrefab(Flag::EFlagColor::None), nullptr);
    EXPECT_EQ(r->GetFlagPrefab(Flag::EFlagColor::Red), mRed);
    EXPECT_EQ(r->GetFlagPrefab(Flag::EFlagColor::Blue), mBlue);
    const engine::Bounds box = r->GetBounds();
    EXPECT_NEAR(box.Max().y, 900.0f, 1e-3f);
}

} // namespace
} // namespace korveld
