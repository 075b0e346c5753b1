#pragma once

#include "game/controllers/TrackEditorControllerCommon.h"

namespace korveld
{

/// The track editor controller on the game server: saves ("track_update"), publishes ("track_publish") and
/// deletes ("track_delete") the edited course. Requests the editor refuses itself are answered without a call.
class TrackEditorControllerNakamaV1 : public TrackEditorControllerCommon
{
public:
    /// Longest course name sent.
    static constexpr std::size_t MAX_NAME_LENGTH = 30;

    engine::Task<BackendReply> SaveTrack(std::string trackName) override;
    engine::Task<BackendReply> PublishTrack() override;
    engine::Task<BackendReply> DeleteTrack() override;
};

/// Sets the factory of the track editor slot in the controller catalogue (called once at start-up).
void RegisterTrackEditorController();

} // namespace korveld
