#pragma once

#include "game/core/Popup.h"
#include "game/menu/backoffice/BackofficeComponents.h"
#include "game/model/BackofficeRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace engine

class IPlayerController;

/// One player of the back-office list: name, e-mail, id, average score, creation date, the validated and banned
/// states as coloured buttons, and buttons for the row's actions, which go to the list through the callback.
class PlayerElement : public engine::Component
{
public:
    enum class PlayerAction : std::int32_t
    {
        Validate = 0,
        Ban = 1,
        Unban = 2,
        ShowInventory = 3,
        ShowTracks = 4,
        ShowReplays = 5,
        ShowDevices = 6,
        ShowStats = 7,
        Delete = 8,
    };
    using Callback = std::function<void(const std::string& playerId, PlayerAction action)>;

    KV_COMPONENT_CLONE(PlayerElement)
    std::string TypeName() const override { return "PlayerElement"; }

    engine::Text* TextPlayerName = nullptr;
    engine::Text* TextPlayerEmail = nullptr;
    engine::Text* TextPlayerId = nullptr;
    engine::Text* TextAvgScore = nullptr;
    engine::Text* TextCreationDate = nullptr;
    engine::Button* ButtonValidated = nullptr;
    engine::Button* ButtonBanned = nullptr;
    engine::Button* ButtonDelete = nullptr;
    engine::Button* ButtonInventory = nullptr;
    engine::Button* ButtonTracks = nullptr;
    engine::Button* ButtonReplays = nullptr;
    engine::Text* InventoryText = nullptr;
    engine::Text* ReplaysText = nullptr;
    engine::Text* TracksText = nullptr;

    void Setup(const std::string& name, const std::string& email, const std::string& id, float avgScore,
               bool validated, bool banned, const DateTime& creationDate, bool purchased, std::int32_t replayCount,
               std::int32_t trackCount, Callback callback);

    void OnValidateClick();
    void OnBannedClick();
    void OnDeleteClick();
    void OnInventoryClick();
    void OnTracksClick();
    void OnReplaysClick();
    void OnStatsClick();
    void OnDevicesClick();

    const std::string& PlayerId() const { return mPlayerId; }
    bool Validated() const { return mValidated; }
    bool Banned() const { return mBanned; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void Raise(PlayerAction action);

    Callback mCallback;
    bool mValidated = false;
    bool mBanned = false;
    std::string mPlayerId;
};

/// The back-office player list of development builds: eight players per page from the player controller, paged
/// by one or by fifty pages forward and ten back; each row validates, bans, unbans or deletes its player after a
/// confirmation, or opens the player's inventory. The server refuses all of it to accounts without the admin
/// role; the popup shows what the controller answers.
class DevPlayersPopup : public Popup
{
public:
    static constexpr std::int32_t ITEM_COUNT = 8;
    /// The forward and backward jumps of the "10" buttons, in players.
    static constexpr std::int32_t NEXT10_STEP = 400;
    static constexpr std::int32_t PREV10_STEP = 80;
    /// The ban reason's length limit.
    static constexpr int BAN_REASON_MAX = 50;

    KV_COMPONENT_CLONE(DevPlayersPopup)
    std::string TypeName() const override { return "DevPlayersPopup"; }

    engine::GameObject* PlayerElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::Button* ButtonNext = nullptr;
    engine::Button* ButtonPrev = nullptr;
    engine::Button* ButtonNext10 = nullptr;
    engine::Button* ButtonPrev10 = nullptr;
    engine::Button* ButtonClose = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Parameters are ignored: shown at once at the first page.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void Cancel();

    void RequestList();
    void RequestListCallback(std::optional<std::vector<PlayerBackofficeData>> playerList, const std::string& message);
    void OnPlayerAction(const std::string& id, PlayerElement::PlayerAction action);
    void ActionCallback(bool success, const std::string& message);

    void OnButtonNextClick();
    void OnButtonPrevClick();
    void OnButtonNext10Click();
    void OnButtonPrev10Click();

    std::int32_t Offset() const { return mOffset; }
    std::vector<PlayerElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void SetOffset(std::int32_t offset);
    engine::Task<void> Confirm(std::string question, std::string id, std::string action, std::string reason);
    engine::Task<void> ConfirmBan(std::string id);
    IPlayerController* Controller();

    std::int32_t mOffset = 0;
    IPlayerController* mPlayerController = nullptr;
    std::string mPlayerActionId;
};

} // namespace korveld
