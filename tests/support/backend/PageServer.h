#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

namespace korveld::testing
{

/// A loopback HTTP server of plain pages for tests: each GET path answers a fixed status and body, and every
/// request is recorded (path and query parameters). Runs on its own thread from construction to destruction.
class PageServer
{
public:
    struct Page
    {
        int Status = 200;
        std::string Body;
        std::string ContentType = "text/plain";
    };
    struct Request
    {
        std::string Path;
        std::map<std::string, std::string> Query;
    };

    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    /// Sets (or replaces) the answer of GET `path`; unknown paths answer 404.
    void Serve(const std::string& path, Page page);
    /// "http://127.0.0.1:<port>" + `path`.
    std::string Url(const std::string& path) const;
    /// The requests so far, in arrival order.
    std::vector<Request> Requests() const;
    /// Requests of one path.
    int Count(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
    mutable std::mutex mMutex;
    std::map<std::string, Page> mPages;
    std::vector<Request> mRequests;
};

} // namespace korveld::testing
