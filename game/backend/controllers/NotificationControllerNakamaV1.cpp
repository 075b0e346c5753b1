/*
 * Carries the player's notification requests to the backend and keeps the list in the player state
 * in step with the replies. Updating empties the list before asking again, while refreshing merges
 * new entries into what is held. Refreshing and accepting run as coroutines started through
 * mTasks, so their callbacks normally fire once the backend has answered. Init must have set both
 * pointers before a request is made.
 */
#include "game/backend/controllers/NotificationControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/core/StateService.h"
#include "game/model/util/JsonHelper.h"

#include <algorithm>

namespace korveld
{

void NotificationControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

void NotificationControllerNakamaV1::UpdateNotifications(ResultCallback callback)
{
    // Emptied before the server is asked, so a failed listing shows no stale notifications.
    mState->PlayerState.Notifications.clear();
    mBackend->GetNotifications(std::move(callback));
}

void NotificationControllerNakamaV1::RefreshNotifications(NotificationsCallback callback)
{
    // The task gets a copy of the callback, so the original is still there to answer with an empty
    // list when the task does not start.
    if (!mTasks.Start(RunRefresh(callback)) && callback)
    {
        callback({});
    }
}

engine::Task<void> NotificationControllerNakamaV1::RunRefresh(NotificationsCallback callback)
{
    const std::optional<IBackendService::NotificationList> listed = co_await mBackend->GetNotifications();
    std::vector<Notification> added;
    if (listed)
    {
        std::vector<Notification>& known = mState->PlayerState.Notifications;
        for (const Notification& notification : *listed)
        {
            // Ids decide what is new: with a and b held and b and c listed, only c is appended and
            // reported. Because the held list grows inside the loop, an id listed twice is added
            // once.
            const bool isKnown = std::any_of(known.begin(), known.end(), [&](const Notification& held)
                                             { return held.Id == notification.Id; });
            if (!isKnown)
            {
                known.push_back(notification);
                added.push_back(notification);
            }
        }
    }
    if (callback)
    {
        callback(added);
    }
}

void NotificationControllerNakamaV1::ProcessNotification(const Notification* notification, ENotificationAction action,
                                                         ResultCallback callback)
{
    if (notification == nullptr)
    {
        if (callback)
        {
            callback(true, "ok");
        }
        return;
    }
    switch (action)
    {
    case ENotificationAction::Remove:
    case ENotificationAction::Deny:
        // Denying only deletes the request; the requesting player is not told.
        mBackend->DeleteNotification(notification->Id, std::move(callback));
        return;
    case ENotificationAction::Accept:
        if (!mTasks.Start(RunAccept(notification->Id, notification->Content, notification->SenderId, callback)) &&
            callback)
        {
            callback(false, "no frame loop runs");
        }
        return;
    case ENotificationAction::None:
        return;
    }
}

// The strings are taken by value because the coroutine needs them after its wait, when the
// Notification they came from may already be cleared from the player state.
engine::Task<void> NotificationControllerNakamaV1::RunAccept(std::string id, std::string content,
                                                             std::string senderId, ResultCallback callback)
{
    const JsonHelper::ParsedObject parsed = JsonHelper::ParseJsonObject(content);
    const std::string challengeId = parsed.Get("challengeId", "");
    if (challengeId.empty())
    {
        // Without a challenge id the request cannot be confirmed, so it is deleted and the caller
        // gets a failure.
        mBackend->DeleteNotification(id);
        if (callback)
        {
            callback(false, MISSING_CHALLENGE);
        }
        co_return;
    }
    const BackendReply reply = co_await mBackend->CallRpcAsync(
        "challenge_confirm",
        RpcParams::Create().Add("challengeid", challengeId).Add("playerid", senderId).Add("confirm", "1"));
    // A failed confirmation leaves the notification undeleted, so the player can accept it again.
    if (!reply.Success())
    {
        if (callback)
        {
            callback(false, reply.Message());
        }
        co_return;
    }
    mBackend->DeleteNotification(id, std::move(callback));
}

} // namespace korveld
