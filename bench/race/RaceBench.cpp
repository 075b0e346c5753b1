// Speed of the replay encoding, input playback and the race driver's fixed step.
//
// A two-minute run is 6,000 race frames: an input change every second frame (3,000 entries) and a keyframe every
// 100 frames (60 keyframes, every fourth with a direction).

#include "engine/core/Log.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/input/InputStream.h"
#include "tests/support/race/FakeRaceWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace korveld
{
namespace
{

// At 6,000 frames for two minutes, one frame is 0.02 seconds of racing. The generator, the
// playback loop and the items count share this constant, so they stay in step if the length
// changes.
constexpr std::uint32_t RUN_FRAMES = 6000;

/// A deterministic two-minute run whose steering and pose wander like a player's.
std::unique_ptr<InputStream> TwoMinuteRun()
{
    auto stream = std::make_unique<InputStream>();
    // The fixed seed makes every call build the same stream, so the encode, decode and playback
    // figures all describe the same data.
    std::uint32_t state = 12345;
    float steer = 0.0f;
    float pose = 0.0f;
    for (std::uint32_t frame = 0; frame < RUN_FRAMES; frame += 2)
    {
        // The unsigned multiplication wraps modulo 2^32, which the generator relies on; a signed
        // type would make the overflow undefined.
        state = state * 1664525u + 1013904223u;
        // Bits 8 to 15 scaled by 255 and shifted by 0.5 give -0.5 to 0.5, so steer moves at most
        // 0.1 per entry. For example, a byte of 255 adds 0.1 and a byte of 0 subtracts 0.1. Pose
        // below uses bits 16 to 23 and moves at most 0.05.
        steer = std::clamp(steer + (static_cast<float>(state >> 8 & 0xFF) / 255.0f - 0.5f) * 0.2f, -1.0f, 1.0f);
        pose = std::clamp(pose + (static_cast<float>(state >> 16 & 0xFF) / 255.0f - 0.5f) * 0.1f, -1.0f, 1.0f);
        // The low ten bits of this generator pass through all 1,024 values before repeating, so
        // the jump flag is set two or three times in the 3,000 entries.
        stream->SetInput(frame, steer, pose, (state & 0x3FF) == 0);
        // Frames advance by two, so only an even spacing is hit every time. The last keyframe
        // falls on frame 5900, and 15 of the 60 carry a direction.
        if (frame % 100 == 0)
        {
            const engine::Vector3 position(steer * 10.0f, -0.5f * static_cast<float>(frame), 0.7f * frame);
            const engine::Vector3 velocity(steer * 3.0f, -10.0f, 25.0f);
            if (frame % 400 == 0)
            {
                stream->SetSimData(frame, position, velocity, engine::Vector3(0.1f, -0.3f, 0.95f));
            }
            else
            {
                stream->SetSimData(frame, position, velocity);
            }
        }
    }
    // The finish lies one past the last frame played back, 5999; the last input entry is at 5998.
    stream->SetFinishFrame(RUN_FRAMES);
    return stream;
}

struct QuietLog
{
    // No destructor undoes this, so stderr logging stays off for the benchmarks that run
    // afterwards.
    QuietLog() { engine::Log::SetStderrEnabled(false); }
};

/// Encoding with the compression of state.range(0) (0 zlib's fastest level, 1 its highest, 2 the smaller of both,
/// what uploads use); the text's size per minute of racing is the figure that matters for storage.
void BM_EncodeTwoMinuteRun(benchmark::State& state)
{
    QuietLog quiet;
    auto stream = TwoMinuteRun();
    // The order must match the labels in names below, since the same argument indexes both arrays.
    const InputStream::ECompression levels[] = {InputStream::ECompression::Fastest, InputStream::ECompression::Level9,
                                                InputStream::ECompression::Best};
    const InputStream::ECompression level = levels[state.range(0)];
    // Taken only for its size; the loop builds the record again each time.
    const std::vector<std::uint8_t> record = stream->GetRecordBytes();
    std::size_t size = 0;
    for (auto _ : state)
    {
        // The time includes building the record, which BM_RecordBytesTwoMinuteRun measures alone,
        // so the difference between the two is the cost of the text encoding.
        std::string text = InputStream::EncodeRecord(stream->GetRecordBytes(), level);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    const char* names[] = {"zlib fastest", "zlib level 9", "best of both"};
    state.SetLabel(names[state.range(0)]);
    state.counters["entries"] = static_cast<double>(stream->FrameCount());
    state.counters["keyframes"] = static_cast<double>(stream->Keyframes().size());
    state.counters["record_bytes"] = static_cast<double>(record.size());
    state.counters["text_bytes"] = static_cast<double>(size);
    // The run lasts two minutes, hence the division by two.
    state.counters["text_bytes_per_min"] = static_cast<double>(size) / 2.0;
}
BENCHMARK(BM_EncodeTwoMinuteRun)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_RecordBytesTwoMinuteRun(benchmark::State& state)
{
    auto stream = TwoMinuteRun();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(stream->GetRecordBytes());
    }
}
BENCHMARK(BM_RecordBytesTwoMinuteRun)->Unit(benchmark::kMicrosecond);

void BM_DecodeTwoMinuteRun(benchmark::State& state)
{
    QuietLog quiet;
    const std::string text = TwoMinuteRun()->GetEncodedData();
    for (auto _ : state)
    {
        // Decoding happens in the constructor, and the object's destruction at the end of each
        // iteration is timed as well.
        InputStream decoded(text);
        benchmark::DoNotOptimize(decoded.IsValid());
    }
}
BENCHMARK(BM_DecodeTwoMinuteRun)->Unit(benchmark::kMicrosecond);

void BM_GetInputWholeRun(benchmark::State& state)
{
    auto stream = TwoMinuteRun();
    for (auto _ : state)
    {
        // The previous pass stopped at the last frame, so the reset lets each pass start at frame
        // 0 under the same conditions.
        stream->ResetSearchIndex();
        float sum = 0.0f;
        // Inputs were recorded on even frames only, so half of these lookups fall between two
        // entries.
        for (std::uint32_t frame = 0; frame < RUN_FRAMES; ++frame)
        {
            float x = 0.0f;
            float y = 0.0f;
            bool jump = false;
            stream->GetInput(frame, x, y, jump);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * RUN_FRAMES);
}
BENCHMARK(BM_GetInputWholeRun)->Unit(benchmark::kMicrosecond);

void BM_DriverFixedStepEightRacers(benchmark::State& state)
{
    QuietLog quiet;
    test::RaceWorld<GameplayDownhill> world;
    for (int gate = 0; gate < 40; ++gate)
    {
        // Gates stand at 100.5, 200.5 and so on up to 4000.5; the flag is true for gates 0, 10, 20
        // and 30.
        world.Course->AddGate(100.5f + 100.0f * static_cast<float>(gate), gate % 10 == 0);
    }
    world.Course->AddGate(1e7f, false); // the finish, out of reach
    std::vector<ReplayData> ghosts;
    const std::string recorded = TwoMinuteRun()->GetEncodedData();
    for (int i = 0; i < 7; ++i)
    {
        ghosts.push_back(test::MakeReplay(recorded, "ghost" + std::to_string(i), 120000));
    }
    world.StartLiveRace(ghosts);
    for (auto _ : state)
    {
        world.Gameplay->SetLiveInput(0.3f, 0.0f, false);
        world.Gameplay->RunFixedStep();
    }
    // Seven ghosts and the live racer make eight, so the rate counts racer steps rather than
    // driver steps.
    state.SetItemsProcessed(state.iterations() * 8);
}
// The race is not restarted between iterations. The fixed count matches the length of the recorded
// run, so the steps cover one run instead of a number the library picks.
BENCHMARK(BM_DriverFixedStepEightRacers)->Unit(benchmark::kNanosecond)->Iterations(6000);

} // namespace
} // namespace korveld
