#pragma once

#include "game/core/Popup.h"
#include "game/model/Notification.h"

#include <functional>
#include <string>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace engine

class INotificationsController;

/// One row of the notifications list: sender, date, short text, icon, and the one or two buttons of its dialog
/// format; a button hands the notification and its action to the notifications controller.
class NotificationListElement : public engine::Component
{
public:
    /// The row's index in the player's list and whether the controller carried out the action.
    using Callback = std::function<void(int index, bool success)>;

    KV_COMPONENT_CLONE(NotificationListElement)
    std::string TypeName() const override { return "NotificationListElement"; }

    engine::Text* TextFrom = nullptr;
    engine::Text* TextDate = nullptr;
    engine::Text* TextSubject = nullptr;
    engine::Button* ButtonOk = nullptr;
    engine::Button* ButtonDeny = nullptr;
    engine::Image* ImageIcon = nullptr;

    void Setup(int id, const Notification& notification, Callback callback);
    /// Gives back the icon taken in Setup.
    void Release();
    /// ButtonOk (true) and ButtonDeny (false).
    void MessageDialogCallback(bool ok);
    void ProcessNotificationCallback(bool success, const std::string& message);

    int Id() const { return mId; }
    const Notification& GetNotification() const { return mNotification; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mId = 0;
    Callback mCallback;
    Notification mNotification;
    bool mHasNotification = false;
    bool mSpriteHeld = false;
};

/// Every pending notification of the player, newest last in the list and first on screen, fetched anew when the
/// popup opens; it closes itself when nothing is left.
class NotificationsPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::function<void()> onCloseCallback = nullptr)
            : OnCloseCallback(std::move(onCloseCallback))
        {
        }
        std::function<void()> OnCloseCallback;
    };

    KV_COMPONENT_CLONE(NotificationsPopup)
    std::string TypeName() const override { return "NotificationsPopup"; }

    /// The container of the rows, the row template (inactive, outside the container) and the close button.
    engine::RectTransform* ScrollViewContent = nullptr;
    engine::GameObject* ElementTemplate = nullptr;
    engine::Button* ButtonClose = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void Cancel();
    void OnUpdateCallback(bool success, const std::string& message);
    void OnElementClick(int index, bool ok);
    void RefreshUI();
    void Clear();

    /// The rows on show, top first.
    std::vector<NotificationListElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    INotificationsController* mNotificationController = nullptr;
    std::function<void()> mOnCloseCallback;
};

} // namespace korveld
