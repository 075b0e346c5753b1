/*
 * Builds the wording, button labels and actions of a notification from its type, subject and JSON
 * content. No state is kept between calls: item id, count and sender are parsed from the content
 * again whenever they are needed. The item helpers are shared by the banner line, the dialog text
 * and the two sprite calls. Taking and releasing a sprite both derive the item id from the
 * content, so the same notification must be passed to both.
 */
#include "game/core/NotificationDialogFormatter.h"

#include "game/core/TranslationDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/util/JsonHelper.h"

#include <ctime>

namespace korveld
{

namespace
{
// Negative on purpose, so the `itemId >= 0` tests below reject it before the catalogue is asked.
constexpr std::int32_t NO_ITEM = -1;

struct ItemContent
{
    std::int32_t itemId = NO_ITEM;
    std::int32_t count = 1;
};

// A key missing from the content falls back to its default, so content without either key reads as
// no item with count 1.
ItemContent ReadItem(const Notification& notification)
{
    const JsonHelper::ParsedObject content = JsonHelper::ParseJsonObject(notification.Content);
    return ItemContent{content.Get("itemid", NO_ITEM), content.Get("itemcount", std::int32_t{1})};
}

// A negative id skips the catalogue altogether; that, a missing catalogue and an id it doesn't
// hold all end in the translated "unknown".
std::string ItemName(std::int32_t itemId)
{
    const PlayerItemDB* catalogue = itemId >= 0 ? PlayerItemDB::Get() : nullptr;
    const PlayerItem* item = catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
    return item != nullptr ? item->Name : TranslationDB::Get("unknown");
}

// With count 3 and an item named Wax, an untranslated table gives: You received 3x 'Wax'.
std::string ReceivedText(const ItemContent& item)
{
    return TranslationDB::Get("You received") + " " + std::to_string(item.count) + "x '" + ItemName(item.itemId) +
           "'";
}

// Goes through std::tm because strftime needs it. tm_yday stays 0, so a pattern using the day of
// the year would print the first day.
std::string Format(const DateTime& local, const char* pattern)
{
    const DateTime::Parts parts = local.ToParts();
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_min = parts.minute;
    tm.tm_sec = parts.second;
    tm.tm_wday = local.DayOfWeek();
    char buffer[64];
    // strftime returns 0 when the text doesn't fit into the buffer, which makes the result an
    // empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, length);
}

bool FromTheGame(ENotificationType type)
{
    return type == ENotificationType::System || type == ENotificationType::AwardedRacePoints ||
           type == ENotificationType::AdminMessage;
}

bool FromAPlayer(ENotificationType type)
{
    return type == ENotificationType::RequestParticipation || type == ENotificationType::ConfirmedParticipation ||
           type == ENotificationType::DeclinedParticipation;
}
} // namespace

std::string NotificationDialogFormatter::ShortDate(const DateTime& local)
{
    // %x follows the C locale in force, so the order of day and month can differ between setups.
    return Format(local, "%x");
}

std::string NotificationDialogFormatter::ShortTime(const DateTime& local)
{
    return Format(local, "%H:%M");
}

NotificationDialogFormat NotificationDialogFormatter::GetDialogFormat(const Notification& notification)
{
    NotificationDialogFormat format;
    const ENotificationType type = notification.NotificationType;
    if (!FromTheGame(type) && !FromAPlayer(type) && type != ENotificationType::ReceivedItem)
    {
        // A type outside the three groups gets empty texts and None for both actions.
        return format;
    }
    const DateTime local = notification.CreationDate.ToLocalTime();
    const std::string when = ShortDate(local) + " " + ShortTime(local);
    if (FromAPlayer(type))
    {
        const JsonHelper::ParsedObject content = JsonHelper::ParseJsonObject(notification.Content);
        // The fallback is chosen by the key's absence; a handle that is present but empty is shown
        // empty.
        const std::string sender = content.Contains("senderHandle") ? content.Get("senderHandle", "")
                                                                     : TranslationDB::Get("unknown");
        format.MessageText = TranslationDB::Get("From") + " " + sender + " " + TranslationDB::Get("on") + " " + when +
                             "\n\n" + notification.Subject;
    }
    else
    {
        const std::string body =
            type == ENotificationType::ReceivedItem ? ReceivedText(ReadItem(notification)) : notification.Subject;
        format.MessageText = TranslationDB::Get("From Korveld on") + " " + when + "\n\n" + body;
    }
    // A participation request is the one type with a choice. The others get a single Ok that
    // removes the notification, and the None in Action2 makes the list row hide its second button.
    if (type == ENotificationType::RequestParticipation)
    {
        format.ActionText1 = TranslationDB::Get("Accept");
        format.Action1 = ENotificationAction::Accept;
        format.ActionText2 = TranslationDB::Get("Deny");
        format.Action2 = ENotificationAction::Deny;
    }
    else
    {
        format.ActionText1 = TranslationDB::Get("Ok");
        format.Action1 = ENotificationAction::Remove;
        format.ActionText2 = "";
        format.Action2 = ENotificationAction::None;
    }
    return format;
}

std::string NotificationDialogFormatter::NotificationShortString(const Notification& notification)
{
    if (notification.NotificationType != ENotificationType::ReceivedItem)
    {
        return notification.Subject;
    }
    const ItemContent item = ReadItem(notification);
    // Without a usable id the line stays general, where ReceivedText would name the item
    // "unknown".
    if (item.itemId < 0)
    {
        return TranslationDB::Get("You received a new item");
    }
    return ReceivedText(item);
}

engine::Sprite* NotificationDialogFormatter::NotificationSprite(const Notification& notification)
{
    if (notification.NotificationType != ENotificationType::ReceivedItem)
    {
        return nullptr;
    }
    const ItemContent item = ReadItem(notification);
    PlayerItemDB* catalogue = item.itemId >= 0 ? PlayerItemDB::Get() : nullptr;
    return catalogue != nullptr ? catalogue->GetSpriteInstance(item.itemId) : nullptr;
}

void NotificationDialogFormatter::ReleaseSprite(const Notification* notification)
{
    if (notification == nullptr || notification->NotificationType != ENotificationType::ReceivedItem)
    {
        return;
    }
    // The content is parsed again to find the id that was taken. Call this once per sprite
    // obtained; the list row keeps a flag for that.
    const ItemContent item = ReadItem(*notification);
    PlayerItemDB* catalogue = item.itemId >= 0 ? PlayerItemDB::Get() : nullptr;
    if (catalogue != nullptr)
    {
        catalogue->ReleaseSpriteInstance(item.itemId);
    }
}

} // namespace korveld
