/*
 * Saves, publishes and deletes the edited course by RPC, after answering locally the requests that
 * need no call. Saving fills the listing record in RaceState.TrackData from the definition the
 * base class edits, sends it field by field, and puts that same record object into the track list
 * once the server accepts. Publishing and deleting send no more than the record's id, so edits
 * reach the server through SaveTrack alone.
 */
#include "game/controllers/TrackEditorControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/StateService.h"
#include "game/model/TrackData.h"

namespace korveld
{

using engine::Task;

namespace
{
/// The first `count` characters of a UTF-8 text (a character is a lead byte and its continuation bytes).
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    // Counts characters at their lead bytes and cuts just before the one that would exceed
    // `count`, so a multi-byte character is not split. With "aéb" (4 bytes) and a count of 2 the
    // cut falls at byte 3, giving "aé".
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes have the form 10xxxxxx; they belong to the character already
        // counted.
        if ((byte & 0xC0) != 0x80)
        {
            if (characters == count)
            {
                return text.substr(0, i);
            }
            ++characters;
        }
    }
    return text;
}
} // namespace

Task<BackendReply> TrackEditorControllerNakamaV1::SaveTrack(std::string trackName)
{
    TrackData* record = Record();
    if (IsTrackValid() != ETrackValidityResult::Valid || record == nullptr)
    {
        co_return BackendReply(false, "track is not valid");
    }
    if (record->IsPublished)
    {
        co_return BackendReply(false, "cannot overwrite published track");
    }
    if (record->CreatorUserId != mState->PlayerState.PlayerId.value_or(""))
    {
        co_return BackendReply(false, "track not owned by player");
    }
    if (mState->PlayerState.IsGuest())
    {
        co_return BackendReply(false, "guest players cannot save tracks.");
    }
    // Keep the record alive across the call: the screen may drop the course meanwhile.
    std::shared_ptr<TrackData> kept = Game().RaceState.TrackData;
    // Must come before the payload is built, which reads kept->Data. Without a definition the
    // record keeps the course text it already has.
    if (EditedDefinition() != nullptr)
    {
        kept->Data = EditedDefinition()->Serialize();
    }
    AreaDB* areas = mState->GetAreaDB();
    // The record takes the current version of its area; when the area cannot be looked up, the
    // previous version stays.
    if (const AreaData* area = areas != nullptr ? areas->GetById(kept->AreaId) : nullptr)
    {
        kept->Version = area->Version;
    }
    kept->Flags = TrackFlags::None;
    kept->TrackName = FirstCharacters(trackName, MAX_NAME_LENGTH);
    // The text cached under this id is that of an earlier save. It is dropped before the call,
    // whatever the reply turns out to be. A record without an id has no cache key yet.
    if (!kept->Id.empty())
    {
        mState->TrackCache.Remove(kept->Id);
    }
    RpcParams payload = RpcParams::Create();
    payload.Add("trackid", kept->Id)
        .Add("areaid", kept->AreaId)
        .Add("userid", kept->CreatorUserId)
        .Add("racetype", static_cast<std::int32_t>(kept->RaceType))
        .Add("name", kept->TrackName)
        .Add("description", kept->Description)
        .Add("version", kept->Version)
        .Add("flags", static_cast<std::int32_t>(kept->Flags))
        .Add("data", kept->Data);
    BackendReply reply = co_await mBackend->CallRpcAsync("track_update", std::move(payload));
    // The game state is tested again because it may have gone during the wait, and Game() hands
    // out a reference to it.
    if (reply.Success() && mState->GameStateData != nullptr)
    {
        Game().TrackList.SetTrackData(kept->Id, kept);
    }
    co_return reply;
}

Task<BackendReply> TrackEditorControllerNakamaV1::PublishTrack()
{
    // This copy of the shared pointer keeps the record alive across the call.
    std::shared_ptr<TrackData> record = Game().RaceState.TrackData;
    if (record == nullptr)
    {
        co_return BackendReply(false, "no track");
    }
    if (record->IsPublished)
    {
        co_return BackendReply(false, "Track is aready published");
    }
    if (record->CreatorUserId != mState->PlayerState.PlayerId.value_or(""))
    {
        co_return BackendReply(false, "Track is not owned by this player");
    }
    if (!record->Id.empty())
    {
        record->IsPublished = true;
        mState->TrackCache.Set(record->Id, record->Data, false);
    }
    BackendReply reply = co_await mBackend->CallRpcAsync("track_publish", RpcParams::Create().Add("trackid", record->Id));
    co_return reply;
}

Task<BackendReply> TrackEditorControllerNakamaV1::DeleteTrack()
{
    std::shared_ptr<TrackData> record = Game().RaceState.TrackData;
    // A record without an id is not known to the server, so deleting it succeeds with nothing to
    // send.
    if (record == nullptr || record->Id.empty())
    {
        co_return BackendReply(true, "deleted");
    }
    if (record->CreatorUserId != mState->PlayerState.PlayerId.value_or(""))
    {
        co_return BackendReply(false, "Track not owned by player");
    }
    if (record->IsPublished)
    {
        co_return BackendReply(false, "Track is already published, can not delete");
    }
    BackendReply reply = co_await mBackend->CallRpcAsync("track_delete", RpcParams::Create().Add("trackid", record->Id));
    co_return reply;
}

void RegisterTrackEditorController()
{
    ControllerCatalogue::SetFactory(EControllerSlot::TrackEditor,
                                    [] { return std::make_unique<TrackEditorControllerNakamaV1>(); });
}

} // namespace korveld
