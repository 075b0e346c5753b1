/*
 * Lets the player pick a moment and hands it back both as the popup's result and through a
 * callback. Open keeps a shared hold on the caller's parameters and fills the picker from them;
 * Done reads the picker back through PickedValue, closes, then calls the callback. The kept
 * parameters also serve as the fallback when the picker gives no usable value, so Open has to
 * succeed before Done can answer with anything meaningful.
 */
#include "game/core/DateTimePopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "game/core/HelpPopup.h"

namespace korveld
{

void DateTimePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (ButtonDone != nullptr)
    {
        ButtonDone->OnClick().AddListener([this] { OnDoneClick(); });
    }
    if (ButtonCancel != nullptr)
    {
        ButtonCancel->OnClick().AddListener([this] { OnCancelClick(); });
    }
    if (ButtonHelp != nullptr)
    {
        ButtonHelp->OnClick().AddListener([this] { OnHelpClick(); });
    }
}

void DateTimePopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The type is checked before the base class opens anything, so wrong or null parameters leave
    // the popup and its earlier parameters untouched.
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    Popup::Open(parameters);
    mParameters = own;
    if (mParameters->DateTime < mParameters->MinimumDate)
    {
        // Writes into the object the caller passed in, since the pointer is shared; the fallback
        // in PickedValue therefore returns the raised date too.
        mParameters->DateTime = mParameters->MinimumDate;
    }
    if (DateTimePicker != nullptr)
    {
        const DateTime::Parts local = mParameters->DateTime.ToLocalTime().ToParts();
        DateTimePicker->SetValue(engine::DatePicker::Value{local.year, local.month, local.day, local.hour, local.minute});
        DateTimePicker->Refresh();
    }
}

DateTime DateTimePopup::PickedValue() const
{
    if (DateTimePicker == nullptr)
    {
        return mParameters != nullptr ? mParameters->DateTime : DateTime{};
    }
    const engine::DatePicker::Value v = DateTimePicker->GetValue();
    // Seconds and milliseconds are set to zero, so a start value of 14:30:45 comes back as
    // 14:30:00 even if the player changes nothing.
    engine::Result<DateTime> local = DateTime::FromParts(v.year, v.month, v.day, v.hour, v.minute, 0, 0,
                                                         DateTimeKind::Local);
    if (!local)
    {
        engine::Log::Error("date picker value out of range");
        return mParameters != nullptr ? mParameters->DateTime : DateTime{};
    }
    return local.Value().ToUniversalTime();
}

void DateTimePopup::OnDoneClick()
{
    const DateTime picked = PickedValue();
    // Copied before closing, because the callback may open this popup again and replace
    // mParameters while it is still running.
    Callback callback = mParameters != nullptr ? mParameters->Callback : nullptr;
    Close(std::make_shared<Result>(picked));
    if (callback)
    {
        callback(picked);
    }
}

void DateTimePopup::OnCancelClick()
{
    // A cancelled date leaves the caller's date as it was: the callback hears only of a date chosen with Done.
    Close(nullptr);
}

void DateTimePopup::OnHelpClick()
{
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(HELP_CATEGORY, ""));
}

void DateTimePopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DateTimePicker);
    context.Remap(ButtonDone);
    context.Remap(ButtonCancel);
    context.Remap(ButtonHelp);
}

} // namespace korveld
