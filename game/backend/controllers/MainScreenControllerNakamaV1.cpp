/*
 * Reads the news feed into the item list of the application state, caches the pictures the items
 * name, opens what a news link points to and dresses the skier in the menu scene. UpdateNews
 * starts a task that awaits FetchNews and answers the callback, and only after a success starts
 * the downloads, so the texts are there before the pictures. LoadNewsImages then puts cached files
 * on the items and UnloadNewsImages takes them off. Init has to come first, because news, settings
 * and player data are reached through the state pointer it stores.
 */
#include "game/backend/controllers/MainScreenControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture2D.h"
#include "game/backend/api/BackendReply.h"
#include "game/core/LoadingScope.h"
#include "game/backend/controllers/NewsFeedReader.h"
#include "game/backend/controllers/WebRequest.h"
#include "game/core/ControllerManager.h"
#include "game/core/IMenuHost.h"
#include "game/core/IMenuSkier.h"
#include "game/core/ITracksController.h"
#include "game/core/StateService.h"

#include <charconv>

namespace korveld
{

namespace
{
using engine::Log;

constexpr const char* LOADING_PLAYER_MODEL = "Loading Player Model";

// Null while there is no menu host, so callers test the result, and look it up again after a wait.
IMenuSkier* MenuSkier()
{
    IMenuHost* menu = IMenuHost::Instance();
    return menu != nullptr ? menu->GetMenuSkier() : nullptr;
}

// Strips spaces and tabs only, then lower-cases: " TrackId " becomes "trackid", which is why
// lookups use lower-case keys.
std::string TrimLower(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    {
        text.remove_suffix(1);
    }
    return AppConfig::ToLower(text);
}

// Keeps empty pieces and returns at least one: "a::b" gives "a", "" and "b", and an empty text
// gives one empty piece. The pieces are views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
        {
            return parts;
        }
        start = at + 1;
    }
}

// An empty result means the key is absent, since ParseLinkParameters drops pairs with an empty
// value.
std::string Parameter(const std::map<std::string, std::string>& parameters, const std::string& key)
{
    auto found = parameters.find(key);
    return found != parameters.end() ? found->second : std::string();
}

/// A weather parameter: a number of a known weather, else Sun.
WeatherType WeatherParameter(const std::map<std::string, std::string>& parameters)
{
    const std::string text = Parameter(parameters, "weather");
    std::int32_t value = 0;
    // from_chars stops at the first character that is no digit, so "1x" yields 1 but leaves `end`
    // short of the text's end and is refused. An empty text gives an error. The range is checked
    // before the cast, so no value outside the enumeration gets through.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > static_cast<std::int32_t>(WeatherType::Ice))
    {
        return WeatherType::Sun;
    }
    return static_cast<WeatherType>(value);
}
} // namespace

// The cache and the task list are built from mEnv after its defaults are filled in, which works
// because mEnv is declared before them.
MainScreenControllerNakamaV1::MainScreenControllerNakamaV1(OnlineEnvironment environment)
    : mEnv(environment.WithDefaults()), mCache(mEnv.ImageFolder), mTasks(mEnv.Scheduler)
{
}

void MainScreenControllerNakamaV1::Init(IBackendService*, StateService* stateService)
{
    mState = stateService;
}

// ---- News ----

void MainScreenControllerNakamaV1::UpdateNews(ResultCallback newsCallback, ImageCallback)
{
    // The image callback is accepted for the interface's sake and never called.
    if (!mTasks.Start(RunUpdateNews(newsCallback)) && newsCallback)
    {
        // A task that was not started will not answer, so the caller is told here. The task got a
        // copy of the callback, so this one is still usable.
        newsCallback(false, "Timeout while fetching news");
    }
}

engine::Task<void> MainScreenControllerNakamaV1::RunUpdateNews(ResultCallback newsCallback)
{
    const BackendReply result = co_await FetchNews();
    if (newsCallback)
    {
        newsCallback(result.Success(), result.Message());
    }
    if (result.Success())
    {
        // Started as a task of its own instead of awaited, so the news update ends without waiting
        // for the pictures.
        mTasks.Start(DownloadNewsImages());
    }
}

engine::Task<BackendReply> MainScreenControllerNakamaV1::FetchNews()
{
    // A missing server entry and an entry without a news address end in the same answer.
    const ServerDB::ServerConfig* entry = mState->CurrentServerConfig();
    const std::string url = entry != nullptr ? entry->NewsServerUrl : std::string();
    if (url.empty())
    {
        co_return BackendReply(false, "empty feed url");
    }
    const WebResponse response = co_await WebRequest::Get(mEnv.Http, mEnv.Realtime, url,
                                                          WebRequest::DEFAULT_TIMEOUT_SECONDS,
                                                          NewsFeedReader::MAX_FEED_BYTES);
    if (!response.Completed())
    {
        Log::Info("request failed, timeout");
        co_return BackendReply(false, "Timeout while fetching news");
    }
    if (!response.Ok())
    {
        Log::Info("request failed, error: " + response.Error);
        co_return BackendReply(false, "Error while fetching news: \n" + response.Error);
    }
    auto items = NewsFeedReader::Parse(response.BodyText());
    if (!items)
    {
        // The previous news stay.
        co_return BackendReply(false, "Error while reading news: \n" + items.Error());
    }
    // The whole list is replaced, including pictures already put on the old items. The reader sets
    // no Image, so LoadNewsImages has to run again to show them.
    mState->NewsState.Items = std::move(items.Value());
    co_return BackendReply(true, "ok");
}

engine::Task<void> MainScreenControllerNakamaV1::DownloadNewsImages()
{
    // The list may be replaced while a download runs: each step reads it as it finds it.
    for (std::size_t index = 0; index < mState->NewsState.Items.size(); ++index)
    {
        // Copied, because a reference into the list would dangle if a new fetch replaced the items
        // during the download.
        const std::string address = mState->NewsState.Items[index].ImageUrl;
        if (address.empty() || mCache.Contains(address))
        {
            continue;
        }
        const WebResponse response = co_await WebRequest::Get(mEnv.Http, mEnv.Realtime, address,
                                                              WebRequest::DEFAULT_TIMEOUT_SECONDS,
                                                              ImageCache::MAX_IMAGE_BYTES);
        // A failed picture is skipped and the loop goes on. As it is not cached, the next
        // successful fetch tries it again.
        if (!response.Ok() || response.Body.empty())
        {
            Log::Warning("could not download image " + address + " " +
                         (response.Ok() ? std::string("no data") : response.Error));
            continue;
        }
        // Only pictures go into the cache, whose files are used whenever they exist.
        if (auto decoded = ImageCache::Decode(response.Body); !decoded)
        {
            Log::Warning("could not download image " + address + " " + decoded.Error());
            continue;
        }
        // The received bytes are stored as they came; decoding them above serves only as a check.
        if (auto stored = mCache.Store(address, response.Body); !stored)
        {
            Log::Warning("could not write image cache file " + ImageCache::FileNameFor(address) + ": " +
                         stored.Error());
        }
    }
}

// The callback runs once for each item tried, even if its picture could not be loaded. Items
// without an address or with a picture already set cost neither a call nor a frame: of three
// items, one without an address, two lead to a call.
engine::Task<void> MainScreenControllerNakamaV1::LoadNewsImages(ImageCallback imageUpdateCallback)
{
    for (std::size_t index = 0; index < mState->NewsState.Items.size(); ++index)
    {
        // The reference is last used before the wait at the end of the round and taken anew in the
        // next, so a replaced list does no harm.
        NewsBlock& item = mState->NewsState.Items[index];
        if (item.ImageUrl.empty() || item.Image)
        {
            continue;
        }
        const std::string fileName = ImageCache::FileNameFor(item.ImageUrl);
        if (!mCache.Contains(item.ImageUrl))
        {
            Log::Info("texture " + fileName + " is not cached");
        }
        else if (auto cached = mCache.Load(item.ImageUrl))
        {
            item.Image = cached.Value();
        }
        else
        {
            Log::Info("could not load texture " + fileName + ": " + cached.Error());
        }
        if (imageUpdateCallback)
        {
            imageUpdateCallback();
        }
        // One item per frame, as reading a file through the texture request would take.
        co_await engine::NextFrame();
    }
}

void MainScreenControllerNakamaV1::UnloadNewsImages()
{
    for (NewsBlock& item : mState->NewsState.Items)
    {
        // The cached files stay, and LoadNewsImages loads the item again because its Image is
        // empty.
        item.Image = nullptr;
    }
}

// Counts the items that stand before the last read title, which relies on the feed listing the
// newest first. With titles C, B, A and B last read, the answer is 1. If the title is no longer in
// the feed, the whole list counts as unread.
std::int32_t MainScreenControllerNakamaV1::GetUnreadNewsCount()
{
    const std::vector<NewsBlock>& items = mState->NewsState.Items;
    const std::string& lastRead = mState->ConfigState.LastReadNews;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        if (items[index].Title == lastRead)
        {
            return static_cast<std::int32_t>(index);
        }
    }
    return static_cast<std::int32_t>(items.size());
}

void MainScreenControllerNakamaV1::SetNewsAsRead()
{
    if (!mState->NewsState.Items.empty())
    {
        // Marking the first title is enough for GetUnreadNewsCount to return 0. An empty list
        // leaves the earlier mark in place.
        mState->ConfigState.LastReadNews = mState->NewsState.Items.front().Title;
    }
}

// ---- Links ----

std::map<std::string, std::string> MainScreenControllerNakamaV1::ParseLinkParameters(std::string_view parameters)
{
    std::map<std::string, std::string> pairs;
    for (std::string_view piece : Split(parameters, '?'))
    {
        // A piece must split into exactly two: "TrackId=abc?weather=2?x" gives trackid "abc" and
        // weather "2", while "x" (one part) and "a=b=c" (three) are dropped.
        const std::vector<std::string_view> keyValue = Split(piece, '=');
        if (keyValue.size() != 2)
        {
            continue;
        }
        std::string key = TrimLower(keyValue[0]);
        std::string value = TrimLower(keyValue[1]);
        if (key.empty() || value.empty())
        {
            continue;
        }
        pairs.emplace(std::move(key), std::move(value));
    }
    return pairs;
}

// The callback reports errors only; a link that opens something, or is ignored, does not call it.
// Scheme and route are compared as written, so "inapp:Track:..." matches no route.
void MainScreenControllerNakamaV1::FollowLink(std::string newsLink, LinkCallback callback)
{
    (void)engine::Platform::Get().Analytics().Send(
        "share_accept", {{"share_type", "none"}, {"social_network", "newsfeed"}, {"sender", newsLink}});
    // A plain web address has two parts, as in "https" and "//host/page". An in-app link has
    // three, as in "inapp", "track" and "trackid=abc?weather=1".
    const std::vector<std::string_view> parts = Split(newsLink, ':');
    if (parts.size() < 2)
    {
        if (callback)
        {
            callback(EInternalLink::Error, PARSE_LINK_ERROR, "");
        }
        return;
    }
    if (parts.size() == 2 && (parts[0] == "http" || parts[0] == "https"))
    {
        if (auto opened = engine::Platform::Get().OpenUrl(newsLink); !opened)
        {
            Log::Warning("could not open news link: " + opened.Error());
        }
        return;
    }
    if (parts.size() != 3 || parts[0] != "inapp")
    {
        // Other forms (a web address with a port among them) open nothing.
        return;
    }
    const std::string route(parts[1]);
    const std::map<std::string, std::string> parameters = ParseLinkParameters(parts[2]);
    if (route == "track")
    {
        const std::string trackId = Parameter(parameters, "trackid");
        RaceMenuStartParameters start;
        start.ChallengeId = Parameter(parameters, "challengeid");
        start.ReplayPlayerId = Parameter(parameters, "replayid");
        start.Weather = WeatherParameter(parameters);
        start.ChallengeFlags = ChallengeFlags::None;
        // The season comes from the application configuration, not from the link.
        start.Season = mState->AppConfig.GetInt("CurrentSeason");
        start.Run = 0;
        auto* tracks = ControllerManager::GetController<ITracksController>();
        if (tracks == nullptr)
        {
            if (callback)
            {
                callback(EInternalLink::Error, TRACK_ERROR, "");
            }
            return;
        }
        // This link's own values travel with its request.
        tracks->GetTrackData(trackId, [start, callback](std::shared_ptr<TrackData> track, const std::string&) mutable
                             {
                                 // The lambda holds copies of `start` and the callback and uses
                                 // nothing of the controller, so the answer may come after
                                 // FollowLink has returned.
                                 if (!track)
                                 {
                                     if (callback)
                                     {
                                         callback(EInternalLink::Error, TRACK_ERROR, "");
                                     }
                                     return;
                                 }
                                 // AreaId is read first, because the next line moves the track
                                 // pointer away.
                                 start.AreaId = track->AreaId;
                                 start.TrackData = std::move(track);
                                 if (IMenuHost* menu = IMenuHost::Instance())
                                 {
                                     menu->TransitionTo(start);
                                 }
                             });
        return;
    }
    if (route == "scores")
    {
        // No track data is requested here: the popup gets the ids from the link and opens at once.
        ScoreboardParameters scores;
        scores.TrackId = Parameter(parameters, "trackid");
        scores.ChallengeId = Parameter(parameters, "challengeid");
        scores.PlayerCentric = false;
        scores.Weather = WeatherParameter(parameters);
        scores.ButtonStyle = EScoreboardButtonStyle::MovieClapper;
        scores.AllowSeasonSwitch = true;
        if (IMenuHost* menu = IMenuHost::Instance())
        {
            menu->OpenPopup(scores);
        }
        return;
    }
    // "challenge", "replay" and unknown routes open nothing.
}

// ---- Menu skier ----

engine::Task<void> MainScreenControllerNakamaV1::LoadPlayerModel()
{
    PlayerData& player = mState->PlayerState;
    // An outfit that is already loaded is put on directly, without the loading notice or hiding
    // the skier.
    if (player.OutfitInstance.IsLoaded())
    {
        if (IMenuSkier* skier = MenuSkier())
        {
            skier->SetOutfit(player.OutfitInstance);
        }
        co_return;
    }
    // Lives as long as the coroutine, so it covers the wait for the outfit below.
    LoadingScope loading(mState, LOADING_PLAYER_MODEL);
    if (IMenuSkier* skier = MenuSkier())
    {
        skier->SetActiveSticksAndSki(IMenuSkier::ESetup::Male, false);
        skier->SetVisible(false);
    }
    co_await player.OutfitInstance.Load(player.Settings, player.Name.value_or(""));
    // Looked up again: the menu scene may have gone while the outfit loaded.
    if (IMenuSkier* skier = MenuSkier())
    {
        // The outfit is set before the skier is shown again, so it does not appear in the old one.
        skier->SetOutfit(player.OutfitInstance);
        skier->SetVisible(true);
        skier->SetActiveSticksAndSki(IMenuSkier::ESetup::Active, true);
    }
}

void MainScreenControllerNakamaV1::ReleasePlayerModel()
{
    if (IMenuSkier* skier = MenuSkier())
    {
        skier->ReleaseOutfit();
    }
}

} // namespace korveld
