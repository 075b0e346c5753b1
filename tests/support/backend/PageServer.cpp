/*
 * Serves fixed pages to tests over a real loopback socket. The test thread sets pages and reads
 * the request log while httplib answers on other threads, so one mutex guards both the page map
 * and the log. The constructor returns only when the server is listening, and the destructor stops
 * it and joins its thread.
 */
#include "tests/support/backend/PageServer.h"

#include <httplib.h>

namespace korveld::testing
{

PageServer::PageServer() : mServer(std::make_unique<httplib::Server>())
{
    // One request per connection: a client's kept-alive connection would otherwise hold stop() for seconds.
    mServer->set_keep_alive_max_count(1);
    // The pattern matches every GET path, so requests for unknown pages are logged too before they
    // get the 404 set here as default.
    mServer->Get(".*",
                 [this](const httplib::Request& request, httplib::Response& response)
                 {
                     Page page{404, "not found", "text/plain"};
                     {
                         std::lock_guard<std::mutex> lock(mMutex);
                         Request seen;
                         seen.Path = request.path;
                         for (const auto& [key, value] : request.params)
                         {
                             // One value is kept per key; if a parameter is repeated, the later
                             // one replaces the earlier.
                             seen.Query[key] = value;
                         }
                         mRequests.push_back(std::move(seen));
                         if (auto found = mPages.find(request.path); found != mPages.end())
                         {
                             page = found->second;
                         }
                     }
                     response.status = page.Status;
                     response.set_content(page.Body, page.ContentType);
                 });
    // Binding comes before the thread starts, so mPort is fixed before anything can call Url.
    mPort = mServer->bind_to_any_port("127.0.0.1");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    while (!mServer->is_running())
    {
        std::this_thread::yield();
    }
}

PageServer::~PageServer()
{
    mServer->stop();
    // The handler uses the mutex, the pages and the log, so the thread must have ended before
    // those members are destroyed.
    mThread.join();
}

// Lookup compares the path without its query string, so a page set under "/a" also answers
// "/a?x=1".
void PageServer::Serve(const std::string& path, Page page)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPages[path] = std::move(page);
}

std::string PageServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<PageServer::Request> PageServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

int PageServer::Count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    for (const Request& request : mRequests)
    {
        count += request.Path == path ? 1 : 0;
    }
    return count;
}

} // namespace korveld::testing
