#pragma once

#include "engine/core/Result.h"

#include <functional>
#include <memory>

namespace httplib
{
class Server;
}

namespace korveld::server
{

class ApiRoutes;
struct ServerServices;

/// The HTTP side of the server: a cpp-httplib server with a fixed pool of worker threads (as many as the
/// configuration's "threads", each serving one connection at a time with its own worker context), the API
/// routes, and whatever the caller adds through `Routes()` (pages, content host) before `Bind`.
class HttpFront
{
public:
    explicit HttpFront(ServerServices& services);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    /// The server to add routes to.
    httplib::Server& Routes();
    /// Binds the configured address and port (0: any free port) and answers the port bound.
    engine::Result<int> Bind();
    /// Serves until `Stop`.
    void Run();
    /// Stops accepting, lets running requests end and makes `Run` return. Safe from any thread.
    void Stop();

private:
    class Server;
    ServerServices& mServices;
    std::unique_ptr<Server> mServer;
    std::unique_ptr<ApiRoutes> mApi;
};

} // namespace korveld::server
