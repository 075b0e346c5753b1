// Speed of the slope-segment graph: the point-to-segment query every racer runs on every fixed step (with the
// racer's last segment as hint and without), and the course search of a 3 km course over 50 segments.

#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "game/world/SingleObject.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using korveld::engine::Vector2;
using korveld::engine::Vector3;

/// A grid of `columns` x `rows` rectangular segments of the given size, neighbours linked; all under one manager.
struct Grid
{
    // Builds in two passes over a row-major cell list, first creating the rectangles and then
    // linking them. The default member initialisers have already run when this body starts, so
    // scene is usable here.
    Grid(int columns, int rows, float width, float depth)
    {
        korveld::test_support::SegmentGraph graph(scene);
        manager = graph.Manager;
        std::vector<korveld::SlopeSegment*> cells;
        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < columns; ++c)
            {
                const float x = static_cast<float>(c) * width;
                const float z = static_cast<float>(r) * depth;
                // The id equals the cell's index in the list. In a grid with 5 columns of 200 m x
                // 300 m, row 2, column 3 gets id 13 and covers x 600 to 800, z 600 to 900.
                cells.push_back(graph.AddRect(r * columns + c, x, z, x + width, z + depth));
            }
        }
        // Linking waits for a second pass because a cell's right and next-row neighbours come
        // later in the list. Each adjacent pair is handed over once, from the cell with the lower
        // index; diagonal cells are not linked.
        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < columns; ++c)
            {
                korveld::SlopeSegment* s = cells[static_cast<std::size_t>(r * columns + c)];
                if (c + 1 < columns)
                    s->AddAttachedSegment(cells[static_cast<std::size_t>(r * columns + c + 1)]);
                if (r + 1 < rows)
                    s->AddAttachedSegment(cells[static_cast<std::size_t>((r + 1) * columns + c)]);
            }
        }
        manager->RecreateLookup();
        extent = Vector2(static_cast<float>(columns) * width, static_cast<float>(rows) * depth);
    }

    korveld::engine::HeadlessHost host;
    korveld::test_support::FakeGroundWorld ground;
    // Must stay declared after host: members are initialised in declaration order, and this
    // reference is taken from it.
    korveld::engine::Scene& scene = host.GetScenes().CreateScene("bench");
    korveld::SegmentManager* manager = nullptr;
    Vector2 extent;
};

/// A racer's path down the grid: points 0.5 m apart (one fixed step at 25 m/s) in a gentle zigzag.
std::vector<Vector2> RacerPath(const Vector2& extent)
{
    std::vector<Vector2> path;
    // Starts 1 m inside the far edge and stops before z = 1, so no point touches the border. A 500
    // m deep grid gives z = 499 down to 1.5, which is 996 points.
    for (float z = extent.y - 1.0f; z > 1.0f; z -= 0.5f)
    {
        // The sine keeps x between 10% and 90% of the width.
        path.emplace_back(extent.x * (0.5f + 0.4f * std::sin(z * 0.01f)), z);
    }
    return path;
}

// Times one lookup per iteration, walking the path point by point and feeding each answer into the
// next query when hinted.
void BM_GetSegmentId(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool hinted = state.range(1) != 0;
    // 10 becomes 2 x 5 cells and 200 becomes 10 x 20. Another count has to be a multiple of ten,
    // since the division drops the remainder; below ten there would be no rows, and so an empty
    // path to index.
    Grid grid(count == 10 ? 2 : 10, count / (count == 10 ? 2 : 10), 100.0f, 100.0f);
    const std::vector<Vector2> path = RacerPath(grid.extent);
    std::size_t i = 0;
    // -1 stands for no hint, so the first hinted query starts without one as well.
    std::int32_t last = -1;
    for (auto _ : state)
    {
        const std::int32_t id = grid.manager->GetSegmentId(path[i], hinted ? last : -1);
        benchmark::DoNotOptimize(id);
        last = id;
        // After the last point the walk jumps back to the start, so that one hinted query carries
        // a segment from the opposite end of the grid.
        i = i + 1 == path.size() ? 0 : i + 1;
    }
    state.SetLabel(std::to_string(count) + (hinted ? " segments, hint" : " segments, no hint"));
}
BENCHMARK(BM_GetSegmentId)->Args({10, 1})->Args({10, 0})->Args({200, 1})->Args({200, 0});

void BM_CourseSearch3km50Segments(benchmark::State& state)
{
    // 5 x 10 segments of 200 m x 300 m: a 1 km x 3 km slope; a winding course from top to bottom, about 3 km.
    Grid grid(5, 10, 200.0f, 300.0f);
    auto* groups = grid.scene.CreateGameObject("groups")->AddComponent<korveld::SegmentGroupManager>();
    // Gives every segment its own group, tied to it by id, with four intersectable props.
    for (korveld::SlopeSegment* s : grid.manager->Segments)
    {
        auto* group = grid.scene.CreateGameObject("group")->AddComponent<korveld::SegmentObjectGroup>();
        group->SegmentId = s->Id;
        for (int k = 0; k < 4; ++k)
        {
            korveld::engine::GameObject* prop = group->GetGameObject()->CreateChild("prop");
            const Vector2 c = s->Center();
            // The props sit at -40, -20, 0 and +20 m in x from the segment's centre. Center() is a
            // ground-plane vector, so its y goes into world z.
            prop->GetTransform()->SetPosition(Vector3(c.x + 20.0f * static_cast<float>(k - 2), 0, c.y));
            auto* single = prop->AddComponent<korveld::SingleObject>();
            single->Intersectable = true;
            single->Radius = 2.0f;
            group->UsedWhenActive.push_back(prop);
        }
    }
    grid.manager->Setup(groups, nullptr, nullptr);
    std::vector<Vector2> points;
    for (int k = 0; k <= 30; ++k)
    {
        // 31 points run from z = 2995 down to 25, inside the 3000 m slope, while x swings at most
        // 120 m around the middle column's centre line at 500.
        const float z = 2995.0f - static_cast<float>(k) * 99.0f;
        points.emplace_back(500.0f + 120.0f * std::sin(static_cast<float>(k) * 0.7f), z);
    }
    auto* course = grid.scene.CreateGameObject("course")->AddComponent<korveld::test_support::SampledCourse>();
    course->Build(points, 2.0f, 20.0f);
    for (auto _ : state)
    {
        // The course and props are built once outside the loop; the timing covers the search
        // together with RunTask driving it on the host.
        auto run = korveld::test_support::RunTask(grid.host, grid.manager->FindActiveSegments(course));
        benchmark::DoNotOptimize(run.value);
    }
    state.SetLabel(std::to_string(course->SamplePoints().size()) + " samples, " +
                   std::to_string(static_cast<int>(course->Length())) + " m");
}
BENCHMARK(BM_CourseSearch3km50Segments)->Unit(benchmark::kMicrosecond);

} // namespace
