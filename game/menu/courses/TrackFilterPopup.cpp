#include "game/menu/courses/TrackFilterPopup.h"

namespace korveld::menu
{

void TrackFilterPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    mCallback = own != nullptr ? own->OptionCallback : nullptr;
}

void TrackFilterPopup::OnButtonClick(int filter)
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    // The callback may open this popup again: keep it before closing.
    auto callback = mCallback;
    Close(std::make_shared<Result>(static_cast<TrackFilter>(filter)));
    if (callback)
    {
        callback(static_cast<TrackFilter>(filter));
    }
}

} // namespace korveld::menu
