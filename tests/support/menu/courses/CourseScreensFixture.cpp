/*
 * Runs the course screens on a menu test host with scripted controllers, so a test decides what is
 * answered and when. Most track requests are logged at the call and answered through Later, either
 * a frame on or when Release is called. Successful list and fetch answers fill the shared track
 * list before their callback runs. The preview race stores its callbacks until the test fires
 * them. The fixture registers the controllers once the menu has settled and removes them before
 * the menu is destroyed.
 */
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/ControllerManager.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "game/menu/courses/Tracks.h"
#include "game/model/TrackDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korveld::menutest
{

namespace
{
// The answer is taken by value so that the coroutine owns it while suspended; a reference would
// dangle once the caller returns. The wait keeps a callback from running inside the request that
// caused it.
engine::Task<void> AnswerNextFrame(std::function<void()> answer)
{
    co_await engine::NextFrame();
    answer();
}

// Ignores case by lowering copies of both texts. An empty part is found in every text.
bool Contains(const std::string& text, const std::string& part)
{
    std::string a = text;
    std::string b = part;
    // The unsigned parameter matters: tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return a.find(b) != std::string::npos;
}
} // namespace

// ---- ScriptedTracksController ----

void ScriptedTracksController::Later(std::function<void()> answer)
{
    // Answers queue in the order of the requests. Clearing Hold affects later requests only; those
    // already queued still need Release.
    if (Hold)
    {
        mHeld.push_back(std::move(answer));
        return;
    }
    mRunner.StartTask(AnswerNextFrame(std::move(answer)));
}

void ScriptedTracksController::Release()
{
    // Moved to a local list first, because an answer may send a new request. With Hold set, that
    // request joins mHeld and waits for the next Release instead of growing the list being walked.
    std::vector<std::function<void()>> held = std::move(mHeld);
    mHeld.clear();
    for (auto& answer : held)
    {
        answer();
    }
}

TrackList& ScriptedTracksController::GetTrackList()
{
    return StateService::Get().GameStateData->TrackList;
}

// Returns a copy, so clearing or filling the text of a list entry leaves the record in Courses
// alone.
std::shared_ptr<TrackData> ScriptedTracksController::Listing(const TrackData& course) const
{
    // Listing records carry no course text until the course is opened.
    auto listing = std::make_shared<TrackData>(course);
    listing->Data.clear();
    return listing;
}

void ScriptedTracksController::UpdateTrackList(int areaId, TrackFilter trackFilter, TrackRaceType raceType,
                                               std::string searchString, ResultCallback callback)
{
    // The call is logged and its matches are chosen now, while the track list itself changes only
    // when the answer is delivered.
    ListCalls.push_back({areaId, trackFilter, raceType, searchString});
    std::vector<std::string> ids;
    if (raceType == TrackRaceType::Free)
    {
        for (const StartPosition* start : Starts)
        {
            // Start 4 in area 0 gets the id "0_4".
            ids.push_back(std::to_string(areaId) + "_" + std::to_string(start->Id));
        }
    }
    else
    {
        // Drops the first and last character, which enclose the search text: "%ice%" becomes
        // "ice". Anything shorter than two characters becomes empty and so matches every name.
        const std::string text =
            searchString.size() >= 2 ? searchString.substr(1, searchString.size() - 2) : std::string();
        for (const auto& course : Courses)
        {
            if (course->AreaId != areaId || course->RaceType != raceType)
            {
                continue;
            }
            const bool own = course->CreatorUserId == PlayerId;
            // Own lists the player's courses whether published or not; the other filters require a
            // published course. Favourites also needs the bookmark, and Search a match in the
            // course or creator name. An unpublished course "Ice" by the player thus shows under
            // Own but not in a search for "ice".
            if ((trackFilter == TrackFilter::Own && !own) || (trackFilter != TrackFilter::Own && !course->IsPublished) ||
                (trackFilter == TrackFilter::Favourites && !course->IsBookmarked) ||
                (trackFilter == TrackFilter::Search && !Contains(course->TrackName, text) &&
                 !Contains(course->CreatorUserName, text)))
            {
                continue;
            }
            ids.push_back(course->Id);
        }
    }
    // The failure is taken at the call, so it belongs to this request even if a later one is
    // answered first. The reset is needed because an optional that was moved from still has a
    // value.
    std::optional<std::string> failure = std::move(FailNextList);
    FailNextList.reset();
    Later(
        [this, ids, failure, raceType, callback]
        {
            // A failed answer leaves the previous list in place; it is cleared only on success.
            if (failure)
            {
                callback(false, *failure);
                return;
            }
            TrackList& list = GetTrackList();
            list.Clear();
            for (const std::string& id : ids)
            {
                list.Add(id);
            }
            if (raceType == TrackRaceType::Free)
            {
                // ids was filled from Starts in the same order, so one index serves both. Starts
                // must therefore stay unchanged while the answer is pending. Free runs get their
                // records here; for other types the list holds bare ids until GetTracks fills
                // them.
                for (std::size_t i = 0; i < Starts.size(); ++i)
                {
                    auto record = std::make_shared<TrackData>(Starts[i]->Id, Starts[i]->Name);
                    record->Id = ids[i];
                    record->RaceType = TrackRaceType::Free;
                    list.SetTrackData(ids[i], record);
                }
            }
            callback(true, "");
        });
}

void ScriptedTracksController::GetTracks(int startIdx, int count, ResultCallback callback)
{
    std::vector<int> indexes;
    // The range is cut at the end of the list: start 8 and count 5 on ten entries asks for 8 and
    // 9, and that is what FetchCalls records.
    for (int i = startIdx; i < startIdx + count && i < GetTrackList().Count(); ++i)
    {
        indexes.push_back(i);
    }
    GetTracks(indexes, std::move(callback));
}

void ScriptedTracksController::GetTracks(std::vector<int> indexList, ResultCallback callback)
{
    FetchCalls.push_back(indexList);
    std::vector<std::string> ids;
    // Indexes become ids at the call, because the list may be refilled before the answer arrives
    // and an index would then mean another course.
    for (int index : indexList)
    {
        if (const TrackList::Entry* entry = GetTrackList().Get(index))
        {
            ids.push_back(entry->Id);
        }
    }
    std::optional<std::string> failure = std::move(FailNextFetch);
    FailNextFetch.reset();
    Later(
        [this, ids, failure, callback]
        {
            if (failure)
            {
                callback(false, *failure);
                return;
            }
            for (const std::string& id : ids)
            {
                for (const auto& course : Courses)
                {
                    // Only ids that are still listed get a record, so a late answer for an older
                    // list adds no entries.
                    if (course->Id == id && GetTrackList().Get(std::string_view(id)) != nullptr)
                    {
                        GetTrackList().SetTrackData(id, Listing(*course));
                    }
                }
            }
            callback(true, "");
        });
}

void ScriptedTracksController::GetTrackData(int index, TrackDataCallback callback)
{
    const TrackList::Entry* entry = GetTrackList().Get(index);
    // An index without an entry takes the same route, so its answer also arrives later and
    // respects Hold.
    GetTrackData(entry != nullptr ? entry->Id : std::string(), std::move(callback));
}

void ScriptedTracksController::GetTrackData(std::string trackId, TrackDataCallback callback)
{
    // As the game server's controller: the listed record with its course text, fetched when it is missing.
    TrackList::Entry* entry = GetTrackList().Get(std::string_view(trackId));
    // Sharing the record keeps it alive if the list is cleared before the answer.
    std::shared_ptr<TrackData> record = entry != nullptr ? entry->TrackData : nullptr;
    // Kept apart from the record: a listed entry may still lack one and gets it below, while an id
    // that is not listed ends in an error.
    const bool listed = entry != nullptr;
    Later(
        [this, trackId, record, listed, callback]
        {
            std::shared_ptr<TrackData> answer = record;
            for (const auto& course : Courses)
            {
                if (course->Id != trackId)
                {
                    continue;
                }
                // Checked before anything is filled in, so a course of an unsupported version
                // leaves the list as it was.
                if (!course->IsSupportedVersion())
                {
                    callback(nullptr, "Track was created with a newer version of the game, please update!");
                    return;
                }
                if (answer == nullptr && listed)
                {
                    answer = Listing(*course);
                    // The list may have changed during the wait. The caller gets the record either
                    // way, but it is stored only if the entry still exists.
                    if (GetTrackList().Get(std::string_view(trackId)) != nullptr)
                    {
                        GetTrackList().SetTrackData(trackId, answer);
                    }
                }
                if (answer != nullptr)
                {
                    // Written into the record the list shares, so the list entry has its course
                    // text from now on too.
                    answer->Data = course->Data;
                }
            }
            if (answer == nullptr)
            {
                callback(nullptr, "track not in the list");
                return;
            }
            callback(answer, "ok");
        });
}

engine::Task<std::shared_ptr<TrackData>> ScriptedTracksController::GetTrackData(std::string trackId)
{
    // As the game server's controller: the listed record, with its course text filled in when it has none.
    const TrackList::Entry* entry = GetTrackList().Get(std::string_view(trackId));
    std::shared_ptr<TrackData> record = entry != nullptr ? entry->TrackData : nullptr;
    // Fills the listed record itself, not a copy. This overload does not go through Later, so Hold
    // has no effect on it, and an id without a listed record gives null.
    if (record != nullptr && record->Data.empty())
    {
        for (const auto& course : Courses)
        {
            if (course->Id == trackId)
            {
                record->Data = course->Data;
            }
        }
    }
    co_return record;
}

void ScriptedTracksController::PublishTrack(std::string trackId, ResultCallback callback)
{
    PublishCalls.push_back(trackId);
    Later(
        [this, trackId, callback]
        {
            // The flag changes on delivery, so a held answer leaves the course unpublished until
            // Release. Records in the track list are copies and keep the old flag until they are
            // fetched again. An unknown id is answered with success as well.
            for (const auto& course : Courses)
            {
                if (course->Id == trackId)
                {
                    course->IsPublished = true;
                }
            }
            callback(true, "ok");
        });
}

void ScriptedTracksController::SwitchArea(int areaId, ProgressCallback, ResultCallback doneCallback)
{
    SwitchCalls.push_back(areaId);
    // The game state changes at once and only the answer waits, so a screen that reads the state
    // meanwhile already sees the new area. No progress is reported.
    GameStateData& game = *StateService::Get().GameStateData;
    game.CurrentAreaId = areaId;
    game.CurrentAreaCoreLoaded = true;
    game.SceneState = ESceneState::Tracks;
    Later([doneCallback] { doneCallback(true, ""); });
}

engine::Task<void> ScriptedTracksController::CreateTrackPreview(std::shared_ptr<const TrackData>, ResultCallback callback)
{
    ++PreviewsBuilt;
    if (callback)
    {
        callback(true, "");
    }
    co_return;
}

void ScriptedTracksController::DeleteTrack(std::string trackId, ResultCallback callback)
{
    DeleteCalls.push_back(trackId);
    // Deletion is refused and Courses keeps the course; tests check the request through
    // DeleteCalls.
    Later([callback] { callback(false, "operation not permitted"); });
}

void ScriptedTracksController::SetBookmark(std::string trackId, bool bookmarked)
{
    // Only logged: IsBookmarked stays as it is, so a test for the favourites filter sets that flag
    // on the course.
    BookmarkCalls.emplace_back(trackId, bookmarked);
}

engine::Task<void> ScriptedTracksController::ApplyBookmarkChanges()
{
    // Counted before the stall, so a test can see that the sync has begun, then clear
    // StallBookmarks to let it finish.
    ++BookmarkSyncs;
    while (StallBookmarks)
    {
        co_await engine::NextFrame();
    }
}

engine::Task<void> ScriptedTracksController::WaitWhileBusy()
{
    while (IsBusy())
    {
        co_await engine::NextFrame();
    }
}

int ScriptedTracksController::GetMaxStartAnchorId() const
{
    // Stays at -1 without starts, so a loop from 0 up to the result does nothing.
    int max = -1;
    for (const StartPosition* start : Starts)
    {
        max = std::max(max, static_cast<int>(start->Id));
    }
    return max;
}

StartPosition* ScriptedTracksController::GetStartAnchor(int id) const
{
    for (StartPosition* start : Starts)
    {
        if (start->Id == id)
        {
            return start;
        }
    }
    return nullptr;
}

// ---- StandInPlayerController ----

void StandInPlayerController::UseCreationpoint(ResultCallback callback)
{
    // The balance changes before the callback, which therefore sees the new value. With one point
    // the first call succeeds and leaves 0; the second is refused and changes nothing.
    if (SpendSucceeds && Points > 0)
    {
        --Points;
        ++Spent;
        callback(true, "ok");
        return;
    }
    callback(false, "no creation points left");
}

engine::Task<DefaultResult> StandInPlayerController::CreditItem(std::string, std::int32_t, std::int32_t)
{
    co_return DefaultResult{false, "not used"};
}

engine::Task<DefaultResult> StandInPlayerController::DeleteItem(std::string, std::int32_t)
{
    co_return DefaultResult{false, "not used"};
}

// ---- ScriptedPreviewRace ----

void ScriptedPreviewRace::SetupRace(std::string, std::string, WeatherType, ChallengeFlags, std::int32_t run)
{
    SetupRun = run;
}

void ScriptedPreviewRace::LoadArea(std::int32_t, WeatherType, DoneCallback callback)
{
    // Loading lasts until the test calls PendingLoad. A second request replaces a callback that is
    // still waiting.
    PendingLoad = std::move(callback);
}

void ScriptedPreviewRace::StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished)
{
    Started.push_back(anchorId);
    auto& race = StateService::Get().GameStateData->RaceState;
    const auto name = StartNames.find(anchorId);
    // A negative anchor stands for the overview. With the area name "Small" it gives "Small
    // Overview"; anchor 2 named "Top" gives "Small - Top", and an anchor without a name "Small -
    // ?".
    race.TrackData = std::make_shared<TrackData>(
        anchorId, anchorId < 0 ? AreaName + " Overview"
                               : AreaName + " - " + (name != StartNames.end() ? name->second : std::string("?")));
    // An unplayable anchor finishes inside this call, so the caller must cope with its callback
    // running before the call returns. Playing is left untouched.
    if (Unplayable.count(anchorId) != 0)
    {
        finished();
        return;
    }
    Playing = std::move(finished);
}

void ScriptedPreviewRace::FinishSequence()
{
    // Taken out and cleared before the call, because the callback may start the next sequence.
    // Clearing afterwards would throw away the callback that one has just stored. With nothing
    // playing the method does nothing.
    auto playing = std::move(Playing);
    Playing = nullptr;
    if (playing)
    {
        playing();
    }
}

void ScriptedPreviewRace::UnloadArea(bool keepCore, DoneCallback callback)
{
    UnloadKeepCore.push_back(keepCore);
    PendingUnload = std::move(callback);
}

// ---- CourseScreens ----

CourseScreens::CourseScreens(bool scripted)
{
    // Lets the menu's bootstrap finish before the areas, state and controllers below are put in
    // place.
    EXPECT_TRUE(mMenu.Settle());
    auto* catalogue = mMenu.MenuScene().CreateGameObject("AreaCatalogue")->AddComponent<AreaDB>();
    using A = AreaData::EAvailability;
    using V = AreaData::EVisibility;
    auto area = [](int id, const char* name, A availability, V visibility, const char* country)
    {
        AreaData data;
        data.Id = id;
        data.Name = name;
        data.Availability = availability;
        data.Visibility = visibility;
        data.CountryCode = country;
        data.Version = 1;
        return data;
    };
    // The five areas cover released, testing, internal and unavailable ones. "Soon" is visible to
    // everyone by its release visibility yet unavailable, so the two settings can be told apart.
    catalogue->Areas = {area(0, "Test", A::Released, V::Release, "AT"), area(1, "Small", A::Released, V::Release, "CH"),
                        area(2, "Beta", A::Testing, V::Testing, "NO"), area(3, "Inside", A::Internal, V::Internal, "SE"),
                        area(4, "Soon", A::Unavailable, V::Release, "XX")};
    mAreas = catalogue;
    AreaDB::ResetInstance();

    GameStateData& game = Game();
    game.MenuSceneLoaded = true;
    // Set only now because constructing the menu host resets StateService.
    StateService& state = StateService::Get();
    state.PlayerState.PlayerId = "player-anna";
    state.PlayerState.Name = "anna";
    state.PlayerState.IsConfirmed = true;

    Host = std::make_unique<RecordingMenuHost>(Manager());
    IMenuHost::SetInstance(Host.get());
    // Unscripted fixtures stop here without the controllers, so AddCourse and AddStart need the
    // scripted form.
    if (!scripted)
    {
        return;
    }
    ControllerManager::InitManager(&Manager(), &mBackend, &state, nullptr);
    auto tracks = std::make_unique<ScriptedTracksController>(Manager());
    // The plain pointer is taken before ownership moves to ControllerManager. It stays usable
    // until the destructor resets the manager; the same holds for Player and Race.
    Tracks = tracks.get();
    // Must match the player id in the state and the creator id AddCourse gives own courses, since
    // the Own filter compares them.
    Tracks->PlayerId = "player-anna";
    ControllerManager::RegisterController(std::move(tracks));
    auto player = std::make_unique<StandInPlayerController>();
    Player = player.get();
    ControllerManager::RegisterController(std::move(player));
    auto race = std::make_unique<ScriptedPreviewRace>();
    Race = race.get();
    ControllerManager::RegisterController(std::move(race));
    EXPECT_EQ(ControllerManager::TryGetController<ITracksController>(), Tracks);
    EXPECT_EQ(ControllerManager::TryGetController<IPlayerController>(), Player);
}

CourseScreens::~CourseScreens()
{
    // Host is destroyed with the fixture, so the global pointer to it is cleared first.
    IMenuHost::SetInstance(nullptr);
    // Controllers hold tasks and callbacks into the screens: they go before the menu.
    ControllerManager::Reset();
}

GameStateData& CourseScreens::Game()
{
    return *StateService::Get().GameStateData;
}

// Adds the course to what the controller can answer with, not to the track list; it shows up after
// the next list request. The returned record is the stored one, so a test can go on changing it.
// Id "7" that is not own gets the creator "player-7", shown as "rider 7".
std::shared_ptr<TrackData> CourseScreens::AddCourse(const std::string& id, const std::string& name, bool own,
                                                    bool published, TrackRaceType raceType)
{
    auto course = std::make_shared<TrackData>();
    course->Id = id;
    course->TrackName = name;
    course->CreatorUserId = own ? "player-anna" : "player-" + id;
    course->CreatorUserName = own ? "anna" : "rider " + id;
    course->AreaId = 0;
    course->RaceType = raceType;
    course->IsPublished = published;
    course->Rating = published ? 3.5f : 0.0f;
    course->RaceCount = published ? 12 : 0;
    course->Version = 1;
    course->Data = ThreePointCourse();
    Tracks->Courses.push_back(course);
    return course;
}

void CourseScreens::AddStart(int id, const std::string& name, bool downhill, bool superG, bool slalom)
{
    auto* start = mMenu.MenuScene().CreateGameObject("Start" + std::to_string(id))->AddComponent<StartPosition>();
    start->Id = id;
    start->Name = name;
    start->Downhill = downhill;
    start->SuperG = superG;
    start->Slalom = slalom;
    // The scene owns the component and Starts only points at it, so the pointers last no longer
    // than the menu scene.
    Tracks->Starts.push_back(start);
}

void CourseScreens::OpenBrowser()
{
    Manager().TransitionTo(typeid(menu::Tracks));
    Settle();
}

void CourseScreens::Settle()
{
    mMenu.Flush();
    // A condition that never holds makes this exactly six frames. Answers arrive a frame after
    // their request and can start new moves once the first Flush has seen the menu idle; the
    // second Flush waits for those.
    mMenu.RunUntil([] { return false; }, 6);
    mMenu.Flush();
}

void CourseScreens::Click(const std::string& path)
{
    engine::GameObject* object = mMenu.At("MenuCanvas/" + path);
    // A failed assertion leaves only this helper; the test itself carries on.
    ASSERT_NE(object, nullptr) << path;
    mMenu.Drive().Click(*object);
    Settle();
}

std::string CourseScreens::TextAt(const std::string& path) const
{
    engine::GameObject* object = mMenu.At("MenuCanvas/" + path);
    auto* text = object != nullptr ? object->GetComponent<engine::Text>() : nullptr;
    // The fallback names the path, so a failed comparison shows which object or text was not
    // found.
    return text != nullptr ? text->GetText() : "<no text at " + path + ">";
}

bool CourseScreens::Interactable(const std::string& path) const
{
    engine::GameObject* object = mMenu.At("MenuCanvas/" + path);
    auto* control = object != nullptr ? object->GetComponent<engine::Selectable>() : nullptr;
    // A missing object or control also gives false, so false alone does not show that the control
    // exists.
    return control != nullptr && control->IsInteractable();
}

std::string ThreePointCourse()
{
    // Down the fall line: 30 m across and 40 m down the slope per leg (50 m each), 12.5 m of drop in all.
    TrackDefinition course;
    const engine::Vector3 up(0.0f, 1.0f, 0.0f);
    course.AddControlPoint(engine::Vector3(0.0f, 100.0f, 0.0f), up, false, false, 10.0f, 0.0f);
    course.AddControlPoint(engine::Vector3(30.0f, 100.0f, -40.0f), up, true, false, 10.0f, 0.0f);
    // The whole fall lies in this second leg, from 100 to 87.5, while the first is level. Seen
    // from above, each leg measures sqrt(30*30 + 40*40) = 50.
    course.AddControlPoint(engine::Vector3(60.0f, 87.5f, -80.0f), up, false, false, 10.0f, 0.0f);
    return course.Serialize();
}

} // namespace korveld::menutest
