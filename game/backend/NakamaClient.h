#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "game/backend/NakamaSession.h"
#include "game/backend/NakamaTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class HttpClient;
struct HttpRequest;
} // namespace korveld::engine

namespace korveld
{

/// What every request of a client object goes through: the HTTP client (polled by the requests themselves, once
/// per frame while they wait), the clock the time-out is measured on, and the time-out.
struct NakamaTransport
{
    std::shared_ptr<engine::HttpClient> Http;
    /// Seconds on a clock that only moves forward (the frame loop's real time by default).
    std::function<double()> Now;
    /// Whole-request time-out, seconds.
    double TimeoutSeconds = 15.0;
};

/// The connection object for one node of a game server: it speaks the server's HTTP API (e-mail authentication,
/// account, RPC by id with a session or with the HTTP key, storage objects, notifications) and turns every answer
/// into a value or a `NakamaError` of one of the four kinds:
///
/// - a server error: an answer of status 400 or above whose body is the server's JSON error (its "message");
/// - a transport failure: no connection, the time-out, a lost or truncated transfer, or a 5xx answer whose body is
///   not JSON (a proxy page);
/// - other: a successful answer the client cannot read.
///
/// Each request ends within the transport's time-out, measured on its clock and polled once per frame; the
/// transfer is aborted then. A request whose task is destroyed while it waits aborts its transfer too.
///
/// The server key goes in the authentication header, never into an address or a log line; so does the HTTP key.
/// Callers hold the client object through a shared pointer for as long as a request of theirs runs.
class NakamaClient
{
public:
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 15.0;
    /// Largest reply body read.
    static constexpr std::size_t MAX_REPLY_BYTES = 64u << 20;

    /// A client object for `host`:`port` (TLS when `useSsl`). Fails for an empty host, a host that holds anything
    /// but letters, digits, ".", "-", "_" and ":" (IPv6 literals), a port outside 1..65535, or a transport without
    /// HTTP client.
    static engine::Result<std::shared_ptr<NakamaClient>>
    Create(std::string serverKey, std::string host, std::uint32_t port, bool useSsl, NakamaTransport transport);

    const std::string& Host() const { return mHost; }
    /// "http(s)://host:port".
    const std::string& BaseUrl() const { return mBaseUrl; }

    /// E-mail authentication; `create` makes the account (with `username` when given) if the e-mail is unknown.
    engine::Task<NakamaResult<NakamaSession>> AuthenticateEmail(std::string email, std::string password,
                                                                std::optional<std::string> username, bool create);
    engine::Task<NakamaResult<NakamaAccount>> GetAccount(NakamaSession session);
    /// The RPC's reply payload ("" when the server sends none).
    engine::Task<NakamaResult<std::string>> Rpc(NakamaSession session, std::string id, std::string payload);
    engine::Task<NakamaResult<std::string>> RpcWithHttpKey(std::string httpKey, std::string id, std::string payload);
    engine::Task<NakamaResult<std::vector<NakamaStorageObject>>>
    ReadStorageObjects(NakamaSession session, std::vector<NakamaStorageObjectId> ids);
    engine::Task<NakamaResult<std::vector<NakamaStorageAck>>>
    WriteStorageObjects(NakamaSession session, std::vector<NakamaWriteStorageObject> objects);
    /// One page of at most `limit` notifications from `cursor` ("" for the start).
    engine::Task<NakamaResult<std::vector<NakamaNotification>>> ListNotifications(NakamaSession session, int limit,
                                                                                  std::string cursor);
    engine::Task<NakamaResult<NakamaDone>> DeleteNotifications(NakamaSession session, std::vector<std::string> ids);

    // ---- Decoding of answers (public for tests and benchmarks) ----

    /// The payload of an RPC reply body (`{"payload": "<text>"}`; "" when the member is missing); an `Other`
    /// failure for a body that is not such an object.
    static NakamaResult<std::string> DecodeRpcReply(std::string_view body);
    /// The failure an answer of status `status` (≥ 300) with `body` stands for (see class comment).
    static NakamaError DecodeErrorAnswer(long status, std::string_view body);
    /// The session of an authentication reply body (`{"token": …, "created": …}`).
    static NakamaResult<NakamaSession> DecodeSession(std::string_view body);

private:
    struct Answer
    {
        long status = 0;
        std::string body;
    };

    NakamaClient() = default;
    engine::HttpRequest MakeRequest(std::string method, std::string pathAndQuery, std::string body,
                                    std::string authorization) const;
    /// Sends the request and waits (polling once per frame) for the answer, the time-out or a transport failure;
    /// a status of 300 or above becomes its failure.
    engine::Task<NakamaResult<Answer>> Exchange(engine::HttpRequest request) const;

    std::string mServerKey;
    std::string mHost;
    std::string mBaseUrl;
    NakamaTransport mTransport;
};

} // namespace korveld
