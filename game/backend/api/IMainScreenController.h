#pragma once

#include "engine/async/Task.h"
#include "game/model/IController.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korveld
{

/// What a followed news link reports.
enum class EInternalLink : std::int32_t
{
    Challenge = 0,
    OpenTrack = 1,
    OpenTrackScores = 2,
    OpenChallengeScores = 3,
    SelectTrack = 4,
    Error = 5,
};

/// The main hub's data: the news feed with its image cache and unread count, the links news items carry, and the
/// player's skier in the 3D menu scene.
class IMainScreenController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using ImageCallback = std::function<void()>;
    using LinkCallback = std::function<void(EInternalLink, const std::string&, const std::string&)>;

    /// Fetches the news feed into the news list; `newsCallback` is called once. `imageCallback` is not called.
    virtual void UpdateNews(ResultCallback newsCallback, ImageCallback imageCallback) = 0;
    /// Follows a news link (web links in the browser, in-app links to a page); problems go to `callback`.
    virtual void FollowLink(std::string newsLink, LinkCallback callback) = 0;
    /// Items listed before the one last read; all of them when none was read.
    virtual std::int32_t GetUnreadNewsCount() = 0;
    /// Remembers the newest item as read.
    virtual void SetNewsAsRead() = 0;
    /// Puts the cached images on the items; `imageUpdateCallback` once per item tried.
    virtual engine::Task<void> LoadNewsImages(ImageCallback imageUpdateCallback) = 0;
    /// Drops the items' images (the cache files stay).
    virtual void UnloadNewsImages() = 0;
    /// Dresses and shows the menu skier.
    virtual engine::Task<void> LoadPlayerModel() = 0;
    /// Releases the menu skier's outfit materials.
    virtual void ReleasePlayerModel() = 0;
};

} // namespace korveld
