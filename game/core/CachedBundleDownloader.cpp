/*
 * Delivers asset bundles from a local cache and downloads those it does not hold. Start answers a
 * cached bundle at once; otherwise it begins a transfer through the fetcher and leaves Run to
 * follow it frame by frame, store the bytes and load the bundle. With an HTTP client, the fetcher
 * starts a second task, Convert, which drives the client and reduces its response to bytes or an
 * error. Both tasks need the current scene manager's scheduler, and without one the download fails
 * immediately.
 */
#include "game/core/CachedBundleDownloader.h"

#include "engine/net/HttpClient.h"
#include "engine/scene/SceneManager.h"

namespace korveld
{

CachedBundleDownloader::CachedBundleDownloader(std::filesystem::path cacheFolder, Fetcher fetcher)
    : mCache(std::make_shared<engine::BundleCache>(std::move(cacheFolder))), mFetcher(std::move(fetcher))
{
}

CachedBundleDownloader::CachedBundleDownloader(std::filesystem::path cacheFolder,
                                               std::shared_ptr<engine::HttpClient> client)
    : mCache(std::make_shared<engine::BundleCache>(std::move(cacheFolder))), mFetcher(HttpFetcher(client)),
      mClient(std::move(client))
{
}

namespace
{
// Polls the client once a frame until the transfer ends and passes the outcome to `out`, the
// operation that Run is waiting on. It holds the client by shared pointer, so the client lives as
// long as this task.
engine::Task<void> Convert(std::shared_ptr<engine::HttpClient> client, engine::HttpClient::Transfer transfer,
                           engine::AsyncOperation<engine::Result<std::vector<std::uint8_t>>> out)
{
    while (!transfer.operation.IsDone())
    {
        client->Poll(0);
        out.SetProgress(transfer.operation.Progress());
        // Poll may have finished the transfer, so this second check saves waiting another frame.
        if (transfer.operation.IsDone())
        {
            break;
        }
        co_await engine::NextFrame();
    }
    const auto& response = transfer.operation.GetResult();
    if (!response)
    {
        out.Complete(engine::Result<std::vector<std::uint8_t>>::Fail(response.Error()));
    }
    else if (!response.Value().IsSuccess())
    {
        // A completed exchange can still carry an error status: a 404 becomes the failure "HTTP
        // 404", so its error page is never taken for bundle bytes.
        out.Complete(
            engine::Result<std::vector<std::uint8_t>>::Fail("HTTP " + std::to_string(response.Value().status)));
    }
    else
    {
        out.Complete(engine::Result<std::vector<std::uint8_t>>::Ok(response.Value().body));
    }
}
} // namespace

CachedBundleDownloader::Fetcher CachedBundleDownloader::HttpFetcher(std::shared_ptr<engine::HttpClient> client)
{
    return [client](const std::string& url)
    {
        engine::HttpRequest request;
        request.url = url;
        request.maxBytes = engine::BundleCache::MAX_BUNDLE_SIZE;
        request.timeoutSeconds = 0.0; // large bundles: the loader's no-progress watch ends stalled transfers
        engine::HttpClient::Transfer transfer = client->Send(std::move(request));
        Transfer out;
        const std::uint64_t id = transfer.id;
        // Captures the client and the transfer's id, so the caller can cancel without knowing
        // about HTTP.
        out.abort = [client, id] { client->Abort(id); };
        engine::SceneManager* scenes = engine::SceneManager::Current();
        if (scenes == nullptr || scenes->GetScheduler() == nullptr)
        {
            // The request has already been sent, but without a scheduler nothing would poll it, so
            // it is aborted and the failure reported in the returned transfer.
            client->Abort(id);
            out.operation.Complete(engine::Result<std::vector<std::uint8_t>>::Fail("no frame loop"));
            return out;
        }
        scenes->GetScheduler()->Start(Convert(client, transfer, out.operation));
        return out;
    };
}

IBundleDownloader::Download CachedBundleDownloader::Start(const std::string& url, const std::string& fullName,
                                                          const engine::Hash128& hash)
{
    (void)hash; // The hash is part of the full name; the cache and the bundle check both read it from there.
    Download download;
    if (auto cached = mCache->Load(fullName))
    {
        // The operation is complete before Start returns, so callers must be ready to find it done
        // already. No abort is set on this path.
        download.operation.Complete(engine::AssetBundle::LoadFromMemory(fullName, *cached));
        return download;
    }
    // Checked after the cache: a downloader without a fetcher can still serve the bundles it has
    // stored.
    if (!mFetcher)
    {
        download.operation.Complete(BundleResult::Fail("no HTTP client to download " + fullName));
        return download;
    }
    Transfer transfer = mFetcher(url);
    download.abort = transfer.abort;
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes == nullptr || scenes->GetScheduler() == nullptr)
    {
        // A fetcher may leave abort empty, so it is tested before the call.
        if (transfer.abort)
        {
            transfer.abort();
        }
        download.operation.Complete(BundleResult::Fail("no frame loop to download " + fullName));
        return download;
    }
    scenes->GetScheduler()->Start(Run(std::move(transfer), fullName, download.operation, mCache, mClient));
    return download;
}

// Works only on its parameters and not on the downloader's members. Completing `operation` is what
// ends the download that Start handed out, so each way out of the function completes it.
engine::Task<void> CachedBundleDownloader::Run(Transfer transfer, std::string fullName,
                                               engine::AsyncOperation<BundleResult> operation,
                                               std::shared_ptr<engine::BundleCache> cache,
                                               std::shared_ptr<engine::HttpClient> client)
{
    // The client is held so it outlives the transfer even when the downloader goes first.
    (void)client;
    while (!transfer.operation.IsDone())
    {
        // The last hundredth is left for storing and loading: a transfer at 0.5 shows as 0.495,
        // and a finished one at no more than 0.99.
        operation.SetProgress(transfer.operation.Progress() * 0.99f);
        co_await engine::NextFrame();
    }
    const auto& bytes = transfer.operation.GetResult();
    if (!bytes)
    {
        operation.Complete(BundleResult::Fail(bytes.Error()));
        co_return;
    }
    // Store verifies the bytes against the hash in the name; a mismatch is refused and nothing is kept.
    auto stored = cache->Store(fullName, bytes.Value());
    // A bundle that could not be stored counts as a failed download, even though its bytes are in
    // memory.
    if (!stored)
    {
        operation.Complete(BundleResult::Fail(stored.Error()));
        co_return;
    }
    operation.Complete(engine::AssetBundle::LoadFromMemory(fullName, bytes.Value()));
}

bool CachedBundleDownloader::ClearOtherVersions(const std::string& name, const engine::Hash128& keep)
{
    return mCache->ClearOtherVersions(name, keep);
}

bool CachedBundleDownloader::ClearAll()
{
    return mCache->ClearAll();
}

} // namespace korveld
