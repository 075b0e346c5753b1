#pragma once

#include "server/core/Reply.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace httplib
{
class Server;
struct Request;
} // namespace httplib

namespace korveld::server
{

struct Fault;
struct ServerServices;
struct WorkerContext;

/// The game server API subset on /v2 (authentication, account, RPC, storage, notifications), the health check
/// and, in test mode, the test switches on /test. Every request runs in one transaction on a leased worker and
/// is run again inside an immediate transaction when SQLite reports a busy lock or a stale snapshot.
class ApiRoutes
{
public:
    /// `dropConnection(localPort, remotePort)` closes the socket of the request being handled (the "drop" fault).
    ApiRoutes(ServerServices& services, std::function<void(int, int)> dropConnection);
    ~ApiRoutes();
    ApiRoutes(const ApiRoutes&) = delete;
    ApiRoutes& operator=(const ApiRoutes&) = delete;

    /// Adds the routes; they refer to this object, which must outlive the server.
    void Register(httplib::Server& server);

    /// Runs `work` in a transaction with the retry described above; a failed reply rolls back. `immediate` takes
    /// the write lock from the start (for work known to write); `wrote` tells whether the committed work changed
    /// anything.
    static Reply InTransaction(WorkerContext& worker, const std::function<Reply(WorkerContext&)>& work,
                               bool immediate = false, bool* wrote = nullptr);

private:
    class Routes;
    std::unique_ptr<Routes> mRoutes;
};

} // namespace korveld::server
