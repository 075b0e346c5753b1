#pragma once

#include "game/backend/api/IPlayerScreenController.h"
#include "game/core/ControllerTasks.h"

#include <cstdint>
#include <map>
#include <string>

namespace korveld
{

class IBackendService;
class StateService;

/// The online player-screen controller: the outfit on the menu skier, a cache of item icons for the pickers that
/// holds exactly one resource reference per cached icon, item codes sent to the server ("code_redeem"), the
/// refused code operations, and the closing of the player screen (outfit stored, icons released, unused assets
/// unloaded) under the application's loading flag.
class PlayerScreenControllerNakamaV1 final : public IPlayerScreenController
{
public:
    explicit PlayerScreenControllerNakamaV1(engine::Scheduler* scheduler = nullptr) : mTasks(scheduler) {}
    /// Gives back every icon still held.
    ~PlayerScreenControllerNakamaV1() override;

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void SetPlayerObject(IMenuSkier* player) override { mSkierOutfit = player; }
    engine::Task<void> UpdatePlayerVisuals() override;
    void UpdatePlayerColors() override;
    engine::Task<void> UnloadPlayerScene() override;
    void RedeemCode(std::string code, ResultCallback callback) override;
    void GenerateCode(std::int32_t usageType, std::int32_t itemId, std::int32_t itemCount,
                      ResultCallback callback) override;
    void GetCodeList(CodeListCallback callback) override;
    void UnlockItem(std::int32_t itemId, std::int32_t itemCount, ResultCallback callback) override;
    void LoadPlayerItemIcons() override;
    void LoadCategoryItemIcons(EPlayerItemType itemType) override;
    engine::Sprite* GetIconForItem(std::int32_t itemId) override;
    void ReleaseIcons(bool keepPlayerIcons) override;

    /// The payload text of "code_redeem": `{ "code": "<code escaped as JSON string contents>"}`.
    static std::string RedeemPayload(const std::string& code);
    /// Icons held, by item id.
    const std::map<std::int32_t, engine::Sprite*>& LoadedIcons() const { return mLoadedIcons; }
    IMenuSkier* PlayerObject() const { return mSkierOutfit; }

private:
    /// Loads and caches the icon of a catalogue item; null (logged) when it cannot be loaded.
    engine::Sprite* LoadIcon(std::int32_t itemId, bool logMissingItem);
    engine::Task<void> AnswerCodeListAtEndOfFrame(CodeListCallback callback);

    IMenuSkier* mSkierOutfit = nullptr;
    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    std::map<std::int32_t, engine::Sprite*> mLoadedIcons;
    ControllerTasks mTasks;
};

} // namespace korveld
