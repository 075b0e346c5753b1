#pragma once

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Hash128.h"
#include "engine/async/AsyncOperation.h"
#include "engine/core/Result.h"

#include <functional>
#include <memory>
#include <string>

namespace korveld
{

/// Fetches bundles that do not ship with the application, keeping them in a cache versioned by content hash, so a
/// bundle is fetched again only when its hash changes. A bundle is handed out only when its bytes hash to the hash
/// in its file name.
class IBundleDownloader
{
public:
    using BundleResult = engine::Result<std::shared_ptr<engine::AssetBundle>>;

    /// One download in progress: the operation reports progress 0..1 and completes on the main thread;
    /// `abort` (may be empty) stops the transfer, after which the operation completes with a failure.
    struct Download
    {
        engine::AsyncOperation<BundleResult> operation;
        std::function<void()> abort;
    };

    virtual ~IBundleDownloader() = default;

    /// Starts fetching `url`, the bundle `fullName` whose content hash is `hash`.
    virtual Download Start(const std::string& url, const std::string& fullName, const engine::Hash128& hash) = 0;
    /// Removes every cached version of bundle `name` except `keep`; false when that could not be done.
    virtual bool ClearOtherVersions(const std::string& name, const engine::Hash128& keep) = 0;
    /// Empties the whole cache.
    virtual bool ClearAll() = 0;
};

} // namespace korveld
