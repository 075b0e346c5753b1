/*
 * Shows a message with an OK button and can send the player back to the start once it closes. Open
 * stores that choice and Close acts on it, whether called by the button or by other code.
 */
#include "game/core/ErrorMessagePopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/MenuManager.h"

namespace korveld
{

void ErrorMessagePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (ButtonOk != nullptr)
    {
        // Each call of Setup adds another listener.
        ButtonOk->OnClick().AddListener([this] { OnConfirmClick(); });
    }
}

void ErrorMessagePopup::Open(std::shared_ptr<IParameters> parameters)
{
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    // Null parameters also end here, and the popup stays closed.
    if (own == nullptr)
    {
        return;
    }
    if (MessageText != nullptr)
    {
        MessageText->SetText(own->Message);
    }
    mReturnToLoginOnOk = own->ReturnToLogin;
    engine::Log::Info("message: " + own->Message);
    // Comes last because own points into the object whose ownership is handed over here.
    Popup::Open(std::move(parameters));
}

void ErrorMessagePopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    if (mReturnToLoginOnOk && mMenuManager != nullptr)
    {
        // Cleared before GotoStart, so that a Close triggered by it does not return to the start a
        // second time.
        mReturnToLoginOnOk = false;
        mMenuManager->GotoStart();
    }
}

void ErrorMessagePopup::OnConfirmClick()
{
    Close(nullptr);
}

void ErrorMessagePopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(MessageText);
    context.Remap(ButtonOk);
}

} // namespace korveld
