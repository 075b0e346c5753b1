/*
 * Runs HTTP requests on libcurl's multi interface; transfers advance only when Poll is called,
 * directly or through the hook that InstallInto adds to a frame loop. Send checks a request,
 * builds an Active record around an easy handle and stores it by id. While Poll drives the
 * transfers, OnBody and OnHeader fill that record. A finished record leaves the map, then Finish
 * completes its operation and Release frees its handles. Abort and the destructor skip Finish and
 * complete the operation as failed.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/net/HttpReplyHeaders.h"
#include "engine/net/UrlRedaction.h"
#include "engine/scene/FrameLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace korveld::engine
{

namespace
{
/// Longest a poll waits for requests to be written out.
constexpr int UNSENT_WAIT_MILLISECONDS = 3;

// Initialises libcurl once per process, however many clients are constructed; call_once also makes
// concurrent first callers wait until it is done.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasAllowedScheme(const std::string& url)
{
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}
} // namespace

struct HttpClient::Impl
{
    // State of one transfer. libcurl keeps raw pointers to this object, its body and its error
    // buffer, so it lives on the heap and must not move until Release has run.
    struct Active
    {
        std::uint64_t id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequest request;
        HttpResponse response;
        AsyncOperation<ResponseResult> operation;
        std::FILE* file = nullptr;
        // The body is written here and takes its final name only after a successful reply; empty
        // when the body goes to memory.
        std::filesystem::path partFile;
        std::size_t received = 0;
        HttpReplyHeaders headers;
        // The callbacks set these flags before stopping a transfer, because libcurl itself reports
        // just a generic write error.
        bool tooLarge = false;
        bool headersTooLarge = false;
        bool writeFailed = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Active>> active;
    std::uint64_t nextId = 1;
    FrameLoop* loop = nullptr;
    HookId hook = 0;

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* a = static_cast<Active*>(user);
        const size_t bytes = size * count;
        // The limit is checked before storing: with maxBytes 100 and 90 received, a chunk of 10 is
        // kept and one of 20 stops the transfer.
        if (a->received + bytes > a->request.maxBytes)
        {
            a->tooLarge = true;
            return 0; // aborts the transfer
        }
        a->received += bytes;
        if (a->file != nullptr)
        {
            if (std::fwrite(data, 1, bytes, a->file) != bytes)
            {
                a->writeFailed = true;
                return 0;
            }
        }
        else
        {
            a->response.body.insert(a->response.body.end(), data, data + bytes);
        }
        // libcurl takes any count other than the one it passed in as a failure.
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* a = static_cast<Active*>(user);
        const size_t bytes = size * count;
        if (!a->headers.AddLine(std::string_view(data, bytes)))
        {
            a->headersTooLarge = true;
            return 0; // aborts the transfer
        }
        return bytes;
    }

    // Turns the transfer's outcome into a result. A reply with an unsuccessful HTTP status still
    // completes as Ok, carrying that status; Fail is for transfer, size and file errors.
    void Finish(Active& a, CURLcode code)
    {
        curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &a.response.status);
        if (a.file != nullptr)
        {
            std::fclose(a.file);
            // Cleared so that Release does not close the file again or delete it as an abandoned
            // download.
            a.file = nullptr;
        }
        a.response.headers = a.headers.Take();
        std::string error;
        // The flags are tested before the general code so the caller gets the specific reason.
        // CURLE_FILESIZE_EXCEEDED covers a body refused on its announced length, when OnBody never
        // ran.
        if (a.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        {
            error = "response larger than " + std::to_string(a.request.maxBytes) + " bytes";
        }
        else if (a.headersTooLarge)
        {
            error = "response headers larger than " + std::to_string(HttpReplyHeaders::MAX_BYTES) + " bytes";
        }
        else if (a.writeFailed)
        {
            error = "could not write the download file";
        }
        else if (code != CURLE_OK)
        {
            // libcurl's messages may quote the address; its credentials never leave here.
            error = RedactUrlCredentials(a.errorBuffer[0] != '\0' ? std::string(a.errorBuffer)
                                                                  : std::string(curl_easy_strerror(code)));
        }
        if (!a.partFile.empty())
        {
            std::error_code ec;
            if (error.empty() && a.response.IsSuccess())
            {
                std::filesystem::rename(a.partFile, a.request.downloadFile, ec);
                if (ec)
                {
                    error = "could not store the download: " + ec.message();
                }
            }
            // Also reached when the rename above failed, so no part file is left behind after an
            // unsuccessful download.
            if (!error.empty() || !a.response.IsSuccess())
            {
                std::filesystem::remove(a.partFile, ec);
            }
        }
        AsyncOperation<ResponseResult> op = a.operation;
        if (!error.empty())
        {
            op.Complete(ResponseResult::Fail(error));
        }
        else
        {
            op.Complete(ResponseResult::Ok(std::move(a.response)));
        }
    }

    void Release(Active& a)
    {
        // The easy handle leaves the multi handle before it is cleaned up, and the header list is
        // freed last because libcurl uses it without copying.
        curl_multi_remove_handle(multi, a.easy);
        curl_easy_cleanup(a.easy);
        curl_slist_free_all(a.headerList);
        // Still open only if Finish did not run, which means the transfer was aborted and its part
        // file is incomplete.
        if (a.file != nullptr)
        {
            std::fclose(a.file);
            a.file = nullptr;
            std::error_code ec;
            std::filesystem::remove(a.partFile, ec);
        }
    }
};

HttpClient::HttpClient() : mImpl(std::make_unique<Impl>())
{
    GlobalInit();
    mImpl->multi = curl_multi_init();
}

HttpClient::~HttpClient()
{
    Uninstall();
    // The ids are copied first because Abort erases from the map, which would invalidate the
    // iteration.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, a] : mImpl->active)
    {
        ids.push_back(id);
    }
    for (auto id : ids)
    {
        Abort(id);
    }
    curl_multi_cleanup(mImpl->multi);
}

HttpClient::Transfer HttpClient::Get(const std::string& url, double timeoutSeconds)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    return Send(std::move(request));
}

HttpClient::Transfer HttpClient::Send(HttpRequest request)
{
    Transfer transfer;
    // An id is used up even by a request that is rejected below; such a request never enters the
    // map.
    transfer.id = mImpl->nextId++;
    if (request.url.empty() || !HasAllowedScheme(request.url))
    {
        transfer.operation.Complete(ResponseResult::Fail("only http and https addresses are fetched"));
        return transfer;
    }
    auto a = std::make_unique<Impl::Active>();
    a->id = transfer.id;
    a->request = std::move(request);
    a->operation = transfer.operation;
    if (!a->request.downloadFile.empty())
    {
        a->partFile = a->request.downloadFile;
        a->partFile += ".part";
        a->file = std::fopen(a->partFile.c_str(), "wb");
        if (a->file == nullptr)
        {
            transfer.operation.Complete(ResponseResult::Fail("could not create " + a->partFile.string()));
            return transfer;
        }
    }
    CURL* easy = curl_easy_init();
    a->easy = easy;
    const HttpRequest& r = a->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Repeats the scheme rule for redirects, which the check on the original address cannot see.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(r.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (r.freshConnection)
    {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    // libcurl takes whole milliseconds, so 2.5 seconds becomes 2500. A total timeout of 0 means no
    // limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeoutSeconds * 1000.0));
    if (r.stallSeconds > 0.0)
    {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Fails a transfer that stays below 1 byte per second for this long. The floor of 1
        // matters because 0.4 would be cut to 0, which turns the check off.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, r.stallSeconds)));
    }
    // A reply that announces a body over the limit is refused before it is received.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, a.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, a.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, a->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, a.get());
    if (r.method != "GET")
    {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty() || r.method == "POST" || r.method == "PUT")
    {
        // libcurl does not copy this body, so the pointer must refer to the record's own string
        // and not to a temporary.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, a->request.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(a->request.body.size()));
    }
    for (const auto& [name, value] : r.headers)
    {
        a->headerList = curl_slist_append(a->headerList, (name + ": " + value).c_str());
    }
    if (a->headerList != nullptr)
    {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, a->headerList);
    }
    curl_multi_add_handle(mImpl->multi, easy);
    mImpl->active.emplace(transfer.id, std::move(a));
    return transfer;
}

void HttpClient::Abort(std::uint64_t id)
{
    auto it = mImpl->active.find(id);
    if (it == mImpl->active.end())
    {
        return;
    }
    // Taking ownership keeps the record alive after the erase. An unknown or already finished id
    // returned above, so a repeated Abort has no effect.
    std::unique_ptr<Impl::Active> a = std::move(it->second);
    mImpl->active.erase(it);
    mImpl->Release(*a);
    a->operation.Complete(ResponseResult::Fail("aborted"));
}

void HttpClient::Poll(int waitMilliseconds)
{
    if (mImpl->active.empty())
    {
        return;
    }
    int running = 0;
    if (waitMilliseconds > 0)
    {
        curl_multi_poll(mImpl->multi, nullptr, 0, waitMilliseconds, nullptr);
    }
    curl_multi_perform(mImpl->multi, &running);
    // A request is written out before the frame goes on. Otherwise a frame that stalls (a scene load) leaves the
    // server a connection without a request, and a server that closes such connections after a moment answers
    // nothing. On a near server this takes a fraction of a millisecond; a far one gets a few milliseconds a frame
    // until its connection is up.
    const auto unsent = [this]
    {
        for (const auto& [id, a] : mImpl->active)
        {
            long sent = 0;
            curl_easy_getinfo(a->easy, CURLINFO_REQUEST_SIZE, &sent);
            if (sent == 0)
            {
                return true;
            }
        }
        return false;
    };
    const auto sendUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(UNSENT_WAIT_MILLISECONDS);
    // Ends when each request has begun to go out, nothing is running, or the deadline passes; this
    // applies even when Poll was called with 0.
    while (running > 0 && unsent() && std::chrono::steady_clock::now() < sendUntil)
    {
        curl_multi_poll(mImpl->multi, nullptr, 0, 1, nullptr);
        curl_multi_perform(mImpl->multi, &running);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(mImpl->multi, &queued))
    {
        if (message->msg != CURLMSG_DONE)
        {
            continue;
        }
        Impl::Active* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Read before Release, since removing the handle from the multi handle invalidates the
        // message.
        const CURLcode code = message->data.result;
        if (raw == nullptr)
        {
            continue;
        }
        auto it = mImpl->active.find(raw->id);
        if (it == mImpl->active.end())
        {
            continue;
        }
        std::unique_ptr<Impl::Active> a = std::move(it->second);
        // Erased before Finish, so by the time the operation completes this id is no longer active
        // or counted.
        mImpl->active.erase(it);
        mImpl->Finish(*a, code);
        mImpl->Release(*a);
    }
    // Progress of the transfers still running.
    for (auto& [id, a] : mImpl->active)
    {
        curl_off_t total = 0;
        curl_easy_getinfo(a->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // The length is -1 when the server did not announce one; progress is then left untouched.
        if (total > 0)
        {
            a->operation.SetProgress(HttpReplyHeaders::Progress(a->received, static_cast<std::int64_t>(total)));
        }
    }
}

std::size_t HttpClient::ActiveCount() const
{
    return mImpl->active.size();
}

void HttpClient::InstallInto(FrameLoop& loop)
{
    // Drops an earlier hook, so a client is polled by one loop at most.
    Uninstall();
    mImpl->loop = &loop;
    // The hook captures this client, so the destructor uninstalls it first. The loop is held by
    // plain pointer and must outlive the installation.
    mImpl->hook = loop.InputHooks().Add([this] { Poll(0); });
}

void HttpClient::Uninstall()
{
    if (mImpl->loop != nullptr)
    {
        mImpl->loop->InputHooks().Remove(mImpl->hook);
        // Makes a second call do nothing.
        mImpl->loop = nullptr;
    }
}

} // namespace korveld::engine
