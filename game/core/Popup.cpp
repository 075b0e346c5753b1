#include "game/core/Popup.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/MenuManager.h"
#include "game/core/UiTransitionBase.h"

namespace korveld
{

void Popup::SetVisible(bool visible)
{
    GetGameObject()->SetActive(visible);
    mTransitionState = visible ? TransitionState::Open : TransitionState::Closed;
    if (mUiTransition != nullptr)
    {
        if (visible)
        {
            mUiTransition->SetToIn();
        }
        else
        {
            mUiTransition->SetToOut();
        }
    }
}

void Popup::Setup(MenuManager* menuManager)
{
    mMenuManager = menuManager;
    mTransitionState = TransitionState::Closed;
    mUiTransition = GetGameObject()->GetComponent<UiTransitionBase>();
}

void Popup::Open(std::shared_ptr<IParameters> /*parameters*/)
{
    // The popup opened last is drawn over the others and takes their clicks, whatever order the scene lists them in.
    GetGameObject()->GetTransform()->SetAsLastSibling();
    GetGameObject()->SetActive(true);
    mTransitionState = TransitionState::Opening;
    if (mUiTransition != nullptr)
    {
        mUiTransition->TransitionIn([this] { OnOpen(); });
    }
    else
    {
        OnOpen();
    }
}

void Popup::Close(std::shared_ptr<IResult> result)
{
    mResult = std::move(result);
    mTransitionState = TransitionState::Closing;
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    if (mUiTransition != nullptr)
    {
        mUiTransition->TransitionOut([this] { OnClose(); });
    }
    else
    {
        OnClose();
    }
}

void Popup::OnOpen()
{
    mTransitionState = TransitionState::Open;
}

void Popup::OnClose()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->ClosePopup(this);
    }
    mTransitionState = TransitionState::Closed;
}

bool Popup::IsVisible() const
{
    return GetGameObject()->IsActiveSelf();
}

void Popup::ForceImmediateClose()
{
    if (mUiTransition != nullptr)
    {
        mUiTransition->SetToOut();
    }
    OnClose();
}

Popup* Popup::OpenPopup(std::type_index popupType, std::shared_ptr<IParameters> parameters)
{
    return mMenuManager != nullptr ? mMenuManager->OpenPopup(popupType, std::move(parameters)) : nullptr;
}

engine::Task<std::shared_ptr<Popup::IResult>> Popup::DisplayPopupModal(std::type_index popupType,
                                                                        std::shared_ptr<IParameters> parameters)
{
    if (mMenuManager == nullptr)
    {
        co_return nullptr;
    }
    co_return co_await mMenuManager->DisplayPopupModal(popupType, std::move(parameters));
}

void Popup::Update()
{
    // Only the top popup takes Escape, and only one thing per frame does (a popup closed by it must not hand
    // the same key press on to the popup or page below).
    if (AllowCancel && mMenuManager != nullptr && mMenuManager->HasInputFocus(this) &&
        engine::Input::GetKeyDown(engine::KeyCode::Escape) && mMenuManager->ConsumeEscape())
    {
        Close(nullptr);
    }
}

} // namespace korveld
