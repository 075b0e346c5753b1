/*
 * Lets the player edit a competition's private flag, weather flag and description. Open copies the
 * parameters into the widgets and keeps the callback; the widgets then hold the edited values
 * until OnConfirm reads them back. Setup must run first, since it connects the buttons to their
 * handlers.
 */
#include "game/menu/competitions/ChallengeOptionsPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "game/core/HelpPopup.h"
#include "game/menu/MenuBinding.h"

namespace korveld::menu
{

void ChallengeOptionsPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonConfirm, [this] { OnConfirm(); });
    BindClick(ButtonCancel, [this] { Cancel(); });
    BindClick(ButtonHelp, [this] { OnHelpClick(); });
}

void ChallengeOptionsPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The cast also gives null for missing parameters, so both cases end before Popup::Open runs.
    // The pointer is only borrowed and stays valid because the by-value parameters argument owns
    // the object.
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("competition options popup: invalid parameters");
        return;
    }
    Popup::Open(parameters);
    if (TogglePrivate != nullptr)
    {
        // Prefilling goes through the silent setter, so toggle listeners do not take it for a
        // change by the player.
        TogglePrivate->SetIsOnWithoutNotify(own->IsPrivate);
    }
    if (ToggleHideWeather != nullptr)
    {
        ToggleHideWeather->SetIsOnWithoutNotify(own->HideWeather);
    }
    if (InputDescription != nullptr)
    {
        InputDescription->SetText(own->Description);
    }
    mCallback = own->OnConfirmed;
}

void ChallengeOptionsPopup::OnConfirm()
{
    // Closing ends the open state, so a further click on confirm cannot answer twice.
    if (!IsOpen())
    {
        return;
    }
    // The widgets are read before Close. An unassigned toggle counts as false and an unassigned
    // input as an empty description.
    const bool isPrivate = TogglePrivate != nullptr && TogglePrivate->IsOn();
    const bool hideWeather = ToggleHideWeather != nullptr && ToggleHideWeather->IsOn();
    const std::string description = InputDescription != nullptr ? InputDescription->GetText() : std::string();
    // The callback is taken out first: it may open this popup again with a callback of its own.
    Callback callback = std::move(mCallback);
    // A moved-from std::function has an unspecified value, so the member is emptied explicitly.
    mCallback = nullptr;
    Close(std::make_shared<Result>(isPrivate, hideWeather, description));
    if (callback)
    {
        callback(isPrivate, hideWeather, description);
    }
}

void ChallengeOptionsPopup::Cancel()
{
    if (IsOpen())
    {
        // Dropping the callback here keeps a cancelled edit from being answered later.
        mCallback = nullptr;
        Close(nullptr);
    }
}

void ChallengeOptionsPopup::OnHelpClick()
{
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(HELP_CATEGORY, ""));
}

void ChallengeOptionsPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TogglePrivate);
    context.Remap(ToggleHideWeather);
    context.Remap(InputDescription);
    context.Remap(ButtonConfirm);
    context.Remap(ButtonCancel);
    context.Remap(ButtonHelp);
}

} // namespace korveld::menu
