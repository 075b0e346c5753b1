// Encoding and decoding of a 150-point course (a long course of the editor's largest kind), text form included.
#include "engine/core/Log.h"
#include "game/model/TrackDefinition.h"

#include <benchmark/benchmark.h>

namespace
{

using korveld::TrackDefinition;

// Builds one repeatable course, then times turning it into text and reading that text back as
// separate benchmarks. Both prepare their input before the timed loop and turn stderr logging on
// again before they end, since the switch outlives the function.
TrackDefinition MakeCourse(int points)
{
    TrackDefinition track(2);
    track.EndAnchorId = 5;
    for (int i = 0; i < points; ++i)
    {
        const float f = static_cast<float>(i);
        // The remainders have different periods, so neighbouring points differ: point 13 gets gate
        // type 1, a false flag, 11.0 and 0.1.
        track.AddControlPoint({f * 3.5f, 1200.0f - f * 2.0f, f * 11.0f}, korveld::engine::Vector3::Up(),
                              static_cast<TrackDefinition::EGateType>(i % 4), i % 10 == 0, 8.0f + (i % 5),
                              0.1f * (i % 3));
    }
    track.Stamps().push_back({0.25f, 30.0f, 0.5f, 1u});
    return track;
}

void BM_TrackSerialize150(benchmark::State& state)
{
    korveld::engine::Log::SetStderrEnabled(false);
    const TrackDefinition track = MakeCourse(150);
    for (auto _ : state)
    {
        std::string text = track.Serialize();
        benchmark::DoNotOptimize(text);
    }
    korveld::engine::Log::SetStderrEnabled(true);
}
BENCHMARK(BM_TrackSerialize150);

void BM_TrackDeserialize150(benchmark::State& state)
{
    korveld::engine::Log::SetStderrEnabled(false);
    const std::string text = MakeCourse(150).Serialize();
    korveld::engine::Log::SetStderrEnabled(true);
    for (auto _ : state)
    {
        auto decoded = TrackDefinition::FromText(text);
        benchmark::DoNotOptimize(decoded);
    }
    // Counts the text's bytes once per iteration, so the report also gives decoding throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TrackDeserialize150);

} // namespace
