// korveld-server: the game's local game server (HTTP API, server modules, pages, content host).
//
//     korveld-server [--config FILE] [--test-mode]
//
// Without --config the configuration is server.json in the user's config folder (created on first start).
// Prints "korveld-server listening on <url>" once it serves; SIGINT or SIGTERM stop it.

#include "engine/core/Log.h"
#include "engine/platform/AppFolders.h"
#include "server/core/ServerApp.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace
{

void Usage()
{
    std::cout << "usage: korveld-server [--config FILE] [--test-mode]\n"
                 "  --config FILE  the configuration (JSON object); missing keys are generated\n"
                 "  --test-mode    fault switches for client tests (loopback only)\n";
}

} // namespace

int main(int argc, char** argv)
{
    using namespace korveld;
    server::ServerOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc)
        {
            options.ConfigFile = argv[++i];
        }
        else if (arg == "--test-mode")
        {
            options.TestMode = true;
        }
        else if (arg == "--help" || arg == "-h")
        {
            Usage();
            return 0;
        }
        else
        {
            std::cerr << "korveld-server: unknown argument " << arg << "\n";
            Usage();
            return 2;
        }
    }
    const engine::AppFolders folders = engine::AppFolders::FromEnvironment(engine::SystemEnvironment());
    options.Defaults.ModulesFolder = KORVELD_SOURCE_DIR "/server/modules";
    options.Defaults.SourceFolder = KORVELD_SOURCE_DIR;
    options.Defaults.BundlesFolder = KORVELD_CONTENT_DIR "/bundles";
    options.Defaults.DataFolder = folders.data;
    options.Defaults.ConfigFolder = folders.config;

    // Signals are taken by one thread with sigwait, never by a handler inside a worker.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto started = server::ServerApp::Start(options);
    if (!started)
    {
        engine::Log::Error("korveld-server could not start: " + started.Error());
        return 1;
    }
    std::unique_ptr<server::ServerApp> app = std::move(started).Value();
    // The waiter is joined before the server goes: a signal's Stop must not run into the destruction of what it
    // stops. When the server ends by itself, the waiter is woken with a signal of its own and does nothing.
    std::atomic<bool> ended{false};
    std::thread waiter(
        [&app, &ended, signals]
        {
            int received = 0;
            sigwait(&signals, &received);
            if (ended.load())
            {
                return;
            }
            engine::Log::Info("korveld-server stopping");
            app->Stop();
        });
    std::cout << "korveld-server listening on " << app->PublicUrl() << std::endl;
    app->Run();
    ended.store(true);
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
