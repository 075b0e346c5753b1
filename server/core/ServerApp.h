#pragma once

#include "engine/core/Result.h"
#include "server/core/ServerConfig.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korveld::server
{

class HttpFront;
class ModuleSources;
struct ServerServices;

/// How korveld-server was started.
struct ServerOptions
{
    /// The configuration file; empty: server.json in the user's config folder.
    std::filesystem::path ConfigFile;
    /// Fault switches, session invalidation and a movable clock on /test (loopback only).
    bool TestMode = false;
    ServerDefaults Defaults;
};

/// The whole server: configuration, data file and migrations, the worker pool with the modules, first-start
/// seed data and installation settings, and the HTTP front with the API, pages and content host.
class ServerApp
{
public:
    ~ServerApp();

    /// Everything up to a bound socket; `Run` then serves.
    static engine::Result<std::unique_ptr<ServerApp>> Start(const ServerOptions& options);

    int Port() const { return mPort; }
    /// The base address clients use ("http://127.0.0.1:7350").
    const std::string& PublicUrl() const;
    void Run();
    void Stop();

private:
    ServerApp() = default;

    std::unique_ptr<ServerServices> mServices;
    std::unique_ptr<ModuleSources> mSources;
    std::unique_ptr<HttpFront> mFront;
    int mPort = 0;
};

} // namespace korveld::server
