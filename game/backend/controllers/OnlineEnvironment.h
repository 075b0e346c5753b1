#pragma once

#include "game/model/util/DateTime.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace korveld::engine
{
class HttpClient;
class Scheduler;
} // namespace korveld::engine

namespace korveld
{

/// What the online controllers take from their surroundings besides the backend and the state: the HTTP client of
/// their page and image requests, the clocks, the data folder of the image cache and the frame loop of the
/// operations that report through callbacks. Every member left empty gets the application's default
/// (`WithDefaults`); tests set them.
struct OnlineEnvironment
{
    /// Default: a client of its own (the requests poll it while they wait).
    std::shared_ptr<engine::HttpClient> Http;
    /// Seconds on which request time-outs run (default: the frame loop's real time).
    std::function<double()> Realtime;
    /// The current UTC time (default: the system clock).
    std::function<DateTime()> UtcNow;
    /// Folder of the cached news and advert images (default: "imagecache" in the application's data folder).
    std::filesystem::path ImageFolder;
    /// Loop of the operations nobody awaits (default: the current scene manager's).
    engine::Scheduler* Scheduler = nullptr;

    /// This environment with its empty members filled in.
    OnlineEnvironment WithDefaults() const;
    /// The system clock as a UTC date-time.
    static DateTime SystemUtcNow();
};

} // namespace korveld
