/*
 * Sends an access code for one competition to the competitions controller and acts on the reply. A
 * press on the join button goes through Request, which passes the controller a callback built by
 * Answer; the reply lands in JoinCallback, which closes with a result, offers a request without a
 * code, or leaves the popup open. The waiting flag spans the time from request to reply. Setup has
 * to run first because it looks up the controller, and Open has to set the competition id before
 * anything is sent.
 */
#include "game/menu/competitions/JoinPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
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
    mChallengesController = ControllerManager::TryGetController<IChallengesController>();
    BindClick(ButtonJoin, [this] { OnJoinClick(); });
    BindClick(ButtonCancel, [this] { OnCancelClick(); });
}

void JoinPopup::Open(std::shared_ptr<IParameters> parameters)
{
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("join popup: invalid parameters");
        return;
    }
    // Copied out before the parameters are moved into the base call, because own points into that
    // same object.
    mChallengeId = own->ChallengeId;
    // A wait left over from an earlier opening would make Request return at once.
    mWaiting = false;
    Popup::Open(std::move(parameters));
}

IChallengesController::JoinCallback JoinPopup::Answer()
{
    // The reply may arrive after this popup is destroyed, so the lambda holds a handle and not a
    // bare this pointer.
    return [self = engine::Handle<JoinPopup>(this)](EJoinRequestResult result, const std::string& message)
    {
        if (JoinPopup* popup = self.Get())
        {
            popup->JoinCallback(result, message);
        }
    };
}

void JoinPopup::Request(const std::string& code)
{
    if (mChallengesController == nullptr)
    {
        engine::Log::Error("join popup: no competitions controller");
        return;
    }
    // The open check matters for DialogCallback, whose dialog may be answered after this popup has
    // closed.
    if (!IsOpen() || mWaiting)
    {
        return;
    }
    // Set before the call: if the controller answers from inside it, JoinCallback clears the flag,
    // and setting it afterwards would leave it stuck at true.
    mWaiting = true;
    mChallengesController->RequestParticipation(mChallengeId, code, Answer());
}

void JoinPopup::OnJoinClick()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    Request(CodeInputField != nullptr ? CodeInputField->GetText() : std::string());
}

void JoinPopup::JoinCallback(EJoinRequestResult result, const std::string& /*message*/)
{
    // Cleared for every result, since an invalid code or an error leaves the popup open and the
    // next attempt must get past Request.
    mWaiting = false;
    switch (result)
    {
    case EJoinRequestResult::CodeAccepted:
        Close(std::make_shared<Result>(true));
        mMenuManager->PlayConfirm();
        mMenuManager->OpenPopup(typeid(DialogPopup),
                                std::make_shared<DialogPopup::Parameters>(
                                    TranslationDB::Get("Code accepted, you can now participate in this challenge."),
                                    TranslationDB::Get("Ok"), nullptr));
        break;
    // The popup stays open beneath the dialog, so that answer 0 can still pass the open check in
    // Request.
    case EJoinRequestResult::CodeInvalid:
        mMenuManager->PlayDeny();
        mMenuManager->OpenPopup(
            typeid(DialogPopup),
            std::make_shared<DialogPopup::Parameters>(
                TranslationDB::Get("Invalid Code. Send a request to the challenge creator instead?"),
                TranslationDB::Get("Yes"), TranslationDB::Get("No"),
                [self = engine::Handle<JoinPopup>(this)](int index)
                {
                    if (JoinPopup* popup = self.Get())
                    {
                        popup->DialogCallback(index);
                    }
                }));
        break;
    case EJoinRequestResult::RequestSent:
        Close(std::make_shared<Result>(false));
        mMenuManager->PlayConfirm();
        mMenuManager->QueuePopupMessage(
            TranslationDB::Get("Join request sent to challenge owner. You will be notified when it is accepted."), false);
        break;
    case EJoinRequestResult::Error:
        break; // stays open, the player may try again
    }
}

void JoinPopup::DialogCallback(int index)
{
    if (index == 0)
    {
        Request("");
    }
}

void JoinPopup::OnCancelClick()
{
    // The same result as for a sent join request: openers learn only that access was not granted.
    Close(std::make_shared<Result>(false));
}

void JoinPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(CodeInputField);
    context.Remap(ButtonJoin);
    context.Remap(ButtonCancel);
}

} // namespace korveld::menu
