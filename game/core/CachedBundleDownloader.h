#pragma once

#include "engine/assets/BundleCache.h"
#include "game/core/IBundleDownloader.h"

#include <memory>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
class HttpClient;
}

namespace korveld
{

/// The default bundle downloader: answers a bundle from the hash-versioned cache when it holds it, otherwise
/// fetches the bytes through `Fetcher`, verifies them against the hash in the bundle's name, stores them in the
/// cache and opens the bundle. Bytes that do not match their name are never stored or used.
class CachedBundleDownloader final : public IBundleDownloader
{
public:
    /// A transfer of one address to memory: progress 0..1, completed with the bytes or an error; `abort` stops it.
    struct Transfer
    {
        engine::AsyncOperation<engine::Result<std::vector<std::uint8_t>>> operation;
        std::function<void()> abort;
    };
    using Fetcher = std::function<Transfer(const std::string& url)>;

    CachedBundleDownloader(std::filesystem::path cacheFolder, Fetcher fetcher);
    /// Fetches through `client` (polled by the download tasks themselves, so no loop hook is needed).
    CachedBundleDownloader(std::filesystem::path cacheFolder, std::shared_ptr<engine::HttpClient> client);

    /// A fetcher over an HTTP client: GET of the address, body capped at the cache's largest bundle, a status
    /// other than 2xx is a failure ("HTTP <status>").
    static Fetcher HttpFetcher(std::shared_ptr<engine::HttpClient> client);

    Download Start(const std::string& url, const std::string& fullName, const engine::Hash128& hash) override;
    bool ClearOtherVersions(const std::string& name, const engine::Hash128& keep) override;
    bool ClearAll() override;

    engine::BundleCache& Cache() { return *mCache; }

private:
    static engine::Task<void> Run(Transfer transfer, std::string fullName,
                                  engine::AsyncOperation<BundleResult> operation,
                                  std::shared_ptr<engine::BundleCache> cache,
                                  std::shared_ptr<engine::HttpClient> client);

    /// Shared with running downloads, which may finish after the downloader is gone.
    std::shared_ptr<engine::BundleCache> mCache;
    Fetcher mFetcher;
    std::shared_ptr<engine::HttpClient> mClient;
};

} // namespace korveld
