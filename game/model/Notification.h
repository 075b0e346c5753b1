#pragma once

#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// Kinds of game-server notification, by their server code. A code above 206 is kept as an unnamed value.
enum class ENotificationType : std::int32_t
{
    System = 200,
    RequestParticipation = 201,
    ConfirmedParticipation = 202,
    DeclinedParticipation = 203,
    AwardedRacePoints = 204,
    ReceivedItem = 205,
    AdminMessage = 206,
};

/// One notification of the player as the game server lists it (the menus also make local ones for the banner).
/// The player record touches only `Id`.
class Notification
{
public:
    /// The server's notification id.
    std::string Id;
    /// Short text.
    std::string Subject;
    /// A JSON object text whose keys depend on the type.
    std::string Content;
    /// The server's code.
    std::int64_t Code = 0;
    /// Derived from the code: the code when it is above 200, `System` otherwise.
    ENotificationType NotificationType = ENotificationType::System;
    /// User id of the sender; empty for the server's own notifications.
    std::string SenderId;
    /// When the server created it (UTC).
    DateTime CreationDate;
};

} // namespace korveld
