#pragma once

#include "game/model/util/Base64.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korveld::testing
{

/// A UUID-shaped id made from `value`.
inline std::string HexId(unsigned value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-a%03x-%012x", value * 2654435761u, value & 0xFFFF,
                  value & 0xFFF, (value * 7) & 0xFFF, value * 40503u);
    return buffer;
}

/// One listing record as the server sends it (about 500 bytes), with a short course (2 control points) as Base64.
inline std::string CourseListRecord(unsigned i)
{
    std::vector<std::uint8_t> course(20 + 22 * 2 + 4, static_cast<std::uint8_t>(i));
    const std::string data = Base64::Encode(course);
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

/// A course-list reply as the server's RPC sends it (a JSON array of listing records) and its record count.
struct CourseListReply
{
    std::string text;
    std::size_t records = 0;
};

/// The reply with as many records as fit in `maxBytes` (1,000,000 bytes hold about 1,770).
inline CourseListReply CourseListReplyOfBytes(std::size_t maxBytes)
{
    CourseListReply reply;
    reply.text = "[";
    for (unsigned i = 0;; ++i)
    {
        const std::string record = (i > 0 ? "," : "") + CourseListRecord(i);
        if (reply.text.size() + record.size() + 1 > maxBytes)
        {
            break;
        }
        reply.text += record;
        ++reply.records;
    }
    reply.text += "]";
    return reply;
}

} // namespace korveld::testing
