/*
 * Completes a partly filled environment with working defaults, so the code that uses it need not
 * check for empty members.
 */
#include "game/backend/controllers/OnlineEnvironment.h"

#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"

#include <chrono>

namespace korveld
{

OnlineEnvironment OnlineEnvironment::WithDefaults() const
{
    // Works on a copy, so the original keeps its empty members. An Http client that was already
    // set is shared with the copy, while an empty one gives each call a new client.
    OnlineEnvironment env = *this;
    if (!env.Http)
    {
        env.Http = std::make_shared<engine::HttpClient>();
    }
    if (!env.Realtime)
    {
        env.Realtime = [] { return engine::Time::Current().RealtimeSinceStartupAsDouble(); };
    }
    if (!env.UtcNow)
    {
        env.UtcNow = &OnlineEnvironment::SystemUtcNow;
    }
    if (env.ImageFolder.empty())
    {
        env.ImageFolder = engine::Platform::Get().Folders().data / "imagecache";
    }
    return env;
}

DateTime OnlineEnvironment::SystemUtcNow()
{
    // Presentation and validation only: the wall clock never reaches the simulation.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace korveld
