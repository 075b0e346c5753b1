#pragma once

#include "game/backend/api/BackendReply.h"
#include "game/backend/api/IMainScreenController.h"
#include "game/core/ControllerTasks.h"
#include "game/backend/controllers/ImageCache.h"
#include "game/backend/controllers/OnlineEnvironment.h"
#include "game/model/ModelEnums.h"

#include <map>
#include <string>
#include <vector>

namespace korveld
{

class IBackendService;
class StateService;

/// The online main-screen controller: the news feed (RSS from the server entry's news address, 5 s) read into the
/// shared news list, the image cache of the news pictures (filled after each fetch, one download at a time) and
/// the pictures put on the items for display, the unread count against the last read title, the links news items
/// carry, and the player's skier in the 3D menu scene.
///
/// A feed that cannot be fetched or read leaves the previous news as they were and reports why. Each followed
/// link keeps its own values and callback, so a second link followed before the first course arrived does not
/// change what the first one opens.
class MainScreenControllerNakamaV1 final : public IMainScreenController
{
public:
    static constexpr const char* PARSE_LINK_ERROR = "could not parse link";
    static constexpr const char* TRACK_ERROR = "could not retrieve data for track";

    explicit MainScreenControllerNakamaV1(OnlineEnvironment environment = {});

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void UpdateNews(ResultCallback newsCallback, ImageCallback imageCallback) override;
    void FollowLink(std::string newsLink, LinkCallback callback) override;
    std::int32_t GetUnreadNewsCount() override;
    void SetNewsAsRead() override;
    engine::Task<void> LoadNewsImages(ImageCallback imageUpdateCallback) override;
    void UnloadNewsImages() override;
    engine::Task<void> LoadPlayerModel() override;
    void ReleasePlayerModel() override;

    /// Fetches and reads the feed; answers (true, "ok") or (false, why). Started by UpdateNews.
    engine::Task<BackendReply> FetchNews();
    /// Downloads the pictures of the news items that are not cached yet. Started after each successful fetch.
    engine::Task<void> DownloadNewsImages();

    /// The key=value pairs of a link's parameter part (pieces split at "?"), trimmed and lower-cased; pairs with
    /// an empty key or value are dropped; of a repeated key the first counts.
    static std::map<std::string, std::string> ParseLinkParameters(std::string_view parameters);

    const ImageCache& Cache() const { return mCache; }

private:
    engine::Task<void> RunUpdateNews(ResultCallback newsCallback);

    OnlineEnvironment mEnv;
    ImageCache mCache;
    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
