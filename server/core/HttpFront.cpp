/*
 * Builds the HTTP server, sets its limits and fallback replies, and controls its life from bind to
 * stop. The constructor adds the API routes before a caller can reach `Routes()`, and httplib
 * takes the first route that matches, so those win over later ones. `Bind` must succeed before
 * `Run`, which then blocks its thread until `Stop` is called.
 */
#include "server/core/HttpFront.h"

#include "server/core/ApiRoutes.h"
#include "server/core/ServerServices.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace korveld::server
{

namespace
{

/// Largest request body accepted (a replay upload is the largest payload the game sends).
constexpr std::size_t MAX_BODY_BYTES = 4u * 1024u * 1024u;

} // namespace

namespace
{

// Answers the port in host byte order. Other socket families give -1, which equals no real port,
// so they never match in `DropConnection`.
int PortOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
    {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6)
    {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

/// Shuts the connection socket of a request down (the "drop" fault of test mode): the request names its local and
/// remote port, so the descriptor is found by looking them up among the process's sockets.
void DropConnection(int localPort, int remotePort)
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
    {
        return;
    }
    while (dirent* entry = readdir(folder))
    {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", whose names are not whole numbers.
        if (end == entry->d_name || *end != '\0')
        {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        // Both calls below overwrite the sizes, so they are set afresh for each descriptor.
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        // Files and pipes fail `getsockname`, and the listening socket fails `getpeername`.
        // Accepted connections share the local port, so the remote port tells them apart. The
        // socket is shut down but not closed, since httplib still owns the descriptor and closes
        // it itself.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            PortOf(local) == localPort && PortOf(peer) == remotePort)
        {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
        }
    }
    closedir(folder);
}

} // namespace

class HttpFront::Server : public httplib::Server
{
};

HttpFront::HttpFront(ServerServices& services) : mServices(services), mServer(std::make_unique<Server>())
{
    const int threads = services.Config.Threads;
    // httplib calls this when it starts listening, and it deletes the pool afterwards.
    mServer->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    mServer->set_payload_max_length(MAX_BODY_BYTES);
    mServer->set_keep_alive_max_count(1000);
    // A kept-alive connection occupies its pool thread even while idle; after two idle seconds the
    // thread is free for another client.
    mServer->set_keep_alive_timeout(2);
    mServer->set_read_timeout(10, 0);
    mServer->set_write_timeout(10, 0);
    mServer->set_tcp_nodelay(true);
    // Runs for error statuses; the empty-body tests leave replies that a route wrote itself
    // untouched.
    mServer->set_error_handler(
        [](const httplib::Request&, httplib::Response& res)
        {
            // Unknown paths get the gateway's error body.
            if (res.status == 404 && res.body.empty())
            {
                res.set_content("{\"code\":5,\"message\":\"Not Found\"}", "application/json");
            }
            else if (res.status == 405 && res.body.empty())
            {
                res.status = 501;
                res.set_content("{\"code\":12,\"message\":\"Method Not Allowed\"}", "application/json");
            }
        });
    mServer->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr)
        {
            // The exception is dropped, so its text never reaches the client.
            res.status = 500;
            res.set_content("{\"code\":13,\"message\":\"Internal error.\"}", "application/json");
        });
    mApi = std::make_unique<ApiRoutes>(services, &DropConnection);
    mApi->Register(*mServer);
}

HttpFront::~HttpFront()
{
    Stop();
}

httplib::Server& HttpFront::Routes()
{
    return *mServer;
}

engine::Result<int> HttpFront::Bind()
{
    const ServerConfig& config = mServices.Config;
    if (config.Port == 0)
    {
        // The configuration keeps port 0, so the returned value is what tells the caller the real
        // port.
        const int port = mServer->bind_to_any_port(config.Address);
        if (port <= 0)
        {
            return engine::Result<int>::Fail("could not bind to " + config.Address);
        }
        return engine::Result<int>::Ok(port);
    }
    if (!mServer->bind_to_port(config.Address, config.Port))
    {
        return engine::Result<int>::Fail("could not bind to " + config.Address + ":" + std::to_string(config.Port));
    }
    return engine::Result<int>::Ok(config.Port);
}

void HttpFront::Run()
{
    mServer->listen_after_bind();
}

void HttpFront::Stop()
{
    if (mServices.Test)
    {
        mServices.Test->Shutdown();
    }
    if (mServer)
    {
        mServer->stop();
    }
}

} // namespace korveld::server
