/*
 * Shows the players page by page and carries out the actions chosen on a row. Opening or paging
 * sets mOffset and requests a page, and the answer replaces the rows. A row knows only its
 * player's id and two states; it raises an action through its callback, and the popup decides what
 * follows: a dialog and then a controller call, or another popup. After a successful action the
 * same page is requested again, so the rows show the server's state and not a local guess.
 */
#include "game/menu/backoffice/DevPlayersPopup.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationDialogFormatter.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/BackofficeItems.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/menu/backoffice/DevListPopups.h"

#include <algorithm>
#include <cstdio>

namespace korveld
{

namespace
{
// Channels are red, green, blue and alpha from 0 to 1. Green and red serve both as button faces
// and as the score's text colour; the dark green and black are used for the inventory label alone.
const engine::Color GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const engine::Color RED(1.0f, 0.0f, 0.0f, 1.0f);
const engine::Color YELLOW(1.0f, 0.92f, 0.016f, 1.0f);
const engine::Color DARK_GREEN(0.0f, 0.5f, 0.0f, 1.0f);
const engine::Color BLACK(0.0f, 0.0f, 0.0f, 1.0f);

void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

/// The button's face takes the colour, its label the text.
void ShowState(engine::Button* button, const engine::Color& color, const std::string& label)
{
    if (button == nullptr)
    {
        return;
    }
    // A button without an Image still gets its label, since colour and text are set independently.
    if (auto* image = button->GetGameObject()->GetComponent<engine::Image>())
    {
        image->SetColor(color);
    }
    SetText(FirstTextIn(*button->GetGameObject()), label);
}

void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

/// "N2": two decimals with thousands separators.
std::string TwoDecimals(float value)
{
    // The largest float has 39 digits before the point, so a sign, the decimals and the terminator
    // still fit.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    std::string text = buffer;
    const std::size_t point = text.find('.');
    // A leading minus is not a digit. Counting it would turn "-123.00" into "-,123.00"; with the
    // start at 1 and the point at 4, the loop's test 4 > 4 fails and no comma is put in.
    const std::size_t digitsStart = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Commas go in from right to left, so an insertion never shifts a position still to be
    // visited. For "1234567.00" the point is at 7: a comma at 4 gives "1234,567.00", then i is 4
    // and a comma at 1 gives "1,234,567.00"; i is then 1 and the loop ends.
    for (std::size_t i = point; i > digitsStart + 3; i -= 3)
    {
        text.insert(i - 3, ",");
    }
    return text;
}
} // namespace

// ---- Row ----

void PlayerElement::Setup(const std::string& name, const std::string& email, const std::string& id, float avgScore,
                          bool validated, bool banned, const DateTime& creationDate, bool purchased,
                          std::int32_t replayCount, std::int32_t trackCount, Callback callback)
{
    // The id and both states are kept because the click handlers need them later; the other values
    // only go to the screen.
    mPlayerId = id;
    mValidated = validated;
    mBanned = banned;
    mCallback = std::move(callback);
    SetText(TextPlayerName, name);
    SetText(TextPlayerEmail, email);
    SetText(TextPlayerId, id);
    SetText(TextCreationDate, NotificationDialogFormatter::ShortDate(creationDate.ToLocalTime()));
    if (TextAvgScore != nullptr)
    {
        TextAvgScore->SetText(TwoDecimals(avgScore));
        // A value of exactly 1.0 still counts as green. The player list passes the record's Drift
        // as this score.
        TextAvgScore->SetColor(avgScore <= 1.0f ? GREEN : RED);
    }
    ShowState(ButtonValidated, validated ? GREEN : YELLOW, validated ? "validated" : "not validated");
    ShowState(ButtonBanned, banned ? RED : GREEN, banned ? "banned" : "active");
    if (InventoryText != nullptr)
    {
        InventoryText->SetColor(purchased ? DARK_GREEN : BLACK);
    }
    SetText(ReplaysText, "Replays (" + std::to_string(replayCount) + ")");
    SetText(TracksText, "Tracks (" + std::to_string(trackCount) + ")");
    // Listeners are added and none are removed, so Setup belongs to a fresh row: a second call
    // would make one click raise its action twice.
    Bind(ButtonValidated, [this] { OnValidateClick(); });
    Bind(ButtonBanned, [this] { OnBannedClick(); });
    Bind(ButtonDelete, [this] { OnDeleteClick(); });
    Bind(ButtonInventory, [this] { OnInventoryClick(); });
    Bind(ButtonTracks, [this] { OnTracksClick(); });
    Bind(ButtonReplays, [this] { OnReplaysClick(); });
}

void PlayerElement::Raise(PlayerAction action)
{
    // An empty std::function would throw when called, so a row without a callback ignores its
    // clicks.
    if (mCallback)
    {
        mCallback(mPlayerId, action);
    }
}

void PlayerElement::OnValidateClick()
{
    // There is no action that takes a validation back, so the button of a validated player does
    // nothing.
    if (!mValidated)
    {
        Raise(PlayerAction::Validate);
    }
}

void PlayerElement::OnBannedClick()
{
    // The button toggles by the state the row was set up with. That state is not changed here; the
    // reloaded list brings a new row with the new one.
    Raise(mBanned ? PlayerAction::Unban : PlayerAction::Ban);
}

void PlayerElement::OnDeleteClick() { Raise(PlayerAction::Delete); }
void PlayerElement::OnInventoryClick() { Raise(PlayerAction::ShowInventory); }
void PlayerElement::OnTracksClick() { Raise(PlayerAction::ShowTracks); }
void PlayerElement::OnReplaysClick() { Raise(PlayerAction::ShowReplays); }
void PlayerElement::OnStatsClick() { Raise(PlayerAction::ShowStats); }
void PlayerElement::OnDevicesClick() { Raise(PlayerAction::ShowDevices); }

void PlayerElement::RemapReferences(const engine::CloneContext& context)
{
    // Remaps the row's references for a clone. A new pointer to a scene object needs its line here
    // too, while the callback and the player's values come from Setup and need none.
    context.Remap(TextPlayerName);
    context.Remap(TextPlayerEmail);
    context.Remap(TextPlayerId);
    context.Remap(TextAvgScore);
    context.Remap(TextCreationDate);
    context.Remap(ButtonValidated);
    context.Remap(ButtonBanned);
    context.Remap(ButtonDelete);
    context.Remap(ButtonInventory);
    context.Remap(ButtonTracks);
    context.Remap(ButtonReplays);
    context.Remap(InventoryText);
    context.Remap(ReplaysText);
    context.Remap(TracksText);
}

// ---- List ----

void DevPlayersPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    // This may yield null when the controller is not there yet; Controller() then looks again at
    // first use.
    mPlayerController = ControllerManager::TryGetController<IPlayerController>();
    Bind(ButtonNext, [this] { OnButtonNextClick(); });
    Bind(ButtonPrev, [this] { OnButtonPrevClick(); });
    Bind(ButtonNext10, [this] { OnButtonNext10Click(); });
    Bind(ButtonPrev10, [this] { OnButtonPrev10Click(); });
    Bind(ButtonClose, [this] { Cancel(); });
}

IPlayerController* DevPlayersPopup::Controller()
{
    // Only a found controller is kept, so a failed lookup is repeated at the next call.
    if (mPlayerController == nullptr)
    {
        mPlayerController = ControllerManager::GetController<IPlayerController>();
    }
    return mPlayerController;
}

void DevPlayersPopup::Open(std::shared_ptr<IParameters> parameters)
{
    if (!backoffice::Admit(*this, true))
    {
        return;
    }
    Popup::Open(std::move(parameters));
    SetVisible(true);
    // The offset outlives closing, so it is reset here before the request; otherwise the list
    // would reopen at the page last seen.
    mOffset = 0;
    RequestList();
}

void DevPlayersPopup::Close(std::shared_ptr<IResult> result)
{
    // The rows go before the base class closes, so the next opening does not start with the old
    // page while its request is still running.
    if (Content != nullptr)
    {
        ClearChildren(*Content, PlayerElementTemplate);
    }
    Popup::Close(std::move(result));
}

void DevPlayersPopup::Cancel()
{
    Close(nullptr);
}

void DevPlayersPopup::RequestList()
{
    IPlayerController* controller = Controller();
    if (controller == nullptr)
    {
        // A missing controller takes the same path as a refused list, so the message is shown in
        // one place.
        RequestListCallback(std::nullopt, "player list not available");
        return;
    }
    controller->GetPlayerList(mOffset, ITEM_COUNT,
                              [this](std::optional<std::vector<PlayerBackofficeData>> list, const std::string& message)
                              { RequestListCallback(std::move(list), message); });
}

void DevPlayersPopup::RequestListCallback(std::optional<std::vector<PlayerBackofficeData>> playerList,
                                          const std::string& message)
{
    // No list and an empty list differ: without a list the present rows stay and the message is
    // queued, while an empty one clears the rows and adds none.
    if (!playerList)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return;
    }
    if (Content == nullptr || PlayerElementTemplate == nullptr)
    {
        return;
    }
    // Old rows are removed only now that their replacements are at hand, which also keeps pages
    // from piling up under Content.
    ClearChildren(*Content, PlayerElementTemplate);
    for (const PlayerBackofficeData& player : *playerList)
    {
        engine::GameObject* row = InstantiateFromTemplate(*PlayerElementTemplate, *Content);
        if (auto* element = row != nullptr ? row->GetComponent<PlayerElement>() : nullptr)
        {
            // The server's records say nothing of purchases.
            element->Setup(player.Username, player.Email, player.Id, player.Drift, player.IsVerified, player.IsBanned,
                           player.CreatedTime, false, player.ReplayCount, player.TrackCount,
                           [this](const std::string& id, PlayerElement::PlayerAction action)
                           { OnPlayerAction(id, action); });
        }
    }
}

void DevPlayersPopup::OnPlayerAction(const std::string& id, PlayerElement::PlayerAction action)
{
    using A = PlayerElement::PlayerAction;
    mPlayerActionId = id;
    // Changes to the account start a task that asks first; the lists open directly. The action
    // words "verify", "unban" and "delete" are what the controller receives, while the question is
    // only for the dialog.
    switch (action)
    {
    case A::Validate:
        StartTask(Confirm("Validate Player?", id, "verify", "Your account was validated"));
        break;
    case A::Ban:
        StartTask(ConfirmBan(id));
        break;
    case A::Unban:
        StartTask(Confirm("Unban Player?", id, "unban", "Your were unbanned"));
        break;
    case A::Delete:
        StartTask(Confirm("DELETE Player? This cannot be undone!", id, "delete", "Deleted by admin"));
        break;
    case A::ShowInventory:
        // DevInventoryPopup inherits Parameters from DevPlayerListPopup, so this is the same
        // record type as in the two cases below.
        OpenPopup(typeid(DevInventoryPopup), std::make_shared<DevInventoryPopup::Parameters>(id));
        break;
    case A::ShowTracks:
        OpenPopup(typeid(DevTracksPopup), std::make_shared<DevPlayerListPopup::Parameters>(id));
        break;
    case A::ShowReplays:
        OpenPopup(typeid(DevReplaysPopup), std::make_shared<DevPlayerListPopup::Parameters>(id));
        break;
    default:
        break;
    }
}

// The strings are taken by value on purpose: the coroutine goes on after the dialog, when the row
// that owned the id may be gone, and references would then dangle.
engine::Task<void> DevPlayersPopup::Confirm(std::string question, std::string id, std::string action,
                                            std::string reason)
{
    const std::string no = action == "delete" ? "no" : "No";
    auto dialog = std::make_shared<DialogPopup::Parameters>(question, "Yes", no, nullptr);
    std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(DialogPopup), dialog);
    // dynamic_cast of a null answer gives null, so a dialog closed without a choice counts as a
    // refusal, as does any option but 0, the "Yes" listed first.
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(answer.get());
    if (choice == nullptr || choice->SelectedOption != 0)
    {
        co_return;
    }
    if (IPlayerController* controller = Controller())
    {
        controller->ExecutePlayerAction(id, action, reason,
                                        [this](bool success, const std::string& message)
                                        { ActionCallback(success, message); });
    }
}

// Asks twice in sequence: first whether to ban, then for the reason. The second dialog opens only
// after a "Yes", and the id is held by value across both waits.
engine::Task<void> DevPlayersPopup::ConfirmBan(std::string id)
{
    auto dialog = std::make_shared<DialogPopup::Parameters>("Ban Player?", "Yes", "No", nullptr);
    std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(DialogPopup), dialog);
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(answer.get());
    if (choice == nullptr || choice->SelectedOption != 0)
    {
        co_return;
    }
    // Only a reason confirmed with the button bans: the popup also hands its text over when it is cancelled.
    auto input = std::make_shared<InputFieldPopup::Parameters>("Enter ban reason", "", "", "Ok", 0, BAN_REASON_MAX,
                                                               StringValidation::EValidationType::LetterDigitSpaceDash,
                                                               nullptr);
    std::shared_ptr<IResult> entered = co_await DisplayPopupModal(typeid(InputFieldPopup), input);
    // This points into the object held by entered, which has to stay alive until the text has been
    // passed on.
    const auto* reason = dynamic_cast<const InputFieldPopup::Result*>(entered.get());
    if (reason == nullptr)
    {
        co_return;
    }
    if (IPlayerController* controller = Controller())
    {
        controller->ExecutePlayerAction(id, "ban", reason->Text,
                                        [this](bool success, const std::string& message)
                                        { ActionCallback(success, message); });
    }
}

void DevPlayersPopup::ActionCallback(bool success, const std::string& message)
{
    // The offset is untouched, so the reload shows the same page. After a deletion the following
    // players move up to fill it.
    if (success)
    {
        RequestList();
    }
    else if (mMenuManager != nullptr)
    {
        mMenuManager->QueuePopupMessage(message, false);
    }
}

void DevPlayersPopup::SetOffset(std::int32_t offset)
{
    // The offset counts players, not pages, and has to be set before the request reads it.
    mOffset = offset;
    RequestList();
}

void DevPlayersPopup::OnButtonNextClick() { SetOffset(mOffset + ITEM_COUNT); }
// Going back stops at 0, so the first page is simply requested again; an offset of 40 with a step
// of 80 also gives 0 and not -40. Going forward has no such limit here, as the popup does not know
// how many players there are.
void DevPlayersPopup::OnButtonPrevClick() { SetOffset(std::max(0, mOffset - ITEM_COUNT)); }
// The two jumps differ in size: one click from 0 leads to 400, and five clicks back by 80 return
// to 0.
void DevPlayersPopup::OnButtonNext10Click() { SetOffset(mOffset + NEXT10_STEP); }
void DevPlayersPopup::OnButtonPrev10Click() { SetOffset(std::max(0, mOffset - PREV10_STEP)); }

std::vector<PlayerElement*> DevPlayersPopup::Rows() const
{
    std::vector<PlayerElement*> rows;
    if (Content == nullptr)
    {
        return rows;
    }
    for (engine::GameObject* child : LiveChildren(*Content, PlayerElementTemplate))
    {
        // Children without a PlayerElement are left out, so the result holds no null entries.
        if (auto* row = child->GetComponent<PlayerElement>())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

void DevPlayersPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(PlayerElementTemplate);
    context.Remap(Content);
    context.Remap(ButtonNext);
    context.Remap(ButtonPrev);
    context.Remap(ButtonNext10);
    context.Remap(ButtonPrev10);
    context.Remap(ButtonClose);
}

} // namespace korveld
