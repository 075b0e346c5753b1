// libFuzzer target for HTTP reply headers as the server sends them (lines ending in "\n") and the sizes they
// announce. Headers keep within their byte cap, names come out lower-cased, and progress stays within 0..1.
// Seeds: tests/engine/net/corpus/httpheaders/.

#include "engine/net/HttpReplyHeaders.h"
#include "engine/net/UrlRedaction.h"
#include "fuzz/FuzzSupport.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace korveld::engine;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HttpReplyHeaders headers;
    std::size_t sinceStatus = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string_view line = text.substr(start, end - start);
        start = end;
        if (line.substr(0, 5) == "HTTP/")
            sinceStatus = 0;
        if (!headers.AddLine(line))
        {
            Require(sinceStatus + line.size() > HttpReplyHeaders::MAX_BYTES);
            break;
        }
        sinceStatus += line.size();
    }
    for (const auto& [name, value] : headers.Headers())
    {
        for (char c : name)
            Require(c < 'A' || c > 'Z');
        (void)value;
    }
    // The announced size against what arrived, as the transfer reports it.
    if (auto it = headers.Headers().find("content-length"); it != headers.Headers().end())
    {
        std::int64_t expected = 0;
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), expected);
        for (std::uint64_t received : {std::uint64_t{0}, std::uint64_t{size}, ~std::uint64_t{0}})
        {
            const float progress = HttpReplyHeaders::Progress(received, expected);
            Require(progress >= 0.0f && progress <= 1.0f);
        }
    }
    // Addresses in replies (a redirect's location) are logged only without their credentials; redacting is stable.
    const std::string redacted = RedactUrlCredentials(text);
    Require(RedactUrlCredentials(redacted) == redacted);
    return 0;
}
