#pragma once

#include "game/model/IController.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace korveld
{

class ControllerManager;

/// The controllers behind the screens, in the order the menu bootstrap registers them. The order matters: each
/// registration initialises the controller, and the login controller's flows reach the player and shop controllers
/// through the registry.
enum class EControllerSlot : std::int32_t
{
    Player = 0,
    Login = 1,
    MainScreen = 2,
    PlayerScreen = 3,
    Scoreboard = 4,
    Tracks = 5,
    Challenges = 6,
    TrackEditor = 7,
    Race = 8,
    Notifications = 9,
    AdTextures = 10,
    Shop = 11,
};

/// The one table of controller factories, filled at start-up by the libraries that provide controllers (the online
/// controllers by `RegisterBackendControllers`, the race, course-list and editor controllers by theirs) and read by
/// the menu bootstrap, which creates and registers one controller per slot in `REGISTRATION_ORDER`.
///
/// Factories are set by explicit calls rather than static registrars, which the linker would drop from static
/// libraries. Main thread only.
class ControllerCatalogue
{
public:
    using Factory = std::function<std::unique_ptr<IController>()>;

    /// The bootstrap's order: player, login, main screen, player screen, scoreboard, tracks, competitions, track
    /// editor, race, notifications, advert textures, shop.
    static constexpr std::array<EControllerSlot, 12> REGISTRATION_ORDER = {
        EControllerSlot::Player,        EControllerSlot::Login,       EControllerSlot::MainScreen,
        EControllerSlot::PlayerScreen,  EControllerSlot::Scoreboard,  EControllerSlot::Tracks,
        EControllerSlot::Challenges,    EControllerSlot::TrackEditor, EControllerSlot::Race,
        EControllerSlot::Notifications, EControllerSlot::AdTextures,  EControllerSlot::Shop,
    };

    /// The slot's name for log lines ("Player", "Login", ...).
    static std::string_view SlotName(EControllerSlot slot);

    /// Sets (or replaces) the factory of a slot; an empty factory clears it.
    static void SetFactory(EControllerSlot slot, Factory factory);
    static bool HasFactory(EControllerSlot slot);
    /// Clears every factory (test fixtures).
    static void Reset();

    /// Creates the controller of every slot that has a factory and registers it with `manager`, in
    /// REGISTRATION_ORDER. A slot without factory, or whose factory answers null, is logged as a warning
    /// ("no controller for slot " + name) and skipped. Answers the number of controllers handed to the manager.
    static int RegisterAll(ControllerManager& manager);
};

} // namespace korveld
