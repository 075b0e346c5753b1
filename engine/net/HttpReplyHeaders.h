#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The header lines of an HTTP reply as libcurl hands them over, one raw line at a time, read into a map of
/// lower-cased names (the last value of a repeated header wins). The lines come from the server, so their total
/// size is capped: a reply whose header lines pass MAX_BYTES is refused.
class HttpReplyHeaders
{
public:
    /// Most bytes of header lines accepted for one reply.
    static constexpr std::size_t MAX_BYTES = 256u * 1024u;

    /// Adds one raw line ("Name: value\r\n"). A status line ("HTTP/…") starts the headers of a new reply (the
    /// next one after a redirect), so only the final reply's headers remain. Lines without a colon are ignored.
    /// False once this reply's lines pass MAX_BYTES (the line is not added).
    bool AddLine(std::string_view line);

    const std::map<std::string, std::string>& Headers() const { return mHeaders; }
    std::map<std::string, std::string> Take() { return std::move(mHeaders); }

    /// Share of a transfer done: `received` of `expected` bytes, within 0..1; 0 while the size is unknown
    /// (`expected` 0 or less). A server may announce fewer bytes than it sends, so the share never passes 1.
    static float Progress(std::uint64_t received, std::int64_t expected);

private:
    std::map<std::string, std::string> mHeaders;
    std::size_t mBytes = 0;
};

} // namespace korveld::engine
