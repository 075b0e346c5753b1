/*
 * Lets a guest continue only while both toggles are on. Each toggle change updates the continue
 * button; continuing records the acceptance in the config and closes with true, while cancelling
 * closes with false and leaves the config untouched.
 */
#include "game/menu/GuestLicensePopup.h"

#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/core/ConfigData.h"

namespace korveld::menu
{

GuestLicensePopup::GuestLicensePopup(Widgets widgets, ScreenHost* host, ConfigData* config)
    : MenuPopup(widgets.Root, host), mWidgets(widgets), mConfig(config)
{
    for (engine::Toggle* toggle : {mWidgets.ToggleDP, mWidgets.ToggleTOS})
    {
        mListeners.Add(toggle->OnValueChanged(), [this](bool) { OnRegisterConditionChange(); });
    }
    mListeners.Add(mWidgets.ButtonContinue->OnClick(), [this] { OnContinueClick(); });
    if (mWidgets.ButtonCancel != nullptr)
    {
        mListeners.Add(mWidgets.ButtonCancel->OnClick(), [this] { OnCancelClick(); });
    }
    SetRootActive(false);
}

void GuestLicensePopup::Open(ClosedCallback closed)
{
    Show(std::move(closed));
    mWidgets.ToggleDP->SetIsOnWithoutNotify(false);
    mWidgets.ToggleTOS->SetIsOnWithoutNotify(false);
    // The toggles were just set without notifying, so their listeners did not update the button;
    // this call disables it for the fresh start.
    OnRegisterConditionChange();
}

void GuestLicensePopup::OnRegisterConditionChange()
{
    mWidgets.ButtonContinue->SetInteractable(mWidgets.ToggleDP->IsOn() && mWidgets.ToggleTOS->IsOn());
}

void GuestLicensePopup::OnContinueClick()
{
    mHost->Play(EMenuSound::Click);
    // Set before closing, so the flag already holds when the result is reported.
    mConfig->LicenseAccepted = true;
    Close(true);
}

void GuestLicensePopup::OnCancelClick()
{
    Close(false);
}

} // namespace korveld::menu
