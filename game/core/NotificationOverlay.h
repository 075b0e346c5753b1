#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/model/Notification.h"

#include <deque>
#include <functional>

namespace korveld
{
namespace engine
{
class Button;
class Text;
} // namespace engine

class MenuManager;

/// The banner that slides in from above for each queued notification in turn: 0.5 s in, 2 s still, 0.5 s out.
/// Clicking it pauses the banner and hands over to the notifications list (OnBannerClick); the next queued
/// notification follows once the banner is resumed.
class NotificationOverlay : public engine::Component
{
public:
    /// Seconds one notification is shown, and of the slide at each end.
    static constexpr float TIMER_DURATION = 3.0f;
    static constexpr float FADE_DURAION = 0.5f;
    /// Units above the rest position at which the banner is out of sight.
    static constexpr float HIDDEN_OFFSET = 110.0f;

    KV_COMPONENT_CLONE(NotificationOverlay)
    std::string TypeName() const override { return "NotificationOverlay"; }

    engine::Text* MessageText = nullptr;
    engine::Button* MessageButton = nullptr;
    /// Kept from the scene layout; nothing reads them.
    float PosFoldedIn = 50.0f;
    float PosFoldedOut = -50.0f;
    /// Replaces what a click on the banner opens (by default the notifications popup of the menu manager).
    std::function<void(std::function<void()> onClose)> OnBannerClick;

    void Setup(MenuManager* menuManager);
    void Enqueue(const Notification& notification);
    void OnMessageClick();
    /// The callback handed to the notifications list: resumes the banner.
    void NotificationsPopupClose();

    bool GetPaused() const { return mPaused; }
    void SetPaused(bool paused);
    /// 0 hidden above, 1 at the rest position.
    void SetPosition(float position);
    std::size_t QueuedCount() const { return mNotifications.size(); }
    const Notification* ActiveNotification() const { return mHasActive ? &mActiveNotification : nullptr; }
    float Timer() const { return mTimer; }

    /// The one-line text of a notification in the banner and the list.
    static std::string NotificationShortString(const Notification& notification);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    std::deque<Notification> mNotifications;
    Notification mActiveNotification;
    bool mHasActive = false;
    float mTimer = 0.0f;
    bool mPaused = false;
    engine::Vector3 mOriginalPosition;
    MenuManager* mMenuManager = nullptr;
};

} // namespace korveld
