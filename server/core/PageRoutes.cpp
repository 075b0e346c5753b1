/*
 * Serves the account pages, the news feed, listed images and bundle files over HTTP. Account pages
 * that need the data file run through `WithDatabase`, which leases a worker and uses the same
 * transaction and retry as the API. The news feed and the images depend on JSON objects read by
 * `SiteObject`, while bundles are streamed from disk without a worker. Handlers keep a pointer to
 * the services, which must therefore outlive the server.
 */
#include "server/core/PageRoutes.h"

#include "server/core/ApiRoutes.h"
#include "server/core/ServerServices.h"
#include "server/pages/AccountPages.h"
#include "server/pages/ContentHost.h"
#include "server/pages/NewsFeed.h"
#include "server/pages/PngImage.h"
#include "server/store/StorageStore.h"

#include <httplib.h>

#include <fstream>
#include <memory>

namespace korveld::server
{

namespace
{

using Json = nlohmann::json;

// Upper limit of one read in `ServeBundle`, so a large bundle is never held in memory whole.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

Reply FromPage(const Page& page)
{
    return Reply::Text(page.Body, page.ContentType, page.Status);
}

void Write(httplib::Response& res, const Reply& reply)
{
    res.status = reply.Status;
    res.set_content(reply.Body, reply.ContentType);
}

/// A page that runs against the data file in one transaction (committed only when it succeeds).
void WithDatabase(ServerServices& services, httplib::Response& res, const std::function<Page(Database&)>& page)
{
    // The lease lasts until the reply is written. `page` can run twice when the transaction is
    // retried, so it should change nothing outside the database; `res` is filled only once, from
    // the final result.
    WorkerPool::Lease worker = services.Pool->Acquire();
    Write(res, ApiRoutes::InTransaction(*worker, [&](WorkerContext& context) { return FromPage(page(*context.Db)); }));
}

/// The server's own storage object ("site", key), or null.
Json SiteObject(ServerServices& services, const char* key)
{
    WorkerPool::Lease worker = services.Pool->Acquire();
    StorageStore store(*worker->Db, services.Clock.NowSeconds());
    // Reads a single object, so only the front element of the result matters below.
    auto result = store.Read(StorageCaller{"", true}, {StorageObjectId{"site", key, "", ""}});
    // The result is a variant; when it holds anything but the object list, the read counts as
    // finding nothing.
    const auto* objects = std::get_if<std::vector<StorageObject>>(&result);
    if (objects == nullptr || objects->empty())
    {
        return Json();
    }
    // With exceptions off, malformed text gives a discarded value rather than null. It is not an
    // object either, so `Listed` answers false for both.
    return Json::parse(objects->front().Value, nullptr, false);
}

// True when `images` holds an array under `kind` with `name` among its strings, as in {"ads":
// ["a.png"]} for "ads" and "a.png".
bool Listed(const Json& images, const char* kind, const std::string& name)
{
    // The order matters: indexing a const json with a missing key is undefined, so `contains` has
    // to come first.
    if (!images.is_object() || !images.contains(kind) || !images[kind].is_array())
    {
        return false;
    }
    for (const Json& entry : images[kind])
    {
        if (entry.is_string() && entry.get<std::string>() == name)
        {
            return true;
        }
    }
    return false;
}

// Only names listed in the "images" object are served. The picture is rendered from the name
// alone, so the same name under "news" and "ads" gives the same image.
void ServeImage(ServerServices& services, const char* kind, const std::string& name, httplib::Response& res)
{
    if (!Listed(SiteObject(services, "images"), kind, name))
    {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // Lets clients keep the image for a day; it is set after the list check, so a 404 does not
    // carry it.
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content(PngImage::Render(name), "image/png");
}

void ServeBundle(ServerServices& services, const std::string& name, httplib::Response& res)
{
    std::optional<std::filesystem::path> file = ContentHost::Resolve(services.Config.Bundles, name);
    // The provider below runs after this function has returned, so it must share ownership of the
    // stream. A plain `ifstream` could not be captured either, because `std::function` needs a
    // copyable callable.
    auto stream = file ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
    if (!stream || !*stream)
    {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    std::error_code error;
    // The error code overload does not throw, so a file whose size cannot be read ends as a 404
    // like a missing one.
    const auto size = std::filesystem::file_size(*file, error);
    if (error)
    {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // httplib calls the provider repeatedly with the next offset and the bytes still due. A file
    // of 150000 bytes goes out as 65536, 65536 and 18928.
    res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                             [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink)
                             {
                                 std::vector<char> buffer(std::min(length, CHUNK_BYTES));
                                 // The offset is httplib's choice and need not start at zero, for
                                 // instance in a range request.
                                 stream->seekg(static_cast<std::streamoff>(offset));
                                 stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                 const std::streamsize got = stream->gcount();
                                 // Nothing read although bytes are still due, as when the file
                                 // shrank after its size was taken. False makes httplib abandon
                                 // the transfer.
                                 if (got <= 0)
                                 {
                                     return false;
                                 }
                                 sink.write(buffer.data(), static_cast<std::size_t>(got));
                                 return true;
                             });
}

} // namespace

void PageRoutes::Register(httplib::Server& server, ServerServices& services)
{
    using R = httplib::Request;
    using S = httplib::Response;
    // Handlers copy this pointer. The inner lambdas may capture by reference because
    // `WithDatabase` runs them before it returns.
    ServerServices* s = &services;
    server.Get("/account/reset",
               [s](const R& req, S& res)
               {
                   WithDatabase(*s, res,
                                [&](Database& db)
                                {
                                    // A missing parameter arrives as an empty string, here and in
                                    // the other pages. The clock is read inside the callback, so a
                                    // retried transaction gets a fresh time.
                                    return AccountPages::ResetRequest(db, req.get_param_value("mail"),
                                                                      req.get_param_value("hash"), s->Config.PublicUrl,
                                                                      s->Clock.NowSeconds());
                                });
               });
    // Builds the form from the token alone and leases no worker; the data file comes into play
    // with the POST to the same path.
    server.Get("/account/reset/confirm",
               [](const R& req, S& res) { Write(res, FromPage(AccountPages::ResetForm(req.get_param_value("token")))); });
    server.Post("/account/reset/confirm",
                [s](const R& req, S& res)
                {
                    WithDatabase(*s, res,
                                 [&](Database& db)
                                 {
                                     return AccountPages::ResetConfirm(db, req.get_param_value("token"),
                                                                       req.get_param_value("password"),
                                                                       s->Config.BcryptCost, s->Clock.NowSeconds());
                                 });
                });
    server.Get("/account/verify",
               [s](const R& req, S& res)
               {
                   WithDatabase(*s, res,
                                [&](Database& db)
                                { return AccountPages::Verify(db, req.get_param_value("token"), s->Clock.NowSeconds()); });
               });
    server.Get("/account/usernamecheck",
               [s](const R& req, S& res)
               {
                   WithDatabase(*s, res,
                                [&](Database& db) { return AccountPages::UsernameCheck(db, req.get_param_value("name")); });
               });
    // `SiteObject` gives its worker back before the feed is rendered. Without a "news" object the
    // feed is built from null.
    server.Get("/news/rss",
               [s](const R&, S& res)
               {
                   res.set_content(NewsFeed::Rss(SiteObject(*s, "news"), s->Config.PublicUrl),
                                   "application/rss+xml; charset=utf-8");
               });
    // The pattern must match the whole path, so "a-1.png" is accepted, while "a.b.png" or a name
    // with a slash falls through to the 404 reply.
    server.Get(R"(/news/images/([A-Za-z0-9_\-]+\.png))",
               [s](const R& req, S& res) { ServeImage(*s, "news", req.matches[1].str(), res); });
    server.Get(R"(/ads/([A-Za-z0-9_\-]+\.png))",
               [s](const R& req, S& res) { ServeImage(*s, "ads", req.matches[1].str(), res); });
    // Both bundle paths read the same folder, so a name gives the same file with or without
    // "Android/". The pattern excludes only slashes and leaves the choice of file to
    // `ContentHost::Resolve`.
    server.Get(R"(/bundles/Android/([^/]+))", [s](const R& req, S& res) { ServeBundle(*s, req.matches[1].str(), res); });
    server.Get(R"(/bundles/([^/]+))", [s](const R& req, S& res) { ServeBundle(*s, req.matches[1].str(), res); });
}

} // namespace korveld::server
