#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korveld::server
{

/// One injected fault (test mode only), armed for one target: an RPC id ("track_get") or an endpoint name
/// ("authenticate", "refresh", "account", "storage_read", "storage_write", "storage_delete", "notification_list",
/// "notification_delete").
struct Fault
{
    enum class Kind
    {
        /// Answer an error without running the request: `Status` (default from the code), `Code`, `Message`;
        /// with `Html` the body is an HTML page instead of JSON (what a proxy in front would send).
        Error,
        /// Hold the request for `StallMs` (past the client's time-out), then run it.
        Stall,
        /// Close the connection without answering.
        Drop,
        /// Answer 200 with a body that is not JSON.
        Malformed,
        /// Run the request and answer only the first half of its body.
        Truncated,
        /// Run the RPC and add `Delta` elements to (or remove from) its array reply.
        Count,
    };

    std::string Target;
    Kind What = Kind::Error;
    /// How many requests it applies to; 0 = until cleared.
    int Times = 0;
    int Status = 0;
    int Code = 13;
    std::string Message = "injected failure";
    bool Html = false;
    int StallMs = 30000;
    int Delta = 1;

    /// From the JSON of POST /test/fault; none with `error` set for bad input.
    static std::optional<Fault> FromJson(const nlohmann::json& json, std::string& error);
};

/// The switches of test mode: armed faults, a log of the requests seen (never an Authorization value, token,
/// password or key) and the stall that server shutdown interrupts. Thread-safe.
class TestControls
{
public:
    static constexpr std::size_t MAX_LOGGED = 2000;

    void Arm(Fault fault);
    void ClearFaults();
    /// The fault armed for `target`, counting one use.
    std::optional<Fault> Take(const std::string& target);

    /// Records one request. `payload` is empty where it must not be kept.
    void Record(const std::string& method, const std::string& path, const std::string& rpc,
                const std::string& payload, int status);
    nlohmann::json Requests() const;
    void ClearRequests();

    /// Waits `ms` or until `Shutdown`.
    void Stall(int ms);
    void Shutdown();

private:
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::vector<Fault> mFaults;
    std::deque<nlohmann::json> mRequests;
};

} // namespace korveld::server
