/*
 * Checks that a renderer keeps one segment per span of the course while the course is built,
 * shortened, released and destroyed. The fixture lays five points on sloping ground, runs the
 * renderer's initialisation to its end and then syncs the segments through a factory. The pieces
 * that factory hands out write their refreshes and removals into a shared journal, so a test
 * clears the journal, acts, and compares the entries. After a change to the definition the
 * renderer is refreshed and then synced before its segments are read.
 */
#include "game/course/TrackSegment.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "tests/game/course/TestTrackRenderer.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using test_support::TestTrackRenderer;

/// Records what the renderer asks of its pieces.
class RecordingSegment final : public TrackSegment
{
public:
    // The journal is borrowed, so it has to outlive the segment, including the removal at scene
    // teardown.
    RecordingSegment(TrackRenderer& renderer, int index, std::vector<std::string>& journal)
        : TrackSegment(renderer, index), mJournal(&journal)
    {
    }
    void Refresh() override { mJournal->push_back("refresh " + std::to_string(IndexStart())); }
    void Remove() override { mJournal->push_back("remove " + std::to_string(IndexStart())); }
    bool IsValid() const override { return true; }

private:
    std::vector<std::string>* mJournal;
};

class TrackSegmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer =
            host.GetScenes().CreateScene("course").CreateGameObject("renderer")->AddComponent<TestTrackRenderer>();
        renderer->TerrainLayer = ground.LayerMask();
        ground.Height = [](float, float z) { return -0.25f * z; };
        for (int i = 0; i < 5; ++i)
        {
            definition.AddControlPoint({static_cast<float>(i % 2) * 12.0f, 0, 30.0f * static_cast<float>(i)},
                                       Vector3::Up(), TrackDefinition::EGateType::Both, false, 10.0f, 0.0f);
        }
        auto run = test_support::RunTask(host, renderer->Initialize(&definition, nullptr, nullptr, nullptr));
        ASSERT_TRUE(run.value.has_value() && *run.value);
        Sync();
    }

    // Brings the segments in line with the renderer's current points. Segments that still have a
    // span are kept, so the factory serves the spans that lack one.
    void Sync()
    {
        renderer->UpdateSegments([this](int span)
                                 { return std::make_unique<RecordingSegment>(*renderer, span, journal); });
    }

    // Declared first: the renderer's pieces write into it until the host destroys the scene.
    std::vector<std::string> journal;
    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    TrackDefinition definition;
    TestTrackRenderer* renderer = nullptr;
};

TEST_F(TrackSegmentTest, LengthsAreCourseDistancesBetweenTheirPoints)
{
    const auto& segments = renderer->TrackSegments();
    ASSERT_EQ(segments.size(), 4u);
    float total = 0.0f;
    for (std::size_t k = 0; k < segments.size(); ++k)
    {
        const TrackSegment& segment = *segments[k];
        EXPECT_EQ(segment.PointStart(), definition.GetCp(static_cast<int>(k)));
        EXPECT_EQ(segment.PointEnd(), definition.GetCp(static_cast<int>(k) + 1));
        EXPECT_EQ(segment.CpCount(), 5);
        EXPECT_EQ(segment.TrackElevation, 0.2f);
        const auto& samples = renderer->SamplePoints();
        EXPECT_EQ(segment.GetLength(),
                  samples[static_cast<std::size_t>(segment.PointEnd()->SampleIndex)].Distance -
                      samples[static_cast<std::size_t>(segment.PointStart()->SampleIndex)].Distance);
        total += segment.GetLength();
    }
    // Neighbouring spans share a point, so the differences add up to last distance minus first;
    // the sum equals the whole length because the last point sits on the last sample.
    ASSERT_EQ(definition.GetLast()->SampleIndex, static_cast<int>(renderer->SamplePoints().size()) - 1);
    EXPECT_NEAR(total, renderer->Length(), 1e-3f);
}

TEST_F(TrackSegmentTest, RefreshAfterRemovingPointsKeepsOneSegmentPerSpan)
{
    const TrackSegment* first = renderer->TrackSegments()[0].get();
    journal.clear();
    // The higher index goes first, since deleting point 1 first would shift point 3 down to 2. Old
    // points 0, 2 and 4 remain, giving two spans.
    definition.DeleteControlPoint(3);
    definition.DeleteControlPoint(1);
    auto run = test_support::RunTask(host, renderer->Refresh());
    ASSERT_TRUE(run.value.has_value() && *run.value);
    Sync();

    const auto& segments = renderer->TrackSegments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].get(), first) << "segment objects are kept";
    for (std::size_t k = 0; k < segments.size(); ++k)
    {
        EXPECT_EQ(segments[k]->IndexStart(), static_cast<int>(k));
        EXPECT_EQ(segments[k]->IndexEnd(), static_cast<int>(k) + 1);
    }
    // Surplus segments leave from the back before the kept ones are refreshed.
    EXPECT_EQ(journal, (std::vector<std::string>{"remove 3", "remove 2", "refresh 0", "refresh 1"}));

    // A segment pointing past the course has no end point and no length.
    segments[1]->SetControlPointIndex(2);
    // Three points remain, so index 2 is the last one and the segment's end would be point 3.
    EXPECT_EQ(segments[1]->PointEnd(), nullptr);
    EXPECT_EQ(segments[1]->GetLength(), 0.0f);
}

TEST_F(TrackSegmentTest, ReleaseAndDestructionRemoveEverySegment)
{
    journal.clear();
    renderer->Release();
    EXPECT_TRUE(renderer->TrackSegments().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"remove 0", "remove 1", "remove 2", "remove 3"}));

    // The definition survives Release, so a sync is enough to get four segments back for the
    // destruction check.
    Sync();
    journal.clear();
    engine::DestroyImmediate(renderer->GetGameObject());
    EXPECT_EQ(journal.size(), 4u);
}

} // namespace
} // namespace korveld
