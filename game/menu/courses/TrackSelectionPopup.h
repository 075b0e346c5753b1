/*
 * Declares a popup that lets the player pick one course and hands it back to its caller. The
 * request travels in through Parameters, and the course that comes out has two declared carriers,
 * the Callback and the Result. The current area, filter, race type, search text and chosen course
 * are held in private members, which the accessors let others read without changing them. List
 * work is split into one request method and two callbacks with the same success-and-message
 * signature, while the area, filter and race-type choices are coroutines.
 */
#pragma once

#include "engine/async/Task.h"
#include "game/core/Popup.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
// These types appear below only as pointers, so forward declarations are enough and whoever
// includes this header does not pull in the UI headers.
class ITracksController;
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class TrackListElement;

/// Picks one course (a published one, except in development builds) from the same lazily filled list as the
/// course browser, with its own area, filter, search and race-type choices; a row click chooses and closes.
class TrackSelectionPopup : public Popup
{
public:
    using Callback = std::function<void(std::shared_ptr<TrackData>)>;
    struct Parameters : IParameters
    {
        Parameters(int areaId, std::string trackId, std::vector<std::string> unavailableTrackIds, bool limitToArea,
                   TrackRaceType unavailableRaceType, bool allowCancel, Callback callback)
            : AreaId(areaId), TrackId(std::move(trackId)), UnavailableTrackIds(std::move(unavailableTrackIds)),
              LimitToArea(limitToArea), UnavailableRaceType(unavailableRaceType), AllowCancel(allowCancel),
              OnChosen(std::move(callback))
        {
        }
        // The constructor sets every field, so these initialisers take effect only if a
        // constructor is added that leaves some out.
        int AreaId = 0;
        std::string TrackId;
        std::vector<std::string> UnavailableTrackIds;
        bool LimitToArea = false;
        TrackRaceType UnavailableRaceType = TrackRaceType::Free;
        bool AllowCancel = true;
        Callback OnChosen;
    };
    struct Result : IResult
    {
        // The type is written out as korveld::TrackData because the member below has the same name
        // and would hide it inside this struct.
        explicit Result(std::shared_ptr<korveld::TrackData> trackData) : TrackData(std::move(trackData)) {}
        std::shared_ptr<korveld::TrackData> TrackData;
    };

    KV_COMPONENT_CLONE(TrackSelectionPopup)
    std::string TypeName() const override { return "TrackSelectionPopup"; }

    // The widget pointers start out null, so code that runs before they are assigned has to allow
    // for that.
    engine::Text* AreaText = nullptr;
    engine::Text* FilterText = nullptr;
    engine::Text* RaceTypeText = nullptr;
    engine::Image* FilterImage = nullptr;
    engine::Image* RacetypeImage = nullptr;
    engine::Button* AreaButton = nullptr;
    engine::Button* FilterButton = nullptr;
    engine::Button* RaceTypeButton = nullptr;
    engine::Button* ConfirmButton = nullptr;
    engine::Button* HelpButton = nullptr;
    engine::Button* BackButtonControl = nullptr;
    engine::RectTransform* TrackList = nullptr;
    engine::GameObject* TrackListElementTemplate = nullptr;
    engine::GameObject* BackButton = nullptr;
    /// Sprite paths by TrackRaceType and by TrackFilter.
    std::vector<std::string> RacetypeSprites;
    std::vector<std::string> FilterSprites;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;

    void OnAreaButtonClick();
    void OnFilterButtonClick();
    void OnRaceTypeClick();
    void OnConfirmClick();
    void OnCancelClick();
    void OnHelpClick();
    void OnTrackSelect(int index);
    void OnBookmarkClick(int index, bool bookmarked);

    // The accessors read the popup's own members, not the shared GameStateData the Tracks page
    // works on, so browsing here need not disturb that page.
    int SelectedAreaId() const { return mAreaId; }
    TrackFilter SelectedTrackFilter() const { return mTrackFilter; }
    TrackRaceType SelectedRaceType() const { return mRaceType; }
    // Returns a reference into the popup; a caller that outlives it must take a copy.
    const std::string& SearchString() const { return mSearchString; }
    std::string FilterName() const;
    std::string RaceTypeName() const;
    const std::vector<TrackListElement*>& Rows() const { return mTrackListElements; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    ITracksController* Controller();
    void SetupUI();
    void RequestList();
    void ListUpdateCallback(bool success, const std::string& message);
    void ListInfoCallback(bool success, const std::string& message);
    void UpdateListItems();
    void OnFilterChange();
    void Choose(std::shared_ptr<TrackData> track);
    engine::Task<void> ChooseArea();
    engine::Task<void> ChooseFilter();
    engine::Task<void> ChooseRaceType();

    ITracksController* mTrackController = nullptr;
    std::shared_ptr<Parameters> mParameters;
    int mAreaId = 0;
    TrackFilter mTrackFilter = TrackFilter::Rating;
    std::string mSearchString;
    TrackRaceType mRaceType = TrackRaceType::Downhill;
    std::shared_ptr<TrackData> mSelectedTrack;
    Callback mCallback;
    std::vector<TrackListElement*> mTrackListElements;
};

} // namespace korveld::menu
