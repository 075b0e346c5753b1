#pragma once

#include "game/backend/api/INotificationsController.h"
#include "game/core/ControllerTasks.h"

#include <string>

namespace korveld
{

class IBackendService;
class StateService;

/// The online notifications controller: the player's pending notifications listed into the player record, the
/// ones that arrived since appended, and the player's choice carried out (remove and deny delete the
/// notification; accepting a join request sends "challenge_confirm" and then deletes it).
///
/// Each call keeps its own callback and its own notification id, so a second call while the first runs answers
/// each caller with its own outcome.
class NotificationControllerNakamaV1 final : public INotificationsController
{
public:
    static constexpr const char* MISSING_CHALLENGE = "Join request is missing challenge id";

    explicit NotificationControllerNakamaV1(engine::Scheduler* scheduler = nullptr) : mTasks(scheduler) {}

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void UpdateNotifications(ResultCallback callback) override;
    void RefreshNotifications(NotificationsCallback callback) override;
    void ProcessNotification(const Notification* notification, ENotificationAction action,
                             ResultCallback callback) override;

private:
    engine::Task<void> RunRefresh(NotificationsCallback callback);
    engine::Task<void> RunAccept(std::string id, std::string content, std::string senderId, ResultCallback callback);

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
