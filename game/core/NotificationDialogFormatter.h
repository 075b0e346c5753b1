#pragma once

#include "game/backend/api/INotificationsController.h"
#include "game/model/Notification.h"

#include <string>

namespace korveld
{
namespace engine
{
class Sprite;
}

/// The texts, buttons and actions a notification shows in the notifications list.
struct NotificationDialogFormat
{
    std::string MessageText;
    std::string ActionText1;
    std::string ActionText2;
    ENotificationAction Action1 = ENotificationAction::None;
    ENotificationAction Action2 = ENotificationAction::None;
};

/// Turns a notification into what the banner and the notifications list show. Every word passes through the
/// translation table; dates are shown in local time.
class NotificationDialogFormatter
{
public:
    static NotificationDialogFormat GetDialogFormat(const Notification& notification);
    /// The banner's line and a row's subject: the received item for ReceivedItem, the subject otherwise.
    static std::string NotificationShortString(const Notification& notification);
    /// The received item's icon (one reference taken from the item catalogue), or null.
    static engine::Sprite* NotificationSprite(const Notification& notification);
    /// Gives back what NotificationSprite took; nothing for a notification without an icon or none at all.
    static void ReleaseSprite(const Notification* notification);

    /// The local creation date and time in the platform's short forms.
    static std::string ShortDate(const DateTime& local);
    static std::string ShortTime(const DateTime& local);
};

} // namespace korveld
