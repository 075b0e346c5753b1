#pragma once

#include <cstdint>
#include <string>

namespace korveld
{

/// One notification of the player as the notifications controller lists it from the game server. The player record
/// touches only `Id`; the other fields are filled by the backend client.
class Notification
{
public:
    /// The server's notification id.
    std::string Id;
    /// Notification type (200 to 206).
    std::int32_t Code = 0;
    std::string Subject;
    /// The content JSON text as the server sent it.
    std::string Content;
    std::string SenderId;
    /// Creation time, Unix milliseconds.
    std::int64_t CreateTime = 0;
    bool Persistent = false;
};

} // namespace korveld
