// Flat JSON reader on a course-list reply of realistic size: as many listing records as fill 1 MB (10^6 bytes),
// about 1,770.
#include "game/model/util/Base64.h"
#include "game/model/util/JsonHelper.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string HexId(unsigned value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-a%03x-%012x", value * 2654435761u, value & 0xFFFF,
                  value & 0xFFF, (value * 7) & 0xFFF, value * 40503u);
    return buffer;
}

/// One listing record as the server sends it (about 500 bytes), with a short course (2 control points) as Base64.
std::string Record(unsigned i)
{
    std::vector<std::uint8_t> course(20 + 22 * 2 + 4, static_cast<std::uint8_t>(i));
    const std::string data = korveld::Base64::Encode(course);
    std::string r = "{";
    r += "\"trackid\":\"" + HexId(i) + "\",";
    r += "\"userid\":\"" + HexId(i * 31 + 7) + "\",";
    r += "\"username\":\"Racer " + std::to_string(i % 97) + ", \\\"the fast\\\"\",";
    r += "\"areaid\":" + std::to_string(i % 5) + ",";
    r += "\"racetype\":" + std::to_string(i % 3) + ",";
    r += "\"published\":\"" + std::string(i % 2 ? "true" : "false") + "\",";
    r += "\"racecount\":" + std::to_string(i * 13 % 5000) + ",";
    r += "\"rating\":" + std::to_string(static_cast<double>(i % 50) / 10.0) + ",";
    r += "\"name\":\"Course {" + std::to_string(i) + "}: steep, icy\",";
    r += "\"description\":\"Forest run, three jumps.\",";
    r += "\"flags\":" + std::to_string(i % 2) + ",";
    r += "\"publishdate\":" + std::to_string(1517498622000ll + i * 1000ll) + ",";
    r += "\"data\":\"" + data + "\",";
    r += "\"version\":3,";
    r += "\"heightdifference\":" + std::to_string(250.5 + i % 100) + ",";
    r += "\"length\":" + std::to_string(1200.25 + i % 300) + ",";
    r += "\"bookmarked\":false,";
    r += "\"hash\":\"9E107D9D372BB6826BD81D3542A419D6\",";
    r += "\"startid\":-1";
    r += "}";
    return r;
}

constexpr std::size_t REPLY_BYTES = 1000000;

struct CourseListReply
{
    std::string text;
    std::size_t records = 0;
};

/// Records are added while the closed reply stays within REPLY_BYTES.
const CourseListReply& Reply()
{
    static const CourseListReply reply = []
    {
        CourseListReply r;
        r.text = "[";
        for (unsigned i = 0;; ++i)
        {
            const std::string record = (i > 0 ? "," : "") + Record(i);
            if (r.text.size() + record.size() + 1 > REPLY_BYTES)
            {
                break;
            }
            r.text += record;
            ++r.records;
        }
        r.text += "]";
        return r;
    }();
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
