#include "game/menu/competitions/JoinPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"

namespace korveld::menu
{

void JoinPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonOk, [this] { OnOkClick(); });
    BindClick(ButtonCancel, [this] { OnCancelClick(); });
}

void JoinPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    auto* own = dynamic_cast<Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    mChallengeId = own->ChallengeId;
    mWaiting = false;
    if (CodeInput != nullptr)
    {
        CodeInput->SetTextWithoutNotify("");
    }
}

void JoinPopup::OnOkClick()
{
    auto* controller = ControllerManager::GetController<IChallengesController>();
    if (!IsOpen() || mWaiting || controller == nullptr)
    {
        return;
    }
    mWaiting = true;
    const std::string code = CodeInput != nullptr ? CodeInput->GetText() : std::string();
    controller->RequestParticipation(mChallengeId, code,
                                     [this](EJoinRequestResult result, const std::string&) { OnAnswer(result); });
}

void JoinPopup::OnCancelClick()
{
    if (IsOpen())
    {
        Close(std::make_shared<Result>(false));
    }
}

void JoinPopup::OnAnswer(EJoinRequestResult result)
{
    mWaiting = false;
    switch (result)
    {
    case EJoinRequestResult::CodeAccepted:
        Close(std::make_shared<Result>(true));
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      TranslationDB::Get("Code accepted, you can now participate in this challenge."),
                      TranslationDB::Get("Ok"), nullptr));
        break;
    case EJoinRequestResult::CodeInvalid:
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      TranslationDB::Get("Invalid Code. Send a request to the challenge creator instead?"),
                      TranslationDB::Get("Yes"), TranslationDB::Get("No"),
                      [this](int option)
                      {
                          if (option == 0)
                          {
                              RequestWithoutCode();
                          }
                      }));
        break;
    case EJoinRequestResult::RequestSent:
        Close(std::make_shared<Result>(false));
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(TranslationDB::Get("Join request sent to challenge owner. You will be "
                                                               "notified when it is accepted."),
                                            false);
        }
        break;
    case EJoinRequestResult::Error:
        break; // stays open, the player may try again
    }
}

void JoinPopup::RequestWithoutCode()
{
    auto* controller = ControllerManager::GetController<IChallengesController>();
    if (!IsOpen() || mWaiting || controller == nullptr)
    {
        return;
    }
    mWaiting = true;
    controller->RequestParticipation(mChallengeId, "",
                                     [this](EJoinRequestResult result, const std::string&) { OnAnswer(result); });
}

void JoinPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(CodeInput);
    context.Remap(ButtonOk);
    context.Remap(ButtonCancel);
}

} // namespace korveld::menu
