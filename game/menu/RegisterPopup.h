#pragma once

#include "engine/scene/Handle.h"
#include "game/menu/MenuPopup.h"

#include <functional>
#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class InputField;
class RectTransform;
class Text;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
class ILoginController;
}

namespace korveld::menu
{

class ScreenTicker;

/// Creates a game account from a user name, an e-mail address and a password once both acceptance switches are
/// on. The user name's availability is asked of the server 0.5 s (real time) after the last change that left a
/// valid name. The result is whether the account was created.
class RegisterPopup : public MenuPopup<bool>
{
public:
    static constexpr double CHECK_DELAY_SECONDS = 0.5;
    static constexpr float INDICATOR_DEGREES_PER_SECOND = -500.0f;

    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::InputField* Username = nullptr;
        engine::InputField* Password = nullptr;
        engine::InputField* EMailAdress = nullptr;
        engine::Toggle* ToggleDP = nullptr;
        engine::Toggle* ToggleTOS = nullptr;
        engine::Button* ButtonRegister = nullptr;
        engine::Button* ButtonCancel = nullptr;
        engine::Text* UsernameInfoText = nullptr;
        engine::RectTransform* UpdatingImageRect = nullptr;
    };

    /// `realTime` answers the real seconds since start-up; `supportEmail` goes into the failure message.
    RegisterPopup(Widgets widgets, ScreenHost* host, ILoginController* login, std::function<double()> realTime,
                  std::string supportEmail);
    ~RegisterPopup() override;
    RegisterPopup(const RegisterPopup&) = delete;
    RegisterPopup& operator=(const RegisterPopup&) = delete;

    /// `successCallback` (may be empty) runs after a successful registration, once the popup has closed.
    void Open(std::function<void()> successCallback, ClosedCallback closed = {});
    void OnRegisterClick();
    void OnCancelClick();
    void OnUsernameInput();
    void OnEmailAddressInput();
    void OnPasswordInput();
    void OnRegisterConditionChange();
    void UsernameCheckCallback(const std::string& username, bool taken);
    /// The per-frame step: the debounced name check and the turning indicator.
    void Tick(float unscaledDeltaTime);

    bool UsernameValid() const;
    bool EmailValid() const;
    bool PasswordValid() const;
    bool IsCheckingUsername() const { return mCheckingUsername; }

private:
    void RegisterCallback(bool success, const std::string& message);
    void ColourField(engine::InputField* field, bool valid);

    Widgets mWidgets;
    ILoginController* mLoginController = nullptr;
    std::function<double()> mRealTime;
    std::string mSupportEmail;
    std::function<void()> mSuccessCallback;
    /// Weak: in a menu scene the ticker (added after the screen's component) goes first.
    engine::Handle<ScreenTicker> mTicker;
    double mLastUsernameInputChange = -1.0;
    bool mUsernameTaken = false;
    bool mCheckingUsername = false;
    /// Ends the callbacks of checks and registrations still running when the popup goes away.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace korveld::menu
