/*
 * Turns a button's value into a weather and hands it out twice: in the popup's Result and through
 * the callback.
 */
#include "game/menu/courses/WeatherSelectionPopup.h"

#include "game/core/MenuManager.h"

namespace korveld::menu
{

void WeatherSelectionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    mCallback = own != nullptr ? own->Callback : nullptr;
}

void WeatherSelectionPopup::OnButtonClick(int idx)
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    // Copied before Close and called after it, so a change to mCallback during closing does no
    // harm.
    auto callback = mCallback;
    Close(std::make_shared<Result>(static_cast<WeatherType>(idx)));
    if (callback)
    {
        callback(static_cast<WeatherType>(idx));
    }
}

} // namespace korveld::menu
