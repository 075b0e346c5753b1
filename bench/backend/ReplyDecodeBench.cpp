// Client-side decoding of a course-list RPC reply of 1 MB (10^6 bytes of records): the HTTP body
// `{"payload":"<escaped JSON>"}` as the server sends it, read into the payload text, then into listing records as
// the controllers do.
#include "game/backend/NakamaClient.h"
#include "game/backend/api/RpcParams.h"
#include "game/model/util/JsonHelper.h"
#include "tests/support/CourseListFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Built on the first call and kept for the process, so both benchmarks decode the same records and
// the expected count stays at hand.
const korveld::testing::CourseListReply& List()
{
    static const korveld::testing::CourseListReply list = korveld::testing::CourseListReplyOfBytes(1000000);
    return list;
}

const std::string& Body()
{
    static const std::string body = []
    {
        std::string text = "{\"payload\":\"";
        // The list is itself JSON, so its quotes must be escaped to sit inside the payload string;
        // {"a":1} would go in as {\"a\":1}.
        korveld::RpcParams::AppendEscaped(text, List().text);
        text += "\"}";
        return text;
    }();
    return body;
}

void BM_DecodeRpcReply_CourseList(benchmark::State& state)
{
    // Fetched before the loop so that generating and escaping the list stays out of the timed
    // iterations.
    const std::string& body = Body();
    for (auto _ : state)
    {
        auto payload = korveld::NakamaClient::DecodeRpcReply(body);
        if (!payload)
        {
            state.SkipWithError("reply not read");
        }
        benchmark::DoNotOptimize(payload);
    }
    // Throughput counts the escaped body, wrapper included, not the bare records.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeRpcReply_CourseList)->Unit(benchmark::kMillisecond);

void BM_DecodeAndParseCourseList(benchmark::State& state)
{
    const std::string& body = Body();
    for (auto _ : state)
    {
        auto payload = korveld::NakamaClient::DecodeRpcReply(body);
        auto records = korveld::JsonHelper::ParseJsonObjectArray(payload.Value());
        // Comparing with the generator's own count catches a parse that drops records; Body() has
        // already built the list, so List() only returns it here.
        if (records.size() != List().records)
        {
            state.SkipWithError("wrong record count");
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeAndParseCourseList)->Unit(benchmark::kMillisecond);

} // namespace
