/*
 * Shows the player's pending notifications as rows and carries out the action of the button
 * pressed. Opening the popup asks the controller for an update, and its answer rebuilds the rows
 * from the list in the player state. A row button passes its action to the controller, whose
 * answer comes back through the row to the popup and triggers another rebuild. An empty list
 * closes the popup, which also informs whoever opened it. Rows may hold an icon reference, so they
 * are released before they are destroyed.
 */
#include "game/core/NotificationsPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/INotificationsController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationDialogFormatter.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/util/JsonHelper.h"

namespace korveld
{

namespace
{
/// The game's own notifications name the game as sender; the others the player in their content.
std::string SenderOf(const Notification& notification)
{
    switch (notification.NotificationType)
    {
    case ENotificationType::System:
    case ENotificationType::AwardedRacePoints:
    case ENotificationType::ReceivedItem:
    case ENotificationType::AdminMessage:
        return "Korveld";
    default:
        break;
    }
    const JsonHelper::ParsedObject content = JsonHelper::ParseJsonObject(notification.Content);
    return content.Contains("senderHandle") ? content.Get("senderHandle", "") : "unknown";
}

// Points at the live list in the player state, not a copy, so its entries can change between
// calls. Null without a state service.
std::vector<Notification>* PlayerNotifications()
{
    StateService* state = ControllerManager::Instance().GetStateService();
    return state != nullptr ? &state->PlayerState.Notifications : nullptr;
}
} // namespace

// ---- Row ----

void NotificationListElement::Setup(int id, const Notification& notification, Callback callback)
{
    // This is the position in the list at the time of the rebuild, not the notification's own Id.
    mId = id;
    // A copy, so the row can still release its icon and find its entry after the player's list has
    // changed.
    mNotification = notification;
    mHasNotification = true;
    mCallback = std::move(callback);
    if (TextFrom != nullptr)
    {
        TextFrom->SetText(TranslationDB::Get("From") + ": " + SenderOf(notification));
    }
    if (TextDate != nullptr)
    {
        TextDate->SetText(NotificationDialogFormatter::ShortDate(notification.CreationDate.ToLocalTime()));
    }
    if (TextSubject != nullptr)
    {
        TextSubject->SetText(NotificationDialogFormatter::NotificationShortString(notification));
    }
    engine::Sprite* icon = NotificationDialogFormatter::NotificationSprite(notification);
    // Recorded even when there is no ImageIcon, because the reference has already been taken and
    // must be given back.
    mSpriteHeld = icon != nullptr;
    if (ImageIcon != nullptr)
    {
        ImageIcon->SetSprite(icon);
        ImageIcon->SetEnabled(icon != nullptr);
    }
    const NotificationDialogFormat format = NotificationDialogFormatter::GetDialogFormat(notification);
    if (ButtonOk != nullptr)
    {
        ButtonOk->OnClick().AddListener([this] { MessageDialogCallback(true); });
        if (engine::Text* label = FirstTextIn(*ButtonOk->GetGameObject()))
        {
            label->SetText(format.ActionText1);
        }
    }
    if (ButtonDeny != nullptr)
    {
        ButtonDeny->OnClick().AddListener([this] { MessageDialogCallback(false); });
        // Visible only for a format with a second action, which at present means a participation
        // request.
        ButtonDeny->GetGameObject()->SetActive(format.Action2 != ENotificationAction::None);
        if (engine::Text* label = FirstTextIn(*ButtonDeny->GetGameObject()))
        {
            label->SetText(format.ActionText2);
        }
    }
}

void NotificationListElement::Release()
{
    if (mSpriteHeld)
    {
        // Cleared first, so a second Release gives nothing back twice.
        mSpriteHeld = false;
        NotificationDialogFormatter::ReleaseSprite(&mNotification);
    }
}

void NotificationListElement::MessageDialogCallback(bool ok)
{
    if (MenuManager* menu = MenuManager::Find())
    {
        if (ok)
        {
            menu->PlayConfirm();
        }
        else
        {
            menu->PlayDeny();
        }
    }
    // Worked out again from the stored copy; it yields the same actions as in Setup because they
    // depend on the type alone.
    const NotificationDialogFormat format = NotificationDialogFormatter::GetDialogFormat(mNotification);
    const ENotificationAction action = ok ? format.Action1 : format.Action2;
    auto* controller = ControllerManager::GetController<INotificationsController>();
    if (controller == nullptr)
    {
        // Uses the same path as a refused action, so the player sees a message and the popup still
        // refreshes.
        ProcessNotificationCallback(false, "notifications are not available");
        return;
    }
    // The controller looks the notification up by id in the player's list; hand it the list's own entry.
    const Notification* target = &mNotification;
    // Searched by Id, since the row's index may no longer match after the list has changed. If no
    // entry matches, the row's own copy is handed over.
    if (std::vector<Notification>* list = PlayerNotifications())
    {
        for (const Notification& entry : *list)
        {
            if (entry.Id == mNotification.Id)
            {
                target = &entry;
                break;
            }
        }
    }
    controller->ProcessNotification(target, action,
                                    [this](bool success, const std::string& message)
                                    { ProcessNotificationCallback(success, message); });
}

void NotificationListElement::ProcessNotificationCallback(bool success, const std::string& message)
{
    if (!success)
    {
        if (MenuManager* menu = MenuManager::Find())
        {
            // Queued before the callback below, which destroys this row.
            menu->QueuePopupMessage(message, false);
        }
    }
    if (mCallback)
    {
        // Kept: the callback rebuilds the list and destroys this row.
        Callback keep = mCallback;
        // Touch no member after this call. The local copy keeps the function object alive while
        // the row that owned the original goes away.
        keep(mId, success);
    }
}

void NotificationListElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextFrom);
    context.Remap(TextDate);
    context.Remap(TextSubject);
    context.Remap(ButtonOk);
    context.Remap(ButtonDeny);
    context.Remap(ImageIcon);
}

// ---- Popup ----

void NotificationsPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    // May be null at this point; Open asks again before it gives up.
    mNotificationController = ControllerManager::GetController<INotificationsController>();
    if (ButtonClose != nullptr)
    {
        ButtonClose->OnClick().AddListener([this] { Cancel(); });
    }
}

void NotificationsPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    // Null parameters or parameters of another type leave the callback empty, which also drops one
    // from an earlier opening.
    mOnCloseCallback = own != nullptr ? own->OnCloseCallback : nullptr;
    if (mNotificationController == nullptr)
    {
        mNotificationController = ControllerManager::GetController<INotificationsController>();
    }
    if (mNotificationController == nullptr)
    {
        // Reported through the ordinary answer handler, so the error is logged and the list
        // already held is still shown.
        OnUpdateCallback(false, "no notifications controller");
        return;
    }
    mNotificationController->UpdateNotifications([this](bool success, const std::string& message)
                                                 { OnUpdateCallback(success, message); });
}

void NotificationsPopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    if (mOnCloseCallback)
    {
        // Moved out and reset before the call, so a Close triggered from inside the callback can't
        // run it a second time. The explicit reset is needed because a moved-from std::function
        // isn't guaranteed to be empty.
        std::function<void()> callback = std::move(mOnCloseCallback);
        mOnCloseCallback = nullptr;
        callback();
    }
    Clear();
}

void NotificationsPopup::Cancel()
{
    Close(nullptr);
}

void NotificationsPopup::OnUpdateCallback(bool success, const std::string& message)
{
    // A failed update is only logged; the rows are then built from whatever list the player state
    // holds.
    if (!success)
    {
        engine::Log::Error(message);
    }
    // A late answer after the popup was closed leaves it closed.
    if (IsOpeningOrOpen())
    {
        RefreshUI();
    }
}

void NotificationsPopup::OnElementClick(int index, bool ok)
{
    (void)index;
    (void)ok;
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    // Runs inside the callback of a row that this rebuild destroys. The list is read afresh
    // whether or not the action succeeded, so neither argument matters.
    RefreshUI();
}

void NotificationsPopup::RefreshUI()
{
    // Comes before every exit below, so no old rows remain even when the list is missing or empty.
    Clear();
    std::vector<Notification>* list = PlayerNotifications();
    if (list == nullptr || list->empty())
    {
        // Close ends in Clear as well, which then finds no rows left to release.
        Close(nullptr);
        return;
    }
    if (ScrollViewContent == nullptr || ElementTemplate == nullptr)
    {
        return;
    }
    // Newest entries are at the end, so three notifications are added as 2, 1, 0 from the top. The
    // index must be signed: the loop ends at -1, which an unsigned one never reaches.
    for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i)
    {
        engine::GameObject* row = InstantiateFromTemplate(*ElementTemplate, *ScrollViewContent);
        if (auto* element = row != nullptr ? row->GetComponent<NotificationListElement>() : nullptr)
        {
            element->Setup(i, (*list)[static_cast<std::size_t>(i)],
                           [this](int index, bool ok) { OnElementClick(index, ok); });
        }
    }
}

void NotificationsPopup::Clear()
{
    if (ScrollViewContent == nullptr)
    {
        return;
    }
    // Icons go back first; once the children are cleared, the rows that know which ones they hold
    // are gone.
    for (NotificationListElement* row : Rows())
    {
        row->Release();
    }
    ClearChildren(*ScrollViewContent, ElementTemplate);
}

std::vector<NotificationListElement*> NotificationsPopup::Rows() const
{
    std::vector<NotificationListElement*> rows;
    if (ScrollViewContent == nullptr)
    {
        return rows;
    }
    for (engine::GameObject* child : LiveChildren(*ScrollViewContent, ElementTemplate))
    {
        // Children without the row component are left out, so callers get no null entries.
        if (auto* row = child->GetComponent<NotificationListElement>())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

void NotificationsPopup::RemapReferences(const engine::CloneContext& context)
{
    // Only the scene references are remapped; the controller and the close callback are set by
    // Setup and Open.
    context.Remap(ScrollViewContent);
    context.Remap(ElementTemplate);
    context.Remap(ButtonClose);
}

} // namespace korveld
