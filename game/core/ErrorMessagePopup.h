#pragma once

#include "game/core/Popup.h"

#include <string>

namespace korveld
{
namespace engine
{
class Button;
class Text;
} // namespace engine

/// The message popup with OK, also the popup of the menu manager's message queue. Opened with ReturnToLogin, closing
/// it in any way returns to the start of the application.
class ErrorMessagePopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::string message, bool returnToLogin) : Message(std::move(message)), ReturnToLogin(returnToLogin)
        {
        }
        std::string Message;
        bool ReturnToLogin = false;
    };

    KV_COMPONENT_CLONE(ErrorMessagePopup)
    std::string TypeName() const override { return "ErrorMessagePopup"; }

    engine::Text* MessageText = nullptr;
    engine::Button* ButtonOk = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Opens only with parameters of its own type.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void OnConfirmClick();
    bool ReturnsToLogin() const { return mReturnToLoginOnOk; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    bool mReturnToLoginOnOk = false;
};

} // namespace korveld
