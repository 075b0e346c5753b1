/*
 * Ties each online controller class to its slot in the controller catalogue. No controller is
 * built here: the catalogue receives factories, and each call of one makes a new object. Factories
 * that need the environment capture their own copy, so the caller's environment need not outlive
 * this call.
 */
#include "game/backend/controllers/BackendControllers.h"

#include "game/backend/controllers/AdController.h"
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"
#include "game/backend/controllers/LoginControllerNakamaV1.h"
#include "game/backend/controllers/MainScreenControllerNakamaV1.h"
#include "game/backend/controllers/NotificationControllerNakamaV1.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"
#include "game/backend/controllers/PurchaseControllerNakama.h"
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"
#include "game/core/ControllerCatalogue.h"

namespace korveld
{

void RegisterBackendControllers(const OnlineEnvironment& environment)
{
    // Defaults filled once, so every controller shares one HTTP client.
    const OnlineEnvironment shared = environment.WithDefaults();
    using Slot = EControllerSlot;
    // This controller takes only the scheduler, as do the player screen and notification
    // controllers; the login, main screen, challenges and advert controllers take the whole
    // environment.
    ControllerCatalogue::SetFactory(Slot::Player, [shared]
                                    { return std::make_unique<PlayerControllerNakamaV1>(shared.Scheduler); });
    ControllerCatalogue::SetFactory(Slot::Login, [shared] { return std::make_unique<LoginControllerNakamaV1>(shared); });
    ControllerCatalogue::SetFactory(Slot::MainScreen,
                                    [shared] { return std::make_unique<MainScreenControllerNakamaV1>(shared); });
    ControllerCatalogue::SetFactory(Slot::PlayerScreen,
                                    [shared] { return std::make_unique<PlayerScreenControllerNakamaV1>(shared.Scheduler); });
    // Nothing is captured, because this controller, like the shop's below, is built without
    // arguments and depends on nothing in the environment.
    ControllerCatalogue::SetFactory(Slot::Scoreboard, [] { return std::make_unique<ScoreboardControllerNakamaV1>(); });
    ControllerCatalogue::SetFactory(Slot::Challenges,
                                    [shared] { return std::make_unique<ChallengesControllerNakamaV1>(shared); });
    ControllerCatalogue::SetFactory(Slot::Notifications,
                                    [shared] { return std::make_unique<NotificationControllerNakamaV1>(shared.Scheduler); });
    ControllerCatalogue::SetFactory(Slot::AdTextures, [shared] { return std::make_unique<AdController>(shared); });
    ControllerCatalogue::SetFactory(Slot::Shop, [] { return std::make_unique<PurchaseControllerNakama>(); });
}

} // namespace korveld
