#pragma once

#include "game/model/IController.h"
#include "game/model/Notification.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korveld
{

/// What the player chose in a notification's dialog.
enum class ENotificationAction : std::int32_t
{
    None = 0,
    Remove = 1,
    Deny = 2,
    Accept = 3,
};

/// The player's pending notifications in the player record, the ones that arrived since, and what the player
/// chose for one: removing or denying deletes it, accepting a join request confirms the requesting player.
/// Each call's callback is its own and is called once (processing `None` calls nothing back).
class INotificationsController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using NotificationsCallback = std::function<void(const std::vector<Notification>&)>;

    /// Empties the player's list and fills it from the server.
    virtual void UpdateNotifications(ResultCallback callback) = 0;
    /// Appends the notifications the player's list does not hold yet; the callback gets those (empty when none,
    /// also when the server could not be asked).
    virtual void RefreshNotifications(NotificationsCallback callback) = 0;
    /// Carries out the player's choice for a notification (null: (true, "ok") at once).
    virtual void ProcessNotification(const Notification* notification, ENotificationAction action,
                                     ResultCallback callback) = 0;
};

} // namespace korveld
