/*
 * Exercises HttpClient over real loopback sockets, so no outside network is needed. Most tests
 * start a LoopbackServer on its own thread, send a request and call Wait, which polls the client
 * on the test thread until the operation is done. Two tests use raw sockets instead, to get a peer
 * that never answers and a port that refuses connections. A reply with an error status still
 * counts as a result, while refused URLs, failed connections, exceeded limits and aborts give a
 * failed result carrying an error.
 */
#include "engine/net/HttpClient.h"

#include "engine/null/HeadlessHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korveld::engine
{
namespace
{
namespace fs = std::filesystem;

/// A loopback HTTP server on a free port, running on its own thread for the test's lifetime.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        mServer.Get("/hello", [](const httplib::Request&, httplib::Response& res)
                    { res.set_content("hello world", "text/plain"); });
        mServer.Get("/big", [](const httplib::Request&, httplib::Response& res)
                    { res.set_content(std::string(100000, 'x'), "application/octet-stream"); });
        // 400 headers of 1000 characters each come to over 400000 bytes, well past the 262144 byte
        // limit the client reports.
        mServer.Get("/headers", [](const httplib::Request&, httplib::Response& res)
                    {
                        // More header bytes than any reply needs: a hostile or broken server.
                        for (int i = 0; i < 400; ++i)
                            res.set_header("X-Filler-" + std::to_string(i), std::string(1000, 'a'));
                        res.set_content("body", "text/plain");
                    });
        mServer.Post("/echo", [](const httplib::Request& req, httplib::Response& res)
                     { res.set_content(req.body + "|" + req.get_header_value("X-Test"), "text/plain"); });
        // Binding happens before the thread starts, so mPort is already final when Url() reads it
        // and no lock is needed.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Returning only once the server runs lets a test send at once, and makes sure the
        // destructor's stop() meets a running server.
        while (!mServer.is_running())
        {
            std::this_thread::yield();
        }
    }
    ~LoopbackServer()
    {
        // listen_after_bind() returns only after stop(), so joining first would block forever.
        // Skipping the join would end the process, since destroying a joinable std::thread calls
        // std::terminate.
        mServer.stop();
        mThread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    httplib::Server mServer;
    int mPort = 0;
    std::thread mThread;
};

// The loop gives up after 1000 polls, so a stuck transfer shows up as a failed expectation and a
// failed result rather than a hung test run.
HttpClient::ResponseResult Wait(HttpClient& client, HttpClient::Transfer& transfer)
{
    // Waits on the sockets (not a sleep) until the transfer completes.
    for (int i = 0; i < 1000 && !transfer.operation.IsDone(); ++i)
    {
        client.Poll(20);
    }
    EXPECT_TRUE(transfer.operation.IsDone());
    return transfer.operation.IsDone() ? transfer.operation.GetResult()
                                       : HttpClient::ResponseResult::Fail("not finished");
}

TEST(HttpClientTest, GetsToMemoryWithStatusAndHeaders)
{
    LoopbackServer server;
    HttpClient client;
    auto ok = client.Get(server.Url("/hello"));
    auto result = Wait(client, ok);
    ASSERT_TRUE(result) << result.Error();
    EXPECT_EQ(result.Value().status, 200);
    EXPECT_EQ(std::string(result.Value().body.begin(), result.Value().body.end()), "hello world");
    // The key is looked up in lower case, whatever case the server used when sending it.
    EXPECT_EQ(result.Value().headers.at("content-type"), "text/plain");

    auto missing = client.Get(server.Url("/nothing"));
    auto notFound = Wait(client, missing);
    // A 404 is a completed exchange, so the result itself is true and only IsSuccess() tells it
    // apart from a 200.
    ASSERT_TRUE(notFound);
    EXPECT_EQ(notFound.Value().status, 404);
    EXPECT_FALSE(notFound.Value().IsSuccess());
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST(HttpClientTest, PostsBodyAndHeaders)
{
    LoopbackServer server;
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/echo");
    request.body = "payload";
    request.headers = {{"X-Test", "yes"}};
    auto t = client.Send(request);
    auto result = Wait(client, t);
    ASSERT_TRUE(result) << result.Error();
    // The server joins the body and the X-Test header with "|", so one string proves that both
    // arrived.
    EXPECT_EQ(std::string(result.Value().body.begin(), result.Value().body.end()), "payload|yes");
}

TEST(HttpClientTest, OnePollWritesTheRequestOutSoAStalledFrameLeavesNoSilentConnection)
{
    // A bare listening socket that never answers: what it has received shows what the client wrote.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the kernel picks a free one and getsockname() below reads it back for
    // the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t size = sizeof(address);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);

    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v2/rpc/track_getlist";
    request.body = "{}";
    request.freshConnection = true;
    auto transfer = client.Send(request);
    client.Poll(0); // one frame's poll; the frame may then stall for seconds
    // The kernel completes the handshake from the listen backlog, so the client could connect and
    // write before this accept() ran.
    const int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    char received[512] = {};
    // MSG_DONTWAIT makes recv() return -1 at once if nothing was written, where a blocking call
    // would hang the test.
    const ssize_t got = recv(connection, received, sizeof(received) - 1, MSG_DONTWAIT);
    EXPECT_GT(got, 0) << "the request is still in the client";
    // rfind with position 0 can match only at the start, which makes this a prefix check. A failed
    // recv() is turned into length 0 so that -1 never becomes a huge size.
    EXPECT_EQ(std::string(received, got > 0 ? static_cast<std::size_t>(got) : 0u).rfind("POST /v2/rpc/track_getlist", 0),
              0u);
    // The listener never replies, so the transfer is ended by hand before its sockets are closed.
    client.Abort(transfer.id);
    close(connection);
    close(listener);
}

TEST(HttpClientTest, DownloadsToAFileAndCapsTheSize)
{
    LoopbackServer server;
    HttpClient client;
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    const fs::path file = fs::temp_directory_path() / ("korveld-net-" + std::to_string(::getpid()) + ".bin");
    HttpRequest request;
    request.url = server.Url("/big");
    request.downloadFile = file;
    auto t = client.Send(request);
    auto result = Wait(client, t);
    ASSERT_TRUE(result) << result.Error();
    EXPECT_EQ(fs::file_size(file), 100000u);
    EXPECT_TRUE(result.Value().body.empty());
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".part")));
    // The file has to go before the capped download, or the check that none exists afterwards
    // would find this one.
    fs::remove(file);

    // The same request now allows 1000 bytes against a body of 100000, and neither the target nor
    // the ".part" file may remain.
    request.maxBytes = 1000;
    auto capped = client.Send(request);
    auto refused = Wait(client, capped);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".part")));
}

TEST(HttpClientTest, FailuresAreValues)
{
    HttpClient client;
    const struct
    {
        const char* url;
    } refused[] = {{"file:///etc/passwd"}, {"ftp://127.0.0.1/"}, {""}};
    for (const auto& c : refused)
    {
        auto t = client.Get(c.url);
        // No poll comes before this check: an unsupported scheme or an empty URL has to be refused
        // inside Get() itself.
        ASSERT_TRUE(t.operation.IsDone()) << c.url;
        EXPECT_FALSE(t.operation.GetResult()) << c.url;
    }
    // Nothing listens there: a connection failure, reported as a value.
    int port = 0;
    {
        // A port that was free a moment ago and is closed again: connections are refused at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The port arrives in network byte order and must be converted before it goes into the URL
        // as text.
        port = ntohs(address.sin_port);
        ::close(fd);
    }
    auto closed = client.Get("http://127.0.0.1:" + std::to_string(port) + "/x", 5.0);
    auto result = Wait(client, closed);
    EXPECT_FALSE(result);
}

TEST(HttpClientTest, RepliesWithHeadersWithoutEndAreRefused)
{
    LoopbackServer server;
    HttpClient client;
    auto transfer = client.Get(server.Url("/headers"));
    auto result = Wait(client, transfer);
    // Error() is read only after the result is known to have failed, hence ASSERT rather than
    // EXPECT.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), "response headers larger than 262144 bytes");
}

TEST(HttpClientTest, AbortAndLoopPolling)
{
    LoopbackServer server;
    HeadlessHost host;
    HttpClient client;
    client.InstallInto(host.GetLoop());
    auto aborted = client.Get(server.Url("/hello"));
    client.Abort(aborted.id);
    // Abort() completes the operation immediately, without a poll or a loop step, so its result
    // can be read right here.
    ASSERT_TRUE(aborted.operation.IsDone());
    EXPECT_EQ(aborted.operation.GetResult().Error(), "aborted");

    auto t = client.Get(server.Url("/hello"));
    for (int i = 0; i < 1000 && !t.operation.IsDone(); ++i)
    {
        client.Poll(20); // wait on the socket, then let the loop's hook finish it
        // Each step runs the host's loop, where InstallInto() placed the client, so polling by
        // hand and from the loop must work side by side.
        host.Step(0.02);
    }
    ASSERT_TRUE(t.operation.IsDone());
    EXPECT_TRUE(t.operation.GetResult());
}

} // namespace
} // namespace korveld::engine
