#pragma once

#include "engine/async/Task.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class HttpClient;
}

namespace korveld
{

/// How a page or image request ended.
struct WebResponse
{
    enum class EOutcome
    {
        /// A 2xx answer arrived.
        Done,
        /// No answer: refused, reset, unreadable, too large, aborted.
        NetworkError,
        /// An answer with a status outside 2xx.
        HttpError,
        /// No answer within the time-out; the transfer was stopped.
        TimedOut,
    };

    EOutcome Outcome = EOutcome::NetworkError;
    /// 0 without an answer.
    long Status = 0;
    /// Why it failed ("HTTP 404", the transport's text, "request timed out after 5 s"); empty when Done.
    std::string Error;
    std::vector<std::uint8_t> Body;

    bool Ok() const { return Outcome == EOutcome::Done; }
    /// The request ended (with an answer or an error) before the time-out.
    bool Completed() const { return Outcome != EOutcome::TimedOut; }
    std::string BodyText() const { return std::string(Body.begin(), Body.end()); }
};

/// Plain HTTP GETs of the controllers (pages, the news feed, images), each ending within its time-out measured on
/// the given clock and polled once per frame, like the game-server client's requests. The transfer is stopped at
/// the time-out and when the waiting task goes away. Only http and https addresses are fetched; no credentials are
/// ever added, and addresses are not logged here.
class WebRequest
{
public:
    /// Time-out of every page and image request, seconds.
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 5.0;

    /// GET `url` to memory; a body larger than `maxBytes` fails as a network error.
    static engine::Task<WebResponse> Get(std::shared_ptr<engine::HttpClient> http, std::function<double()> now,
                                         std::string url, double timeoutSeconds, std::size_t maxBytes);
};

} // namespace korveld
