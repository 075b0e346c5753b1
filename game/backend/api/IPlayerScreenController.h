#pragma once

#include "engine/async/Task.h"
#include "game/model/BackofficeRecords.h"
#include "game/model/IController.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Sprite;
}

namespace korveld
{

class IMenuSkier;

/// The player screen's data: the outfit on the menu skier, the item icons of the pickers (each held icon counted
/// once), item-code redemption, and the closing of the screen (outfit stored, icons and unused assets released).
class IPlayerScreenController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using CodeListCallback = std::function<void(std::optional<std::vector<CodeItem>>, const std::string&)>;

    /// Keeps the skier the screen dresses (not owned).
    virtual void SetPlayerObject(IMenuSkier* player) = 0;
    /// Loads (or changes) the player's outfit and puts it on the menu skier when the 3D menu scene has one.
    virtual engine::Task<void> UpdatePlayerVisuals() = 0;
    /// Recolours the menu skier with the outfit's secondary colour.
    virtual void UpdatePlayerColors() = 0;
    /// Stores the outfit, releases every icon and the assets nothing uses any more; holds the loading flag.
    virtual engine::Task<void> UnloadPlayerScene() = 0;
    /// Sends an item code to the server; the callback gets the server's answer.
    virtual void RedeemCode(std::string code, ResultCallback callback) = 0;
    /// Refused: (false, "operation not allowed").
    virtual void GenerateCode(std::int32_t usageType, std::int32_t itemId, std::int32_t itemCount,
                              ResultCallback callback) = 0;
    /// Refused at the end of the frame: (none, "operation not allowed").
    virtual void GetCodeList(CodeListCallback callback) = 0;
    /// Refused: (false, "operation not allowed").
    virtual void UnlockItem(std::int32_t itemId, std::int32_t itemCount, ResultCallback callback) = 0;
    /// Loads the icons of the worn items.
    virtual void LoadPlayerItemIcons() = 0;
    /// Loads the icons of the owned items of one type.
    virtual void LoadCategoryItemIcons(EPlayerItemType itemType) = 0;
    /// The item's icon (loaded on first use), or null when the item or its icon is missing. Not owned.
    virtual engine::Sprite* GetIconForItem(std::int32_t itemId) = 0;
    /// Releases the held icons; with `keepPlayerIcons` those of the worn items stay.
    virtual void ReleaseIcons(bool keepPlayerIcons) = 0;
};

} // namespace korveld
