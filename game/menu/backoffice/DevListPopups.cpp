/*
 * Fills two back-office lists of one player's things, courses and replays, and takes in a pasted
 * text that is handed back as a popup result. For a list, Request asks the player controller and
 * passes the answer to the popup's own callback. There BeginRows has to come first: it deals with
 * a refused list and clears the old rows, and the list may be dereferenced only once it has
 * returned true. Both lists borrow the inventory row and leave out its delete action.
 */
#include "game/menu/backoffice/DevListPopups.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/BackofficeItems.h"
#include "game/menu/backoffice/DevInventoryPopup.h"

#include <cstdio>

namespace korveld
{

using backoffice::Bind;

// ---- Pasted text ----

void DevTextInputPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    Bind(ButtonOk, [this] { OnOkClick(); });
    Bind(ButtonCancel, [this] { Cancel(); });
}

void DevTextInputPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // A refused opening returns here, so neither the base class's opening nor the clearing of the
    // input runs.
    if (!backoffice::Admit(*this, true))
    {
        return;
    }
    Popup::Open(std::move(parameters));
    if (DataInput != nullptr)
    {
        DataInput->SetText("");
    }
}

void DevTextInputPopup::OnOkClick()
{
    // A click that arrives once the popup is closed must not deliver another result.
    if (!IsOpen())
    {
        return;
    }
    // An empty text still travels in a Result, which sets it apart from the null that Cancel
    // answers.
    Close(std::make_shared<Result>(DataInput != nullptr ? DataInput->GetText() : std::string()));
}

void DevTextInputPopup::Cancel()
{
    Close(nullptr);
}

void DevTextInputPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DataInput);
    context.Remap(ButtonOk);
    context.Remap(ButtonCancel);
}

void DevTracksPopup::Request(IPlayerController& controller)
{
    controller.GetTrackList(mPlayerId,
                            [this](std::optional<std::vector<PlayerBackofficeTracks>> tracks, const std::string& message)
                            { TracksCallback(std::move(tracks), message); });
}

void DevTracksPopup::TracksCallback(std::optional<std::vector<PlayerBackofficeTracks>> tracks,
                                    const std::string& message)
{
    if (!BeginRows(tracks.has_value(), message))
    {
        return;
    }
    for (const PlayerBackofficeTracks& track : *tracks)
    {
        if (InventoryElement* row = AddRow())
        {
            char rating[32];
            // snprintf cuts the number to the buffer's size, however large the rating is. A
            // published course in area 3 rated 4.5 reads "area 3, published, rating 4.5".
            std::snprintf(rating, sizeof rating, "%.1f", static_cast<double>(track.Rating));
            const std::string state = "area " + std::to_string(track.AreaId) + ", " +
                                      (track.Published ? "published" : "draft") + ", rating " + rating;
            // The race count stands in the count column; courses are not deleted from here.
            row->Setup(track.Name, 0, state, track.RaceCount, nullptr);
        }
    }
}

void DevReplaysPopup::Request(IPlayerController& controller)
{
    controller.GetReplaysList(mPlayerId, [this](std::optional<std::vector<PlayerBackofficeReplays>> replays,
                                                const std::string& message)
                              { ReplaysCallback(std::move(replays), message); });
}

void DevReplaysPopup::ReplaysCallback(std::optional<std::vector<PlayerBackofficeReplays>> replays,
                                      const std::string& message)
{
    if (!BeginRows(replays.has_value(), message))
    {
        return;
    }
    for (std::size_t i = 0; i < replays->size(); ++i)
    {
        if (InventoryElement* row = AddRow())
        {
            // The number is the position in this answer counted from 1, so index 0 becomes "Replay
            // 1". It is no id, and the same replay can get another number after the next request.
            row->Setup("Replay " + std::to_string(i + 1), 0, "replay", 1, nullptr);
        }
    }
}

} // namespace korveld
