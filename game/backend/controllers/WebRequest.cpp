/*
 * Performs one HTTP GET and folds each way it can end into a WebResponse, setting the outcome from
 * the first check that applies: time-out, transport error, status, success.
 */
#include "game/backend/controllers/WebRequest.h"

#include "engine/net/HttpClient.h"
#include "engine/net/TimedTransfer.h"

#include <cmath>

namespace korveld
{

namespace
{
/// curl's own limit stays a little behind the loop's, so the loop's time-out is the one that answers.
constexpr double CURL_BACKSTOP_SECONDS = 5.0;
} // namespace

// The shared client is held by value, so it survives while the coroutine waits. A missing client
// or clock returns at once with the default NetworkError outcome and status 0.
engine::Task<WebResponse> WebRequest::Get(std::shared_ptr<engine::HttpClient> http, std::function<double()> now,
                                          std::string url, double timeoutSeconds, std::size_t maxBytes)
{
    WebResponse response;
    if (!http || !now)
    {
        response.Error = "no HTTP client";
        co_return response;
    }
    engine::HttpRequest request;
    request.url = std::move(url);
    // With a time-out of 5 s, curl may take 10 s overall but only 5 s to connect.
    request.timeoutSeconds = timeoutSeconds + CURL_BACKSTOP_SECONDS;
    request.connectTimeoutSeconds = timeoutSeconds;
    request.stallSeconds = 0.0;
    request.maxBytes = maxBytes;
    const std::optional<engine::HttpClient::ResponseResult> finished =
        co_await engine::SendWithTimeout(http, std::move(request), std::move(now), timeoutSeconds);
    // No result at all means the loop's time-out fired. The text rounds up, so 2.5 s reads "3 s".
    if (!finished)
    {
        response.Outcome = WebResponse::EOutcome::TimedOut;
        response.Error = "request timed out after " + std::to_string(static_cast<int>(std::ceil(timeoutSeconds))) + " s";
        co_return response;
    }
    const engine::HttpClient::ResponseResult& result = *finished;
    if (!result)
    {
        response.Error = result.Error();
        co_return response;
    }
    const engine::HttpResponse& answer = result.Value();
    // Filled in before the status check, so an HttpError response still carries the server's
    // status and body.
    response.Status = answer.status;
    response.Body = answer.body;
    if (!answer.IsSuccess())
    {
        response.Outcome = WebResponse::EOutcome::HttpError;
        response.Error = "HTTP " + std::to_string(answer.status);
        co_return response;
    }
    response.Outcome = WebResponse::EOutcome::Done;
    co_return response;
}

} // namespace korveld
