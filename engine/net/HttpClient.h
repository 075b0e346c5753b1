#pragma once

#include "engine/async/AsyncOperation.h"
#include "engine/core/Result.h"
#include "engine/scene/HookList.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korveld::engine
{

class FrameLoop;

/// One HTTP request. Only http and https are fetched (redirects too); TLS peers are verified.
struct HttpRequest
{
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// Whole transfer, seconds (0: no limit).
    double timeoutSeconds = 60.0;
    double connectTimeoutSeconds = 10.0;
    /// Seconds without any byte received after which the transfer fails (0: no limit).
    double stallSeconds = 20.0;
    /// When set, the body is written to this file (through "<file>.part", renamed on success) instead of memory.
    std::filesystem::path downloadFile;
    /// Largest body accepted; a larger one fails the transfer.
    std::size_t maxBytes = 512u << 20;
    int maxRedirects = 5;
    /// Use a new connection and close it afterwards. A request sent on a kept-alive connection that the server
    /// closed unanswered is sent once more by the transfer layer; requests that must never reach the server twice
    /// (they change something there) set this.
    bool freshConnection = false;
};

/// The answer to a request that reached the server (any status). Transport failures are Result failures.
struct HttpResponse
{
    long status = 0;
    /// The body when downloaded to memory.
    std::vector<std::uint8_t> body;
    /// Header names lower-cased; the last value of a repeated header wins.
    std::map<std::string, std::string> headers;

    bool IsSuccess() const { return status >= 200 && status < 300; }
};

/// HTTP on libcurl's multi interface, driven by the frame loop: Poll() (called once per frame by the loop's input
/// hook after InstallInto, or by hand) advances every transfer without blocking and completes finished ones on
/// the main thread. Progress is reported on each transfer's operation (0..1 when the size is known).
class HttpClient
{
public:
    using ResponseResult = Result<HttpResponse>;

    /// One transfer in progress.
    struct Transfer
    {
        AsyncOperation<ResponseResult> operation;
        std::uint64_t id = 0;
    };

    HttpClient();
    /// Aborts every transfer still running (their operations complete with a failure).
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a request. Malformed requests (empty URL, a scheme other than http/https) complete at once with a
    /// failure.
    Transfer Send(HttpRequest request);
    /// GET to memory.
    Transfer Get(const std::string& url, double timeoutSeconds = 60.0);
    /// Stops a transfer; its operation completes with the failure "aborted". Unknown ids are ignored.
    void Abort(std::uint64_t id);

    /// Advances the transfers; waits up to `waitMilliseconds` for socket activity first (0: never waits).
    void Poll(int waitMilliseconds = 0);
    std::size_t ActiveCount() const;

    /// Polls once per frame from the loop's input hooks until the client is destroyed or Uninstall is called.
    void InstallInto(FrameLoop& loop);
    void Uninstall();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace korveld::engine
