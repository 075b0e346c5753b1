#pragma once

// The menu interface with the competition screens, bound to controller stand-ins, an area catalogue with three
// areas and an item catalogue; records of competitions built per test.

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/IMenuHost.h"
#include "game/core/StateService.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/model/ChallengeData.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TrackData.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/CompetitionFakes.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/ScreenFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korveld::menutest
{

constexpr int AREA_A = 1;
// A second area, so that a test can see an event move from one area to another.
constexpr int AREA_B = 2;
/// In the catalogue, but not released.
constexpr int AREA_TESTING = 3;

class CompetitionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The virtual call works here because SetUp runs on the finished object; in the
        // constructor an override would not be reached.
        std::unique_ptr<IChallengesController> challenges = MakeChallengesController();
        auto tracks = std::make_unique<FakeTracksController>();
        auto players = std::make_unique<FakePlayerController>();
        Tracks = tracks.get();
        Players = players.get();
        ControllerManager::Instance().Init(nullptr, &Backend, &StateService::Get(), nullptr);
        ControllerManager::Instance().Register(std::move(challenges));
        ControllerManager::Instance().Register(std::move(tracks));
        ControllerManager::Instance().Register(std::move(players));
        // The menu settles only after the controllers are registered, so screens that look for one
        // while starting up find it.
        ASSERT_TRUE(Menu.Settle());

        auto* areas = Menu.MenuScene().CreateGameObject("Areas")->AddComponent<AreaDB>();
        areas->Areas = {Area(AREA_A, "Alpenkamm"), Area(AREA_B, "Blauberg"), Area(AREA_TESTING, "Testhang")};
        // Index 2 is AREA_TESTING, as the list above is in the order of the constants.
        areas->Areas[2].Availability = AreaData::EAvailability::Testing;
        // Reset once the new catalogue is in the scene, so that the next access does not keep an
        // instance from before.
        AreaDB::ResetInstance();
        auto* items = Menu.MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
        // Ids run from 0 to 29 and equal the positions, so a test that must tell the two apart has
        // to reorder the list itself.
        for (std::int32_t id = 0; id < 30; ++id)
        {
            PlayerItem item;
            item.Id = id;
            item.Name = "Item " + std::to_string(id);
            item.OutfitPart = EPlayerItemType::Dress;
            items->Items.push_back(item);
        }
        items->InitLookup();
        PlayerItemDB::ResetInstance();

        // The state service is shared by the whole process, so the player is set again for each
        // test; otherwise a guest or an unconfirmed player from an earlier test would remain.
        PlayerData& player = StateService::Get().PlayerState;
        player.Name = "Anna Alpine";
        player.PlayerId = "00000000-0000-4000-8000-000000000001";
        player.IsConfirmed = true;
        IMenuHost::SetInstance(&Host);
    }
    // Host is a member and ends with the fixture, so the global pointer to it must be cleared
    // first.
    void TearDown() override { IMenuHost::SetInstance(nullptr); }

    /// The competitions controller of the test: the stand-in (as Controller) unless a test brings its own.
    virtual std::unique_ptr<IChallengesController> MakeChallengesController()
    {
        auto fake = std::make_unique<FakeChallengesController>();
        // Set only here: a test that overrides this method keeps Controller at null and must not
        // use it.
        Controller = fake.get();
        return fake;
    }

    static AreaData Area(int id, const std::string& name)
    {
        AreaData area;
        area.Id = id;
        area.Name = name;
        area.Version = 3;
        return area;
    }
    /// A competition with the given id, running, public, without events.
    static std::shared_ptr<ChallengeData> Competition(const std::string& id, ChallengeFlags flags,
                                                      ChallengeState state = ChallengeState::Active)
    {
        auto data = std::make_shared<ChallengeData>();
        data->Id = id;
        data->Name = "Cup " + id;
        data->CreatorUserName = "Ben Berg";
        data->Flags = flags;
        data->State = state;
        return data;
    }
    static ChallengeEvent& AddEvent(ChallengeData& data, int areaId, ChallengeState state,
                                    std::vector<TrackRaceType> races = {TrackRaceType::Downhill})
    {
        // The reference is to the new last element and should not be kept while further events are
        // added.
        ChallengeEvent& event = data.Events.emplace_back();
        event.AreaId = areaId;
        event.State = state;
        // The size already includes the new event, so ids count from 0: the first event gets 0,
        // the second 1.
        event.EventId = static_cast<int>(data.Events.size()) - 1;
        for (std::size_t i = 0; i < races.size(); ++i)
        {
            // Events count from 1 and runs from 0 in this id: the first run of the first event of
            // c1 is "c1-e1-r0".
            const std::string id = data.Id + "-e" + std::to_string(data.Events.size()) + "-r" + std::to_string(i);
            event.AddRaceEntry("", id, "Course " + id, races[i], 0, 0);
        }
        return event;
    }
    // Takes any component and clicks the object it sits on, so buttons and toggles work alike.
    // Null fails the test here instead of crashing.
    void Click(engine::Component* widget)
    {
        ASSERT_NE(widget, nullptr);
        Menu.Drive().Click(*widget->GetGameObject());
        Menu.Flush();
    }
    /// Clicks option `option` of the open dialog popup.
    void ChooseOption(int option)
    {
        // The dialog must be open already. Options count from 0 in the order of the children of
        // ButtonSpace.
        auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
        ASSERT_TRUE(dialog->IsOpen());
        Click(dialog->ButtonSpace->GetTransform()
                  ->GetChild(static_cast<std::size_t>(option))
                  ->GetGameObject()
                  ->GetComponent<engine::Button>());
    }
    /// The shown row of event `index` on the details page; null when there is none.
    menu::ChallengeEntryElement* Row(int index)
    {
        std::vector<menu::ChallengeEntryElement*> rows;
        Menu.MenuScene().FindAll(rows);
        for (menu::ChallengeEntryElement* row : rows)
        {
            // The whole hierarchy has to be active, so a row under a hidden parent is passed over
            // even when its index matches.
            if (row->GetGameObject()->IsActiveInHierarchy() && row->RaceId() == index)
            {
                return row;
            }
        }
        return nullptr;
    }
    /// Answers the open course picker with `course` (null: closed without a choice).
    void Pick(std::shared_ptr<TrackData> course)
    {
        auto* picker = Menu.Menu().GetPopup<menu::TrackSelectionPopup>();
        ASSERT_TRUE(picker->IsOpen());
        // Without a course the picker gets a null result, not a result holding a null course,
        // which is how closing without a choice looks to the caller.
        picker->Close(course != nullptr ? std::make_shared<menu::TrackSelectionPopup::Result>(course) : nullptr);
        Menu.Flush();
    }

    // Declared before Menu and so destroyed after it, since members go in reverse order; the
    // controller manager holds its address while the menu is in use.
    testing::NullBackendService Backend;
    MenuTestHost Menu;
    testing::RecordingMenuHost Host;
    /// Null when the test brought a controller of its own.
    FakeChallengesController* Controller = nullptr;
    FakeTracksController* Tracks = nullptr;
    FakePlayerController* Players = nullptr;
};

} // namespace korveld::menutest
