#include "engine/net/HttpReplyHeaders.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld::engine
{
namespace
{

TEST(HttpReplyHeaders, LinesAreReadIntoLowerCaseNamesOfTheFinalReply)
{
    HttpReplyHeaders headers;
    for (const char* line : {"HTTP/1.1 302 Found\r\n", "Location: /there\r\n", "X-Old: 1\r\n", "\r\n",
                             "HTTP/1.1 200 OK\r\n", "Content-Type:  text/plain \r\n", "X-Twice: a\r\n",
                             "x-twice: b\r\n", "Empty:\r\n", "no colon here\r\n", "\r\n"})
    {
        ASSERT_TRUE(headers.AddLine(line)) << line;
    }
    const std::map<std::string, std::string> expected = {
        {"content-type", "text/plain"}, {"x-twice", "b"}, {"empty", ""}};
    EXPECT_EQ(headers.Headers(), expected) << "the redirect's headers are gone";
}

TEST(HttpReplyHeaders, TheirTotalSizeIsCapped)
{
    HttpReplyHeaders headers;
    std::size_t added = 0;
    std::size_t bytes = 0;
    for (;;)
    {
        const std::string line = "X-" + std::to_string(added) + ": " + std::string(1000, 'a') + "\r\n";
        if (!headers.AddLine(line))
        {
            EXPECT_GT(bytes + line.size(), HttpReplyHeaders::MAX_BYTES) << "refused only past the cap";
            break;
        }
        bytes += line.size();
        ++added;
        ASSERT_LE(bytes, HttpReplyHeaders::MAX_BYTES) << "a server sending headers without end is never refused";
    }
    EXPECT_EQ(headers.Headers().size(), added);
    // A new reply (after a redirect) starts counting again.
    EXPECT_TRUE(headers.AddLine("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(headers.AddLine("X-After: 1\r\n"));
}

TEST(HttpReplyHeaders, ProgressStaysWithinZeroAndOne)
{
    const struct
    {
        std::uint64_t received;
        std::int64_t expected;
        float progress;
    } cases[] = {
        {0, 0, 0.0f},           {10, -1, 0.0f},  {0, 100, 0.0f}, {50, 100, 0.5f},
        {100, 100, 1.0f},       {500, 100, 1.0f}, // the server announced fewer bytes than it sent
        {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::max(), 1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(HttpReplyHeaders::Progress(c.received, c.expected), c.progress) << c.received << "/" << c.expected;
    }
}

} // namespace
} // namespace korveld::engine
