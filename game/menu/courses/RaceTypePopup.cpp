/*
 * Lets the player pick a race type and hands the choice back twice: as the Result of closing and
 * through the opener's optional callback. Open reads the opener's rules, a button click starts
 * Choose, and Choose either refuses the type and leaves the popup open or closes it and then calls
 * back.
 */
#include "game/menu/courses/RaceTypePopup.h"

#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"

namespace korveld::menu
{

void RaceTypePopup::Open(std::shared_ptr<IParameters> parameters)
{
    // Missing parameters or those of another class give the defaults: cancelling allowed, free
    // ride refused, no callback.
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    AllowCancel = own == nullptr || own->AllowCancel;
    mAllowFree = own != nullptr && own->AllowFree;
    mCallback = own != nullptr ? own->OptionCallback : nullptr;
    if (FreeOption != nullptr)
    {
        FreeOption->SetActive(mAllowFree);
    }
    Popup::Open(parameters);
}

void RaceTypePopup::OnButtonClick(int action)
{
    if (IsOpeningOrOpen())
    {
        StartTask(Choose(action));
    }
}

engine::Task<void> RaceTypePopup::Choose(int action)
{
    const auto raceType = static_cast<TrackRaceType>(action);
    if (raceType == TrackRaceType::Slalom)
    {
        auto* player = ControllerManager::TryGetController<IPlayerController>();
        const bool tester = player != nullptr && player->IsTester();
        if (!tester && !engine::Platform::Get().IsDevelopmentBuild())
        {
            if (mMenuManager != nullptr)
            {
                co_await mMenuManager->QueuePopupMessageAsync(SLALOM_NOT_AVAILABLE, false);
            }
            co_return;
        }
    }
    // Checked again here, because hiding the button depends on the scene having FreeOption.
    if (raceType == TrackRaceType::Free && !mAllowFree)
    {
        co_return;
    }
    // Copied before closing, as the callback may reopen this popup and Open then overwrites
    // mCallback.
    auto callback = mCallback;
    Close(std::make_shared<Result>(raceType));
    if (callback)
    {
        callback(raceType);
    }
}

void RaceTypePopup::Cancel()
{
    if (AllowCancel)
    {
        Close(nullptr);
    }
}

void RaceTypePopup::RemapReferences(const engine::CloneContext& context)
{
    ValueChoicePopup::RemapReferences(context);
    context.Remap(FreeOption);
}

} // namespace korveld::menu
