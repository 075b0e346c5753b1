#pragma once

#include "engine/async/Task.h"
#include "game/model/IController.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackData.h"
#include "game/model/TrackList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class StartPosition;

/// The controller behind the course browser and pickers: the course list of the application state by area, race
/// type and filter, listing data and encoded courses fetched from the game server (course texts come from the local
/// course cache while the server's hash matches), bookmark changes sent in batches, publishing, the ski area shown
/// behind the browser, the map preview of one course and the free-ride start list.
///
/// Every operation runs on the main thread. Operations that report through a callback call it exactly once, also
/// on failure; a callback may be empty. Tasks complete in every case.
class ITracksController : public IController
{
public:
    /// Success flag and text.
    using ResultCallback = std::function<void(bool, const std::string&)>;
    /// The course record (null when none could be had) and a text: empty or "ok" with a record, else the reason.
    using TrackDataCallback = std::function<void(std::shared_ptr<TrackData>, const std::string&)>;
    /// Loading progress: category, text, percent 0..1.
    using ProgressCallback = std::function<void(const std::string&, const std::string&, float)>;

    /// Replaces the course list with the courses of `areaId`, `raceType` and `trackFilter` (for Search the search
    /// text, for Challenge the competition id in `searchString`); for Free the start list of the loaded area.
    /// Pending bookmark changes are sent first. The list keeps its entries when the request fails; a request
    /// overtaken by a later one leaves the later one's list and answers (false, LIST_SUPERSEDED).
    virtual void UpdateTrackList(int areaId, TrackFilter trackFilter, TrackRaceType raceType, std::string searchString,
                                 ResultCallback callback) = 0;
    /// The application state's course list itself.
    virtual TrackList& GetTrackList() = 0;
    /// Fetches the listing records of the positions startIdx .. min(startIdx + count, list count) - 1.
    virtual void GetTracks(int startIdx, int count, ResultCallback callback) = 0;
    /// Fetches the listing records of the given list positions (each inside the list).
    virtual void GetTracks(std::vector<int> indexList, ResultCallback callback) = 0;
    /// The course record with its encoded course, of the list entry at `index`.
    virtual void GetTrackData(int index, TrackDataCallback callback) = 0;
    /// The same by course id (the id must be in the list).
    virtual void GetTrackData(std::string trackId, TrackDataCallback callback) = 0;
    /// The same as a task, without the format-version check; null when it could not be had.
    virtual engine::Task<std::shared_ptr<TrackData>> GetTrackData(std::string trackId) = 0;
    /// A free-ride record for start position 0 of the current area, named "Preview" (`areaId` is not used).
    virtual std::shared_ptr<TrackData> GetPreviewTrackData(int areaId) = 0;
    /// Publishes one of the player's courses of the list.
    virtual void PublishTrack(std::string trackId, ResultCallback callback) = 0;
    /// Loads an area for the 3D menu state.
    virtual engine::Task<void> Preload(int areaId) = 0;
    /// Makes `areaId` the area behind the course browser (scene state Tracks) and sets up the preview camera.
    virtual void SwitchArea(int areaId, ProgressCallback progressCallback, ResultCallback doneCallback) = 0;
    /// Draws the map preview of the course into the preview camera's texture, framed on the course.
    virtual engine::Task<void> CreateTrackPreview(std::shared_ptr<const TrackData> trackData,
                                                  ResultCallback callback) = 0;
    /// Removes the map preview.
    virtual void ClearTrackPreview() = 0;
    /// Refused: courses are deleted in the track editor.
    virtual void DeleteTrack(std::string trackId, ResultCallback callback) = 0;
    /// An area or scene is being loaded or unloaded.
    virtual bool IsLoading() const = 0;
    /// Loading, or a map preview is being built.
    virtual bool IsBusy() const = 0;
    /// Records a bookmark change of a listed course, sent by the next ApplyBookmarkChanges.
    virtual void SetBookmark(std::string trackId, bool bookmarked) = 0;
    /// Sends the pending bookmark changes; changes the server did not confirm stay pending.
    virtual engine::Task<void> ApplyBookmarkChanges() = 0;
    /// Completes once IsBusy() is false.
    virtual engine::Task<void> WaitWhileBusy() = 0;
    /// The largest id among the loaded area's start positions; -1 when there are none.
    virtual int GetMaxStartAnchorId() const = 0;
    /// The loaded area's first start position with that id, or null.
    virtual StartPosition* GetStartAnchor(int id) const = 0;

    /// Answer of a list request overtaken by a later one.
    static constexpr const char* LIST_SUPERSEDED = "a newer course list was requested";
};

} // namespace korveld
