// Flat JSON reader on a course-list reply of realistic size: as many listing records as fill 1 MB (10^6 bytes),
// about 1,770.
#include "game/model/util/JsonHelper.h"
#include "tests/support/CourseListFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr std::size_t REPLY_BYTES = 1000000;

const korveld::testing::CourseListReply& Reply()
{
    static const korveld::testing::CourseListReply reply = korveld::testing::CourseListReplyOfBytes(REPLY_BYTES);
    return reply;
}

void BM_ParseJsonObjectArray_CourseList(benchmark::State& state)
{
    const std::string& reply = Reply().text;
    for (auto _ : state)
    {
        auto records = korveld::JsonHelper::ParseJsonObjectArray(reply);
        benchmark::DoNotOptimize(records.data());
        if (records.size() != Reply().records)
        {
            state.SkipWithError("wrong record count");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    state.counters["records"] = static_cast<double>(Reply().records);
}
BENCHMARK(BM_ParseJsonObjectArray_CourseList)->Unit(benchmark::kMillisecond);

/// The same reply split into its 1,768 record texts: the full grammar check and walk with one string per record,
/// so nearly all of the time is the parse (the object reader above owns about 34,000 key and value strings).
void BM_SplitJsonArray_CourseList(benchmark::State& state)
{
    const std::string& reply = Reply().text;
    for (auto _ : state)
    {
        auto elements = korveld::JsonHelper::SplitJsonArray(reply);
        benchmark::DoNotOptimize(elements.data());
        if (elements.size() != Reply().records)
        {
            state.SkipWithError("wrong record count");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_SplitJsonArray_CourseList)->Unit(benchmark::kMillisecond);

void BM_ReadCourseListFields(benchmark::State& state)
{
    const auto records = korveld::JsonHelper::ParseJsonObjectArray(Reply().text);
    for (auto _ : state)
    {
        std::int64_t sum = 0;
        for (const auto& record : records)
        {
            sum += record.Get("racecount", 0);
            sum += static_cast<std::int64_t>(record.Get("rating", 0.0));
            sum += static_cast<std::int64_t>(record.Get("data", "").size());
            sum += record.Get("publishdate", std::int64_t{0});
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadCourseListFields)->Unit(benchmark::kMicrosecond);

} // namespace
