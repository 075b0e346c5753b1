/*
 * Plays queued notifications one after another as a sliding banner, driven by a single countdown
 * in Update. While the countdown is above zero it sets the banner's height; once it has run out,
 * the next queue entry is loaded and the countdown restarts. A click stops this cycle and opens
 * the list, whose close callback starts it again. Setup must run first, since every later position
 * is computed from the rest position it records.
 */
#include "game/core/NotificationOverlay.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationDialogFormatter.h"
#include "game/core/NotificationsPopup.h"

namespace korveld
{

void NotificationOverlay::Setup(MenuManager* menuManager)
{
    mNotifications.clear();
    // An interface element's local position follows its anchored position, so the banner moves that one.
    auto* rect = GetGameObject()->GetComponent<engine::RectTransform>();
    // Read before SetPosition(0) below moves the banner; afterwards the hidden place would be
    // recorded as the rest position.
    mOriginalPosition = rect != nullptr ? engine::Vector3(rect->GetAnchoredPosition().x, rect->GetAnchoredPosition().y, 0.0f)
                                        : GetTransform()->GetLocalPosition();
    mTimer = 0.0f;
    SetPosition(0.0f);
    mMenuManager = menuManager;
    if (MessageButton != nullptr)
    {
        MessageButton->OnClick().AddListener([this] { OnMessageClick(); });
    }
    GetGameObject()->SetActive(true);
}

void NotificationOverlay::Enqueue(const Notification& notification)
{
    mNotifications.push_back(notification);
}

void NotificationOverlay::SetPaused(bool paused)
{
    // Update returns at once while this is set, so the countdown and the queue stand still, though
    // Enqueue still accepts entries.
    mPaused = paused;
    if (MessageButton != nullptr)
    {
        MessageButton->SetInteractable(!paused);
    }
}

void NotificationOverlay::SetPosition(float position)
{
    // Position 0.5 gives 55 units above rest. Clamping matters because Update can pass a value
    // slightly below 0 in the last frame.
    const float up = engine::Mathf::Lerp(HIDDEN_OFFSET, 0.0f, engine::Mathf::Clamp01(position));
    if (auto* rect = GetGameObject()->GetComponent<engine::RectTransform>())
    {
        rect->SetAnchoredPosition(engine::Vector2(mOriginalPosition.x, mOriginalPosition.y + up));
        return;
    }
    GetTransform()->SetLocalPosition(mOriginalPosition + engine::Vector3(0.0f, up, 0.0f));
}

void NotificationOverlay::OnMessageClick()
{
    SetPaused(true);
    SetPosition(0.0f);
    // With the countdown at zero, resuming goes straight to the next queued notification instead
    // of finishing the clicked one.
    mTimer = 0.0f;
    if (OnBannerClick)
    {
        OnBannerClick([this] { NotificationsPopupClose(); });
        return;
    }
    auto parameters = std::make_shared<NotificationsPopup::Parameters>([this] { NotificationsPopupClose(); });
    // The popup is looked up first, so OpenPopup is called only when the menu manager has one.
    if (mMenuManager == nullptr || mMenuManager->GetPopup<NotificationsPopup>() == nullptr ||
        mMenuManager->OpenPopup(typeid(NotificationsPopup), parameters) == nullptr)
    {
        // No list to show: the banner goes on with the next notification.
        NotificationsPopupClose();
    }
}

void NotificationOverlay::NotificationsPopupClose()
{
    SetPaused(false);
}

std::string NotificationOverlay::NotificationShortString(const Notification& notification)
{
    return NotificationDialogFormatter::NotificationShortString(notification);
}

void NotificationOverlay::Update()
{
    if (mPaused)
    {
        return;
    }
    if (mTimer > 0.0f)
    {
        // Unscaled time keeps the banner moving at its normal pace when game time is slowed or
        // stopped.
        mTimer -= engine::Time::Current().UnscaledDeltaTime();
        float p = 1.0f;
        if (mTimer <= FADE_DURAION)
        {
            // The factor 2 is 1 / FADE_DURAION, so both must change together. With 0.25 s left the
            // banner is halfway out; at 2.9 s left, the branch below gives 0.2 on the way in.
            p = 2.0f * mTimer;
        }
        else if (mTimer > TIMER_DURATION - FADE_DURAION)
        {
            p = 2.0f * (TIMER_DURATION - mTimer);
        }
        SetPosition(p);
        if (mTimer <= 0.0f)
        {
            mHasActive = false;
        }
    }
    else if (!mNotifications.empty())
    {
        engine::Log::Info("notification overlay displays next notification");
        // Moved out before pop_front destroys the queue's entry.
        mActiveNotification = std::move(mNotifications.front());
        mNotifications.pop_front();
        mHasActive = true;
        if (MessageText != nullptr)
        {
            MessageText->SetText(NotificationShortString(mActiveNotification));
        }
        // The banner is still hidden here; the slide begins with the next Update.
        mTimer = TIMER_DURATION;
    }
}

void NotificationOverlay::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(MessageText);
    context.Remap(MessageButton);
}

} // namespace korveld
