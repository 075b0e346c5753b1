#pragma once

#include "game/model/Notification.h"
#include "game/model/PlayerInventory.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/model/PlayerStats.h"
#include "game/model/TrackPlayerSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// The logged-in player as the game knows it. One instance lives in the application state for the life of the
/// application; logging out clears the name, the id and the unsaved statistics.
class PlayerData
{
public:
    /// User name of the shared guest account.
    static constexpr std::string_view GUEST_NAME = "Guest";

    /// True when the name is set and equals "Guest" exactly.
    bool IsGuest() const { return Name.has_value() && *Name == GUEST_NAME; }
    /// A new record holding saved plus unsaved value of each statistic; changing it changes neither source.
    PlayerStats Stats() const;
    /// Removes the first notification with that id; nothing when there is none.
    void DeleteNotification(std::string_view id);

    /// The account's user name; unset until login.
    std::optional<std::string> Name;
    /// The player's own ski settings and outfit.
    TrackPlayerSettings Settings;
    /// The account's user id; unset (or empty after logout) while no one is logged in.
    std::optional<std::string> PlayerId;
    /// The account's e-mail address is verified.
    bool IsConfirmed = false;
    std::vector<Notification> Notifications;
    PlayerInventory Inventory;
    /// As the server last reported them.
    PlayerStats SavedStats;
    /// Counted on this device since they were last sent.
    PlayerStats UnsavedStats;
    /// The player's outfit as loaded onto a skier.
    PlayerOutfitInstance OutfitInstance;
};

} // namespace korveld
