// The ski-area selection: which areas are listed for whom, which may be entered, the notices, and the pictures'
// references taken and released once each.

#include "engine/platform/Platform.h"
#include "engine/render/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/menu/courses/AreaElement.h"
#include "game/menu/courses/AreaSelectionPopup.h"
#include "game/model/IResourceLoader.h"
#include "tests/support/menu/CountingSpriteLoader.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld::menutest
{
namespace
{

using menu::AreaSelectionPopup;

// Opens the area selection as a modal popup and answers it by clicking tiles, with a sprite loader
// that counts the references held per path. Open starts Modal as a task; it waits until the popup
// closes and then fills result and done, so done tells whether the choice was accepted. Tiles are
// looked up afresh for each click or check, since opening and closing change them.
class AreaSelectionPopupTest : public ::testing::Test
{
protected:
    AreaSelectionPopupTest()
    {
        for (AreaData& area : screens.Areas().Areas)
        {
            // Area 1 gets a picture path for which the loader is expected to hold no reference, so
            // closing has one listed tile with nothing to release.
            area.ImageName = area.Id == 1 ? "areas/missing" : "areas/" + area.Name;
        }
    }

    AreaSelectionPopup& Popup() { return *screens.Manager().GetPopup<AreaSelectionPopup>(); }
    void Open()
    {
        // Some tests open the popup twice; without the reset the first answer would pass for the
        // second.
        result.reset();
        done = false;
        screens.Manager().StartTask(Modal());
        screens.Settle();
    }
    engine::Task<void> Modal()
    {
        result = co_await screens.Manager().DisplayPopupModal(typeid(AreaSelectionPopup), nullptr);
        done = true;
    }
    // Finds the tile by area id, not by position, because the listed areas depend on the player. A
    // missing tile is recorded as a failure, but the test goes on.
    void ChooseTile(int areaId)
    {
        for (menu::AreaElement* tile : Tiles())
        {
            if (tile->AreaId() == areaId)
            {
                screens.Menu().Drive().Click(*tile->GetGameObject());
                screens.Settle();
                return;
            }
        }
        ADD_FAILURE() << "no tile for area " << areaId;
    }
    std::vector<menu::AreaElement*> Tiles()
    {
        std::vector<menu::AreaElement*> tiles =
            Popup().Content->GetGameObject()->GetComponentsInChildren<menu::AreaElement>(true);
        // The search also meets the template the tiles are made from and tiles already marked for
        // destruction; neither is a tile on offer.
        std::erase_if(tiles, [this](menu::AreaElement* t)
                      { return t->GetGameObject() == Popup().AreaElementTemplate || t->GetGameObject()->IsPendingDestroy(); });
        return tiles;
    }
    std::string DialogText()
    {
        auto* dialog = screens.Manager().GetPopup<DialogPopup>();
        // A closed dialog gives an empty text, so an old notice left in it cannot satisfy a check.
        return dialog->IsOpeningOrOpen() ? dialog->MessageText->GetText() : "";
    }

    CourseScreens screens;
    CountingSpriteLoader loader;
    // Popup before :: names the popup class, not the method above: lookup there passes over
    // functions.
    std::shared_ptr<Popup::IResult> result;
    bool done = false;
};

TEST_F(AreaSelectionPopupTest, TestingAreasAreForTestersAndInternalAreasAreNeverListed)
{
    Open();
    EXPECT_EQ(Popup().ShownAreaIds(), (std::vector<int>{0, 1, 4}));
    screens.Menu().Snapshot("popup_areaselection");
    Popup().Cancel();
    screens.Settle();

    screens.Player->Tester = true;
    Open();
    // The whole list is compared, so a tile left from the first opening would show up as a
    // repeated id.
    EXPECT_EQ(Popup().ShownAreaIds(), (std::vector<int>{0, 1, 2, 4})) << "opening again shows each area once";
}

TEST_F(AreaSelectionPopupTest, TilesShowNameFlagAndReleaseMarker)
{
    Open();
    for (menu::AreaElement* tile : Tiles())
    {
        const bool released = tile->AreaId() != 4;
        EXPECT_EQ(tile->UnreleasedIcon->GetGameObject()->IsActiveSelf(), !released) << tile->AreaId();
        EXPECT_EQ(tile->UnlockedIcon->GetGameObject()->IsActiveSelf(), released) << tile->AreaId();
    }
    EXPECT_EQ(Tiles().front()->AreaName->GetText(), "Test");
    EXPECT_EQ(menu::AreaElement::FlagSprite("AT"), "ui/flags/at");
    EXPECT_EQ(menu::AreaElement::FlagSprite("XX"), "ui/flags/unknown");
    // Text that would lead out of the flags folder gets the same fallback as an unknown country
    // code.
    EXPECT_EQ(menu::AreaElement::FlagSprite("../x"), "ui/flags/unknown");
}

TEST_F(AreaSelectionPopupTest, AReleasedAreaClosesAtOnceAndAnUnavailableOneStaysWithTheNotice)
{
    Open();
    ChooseTile(4);
    EXPECT_EQ(DialogText(), AreaSelectionPopup::NOT_AVAILABLE);
    screens.Manager().ClosePopup(typeid(DialogPopup));
    screens.Settle();
    EXPECT_TRUE(Popup().IsOpeningOrOpen());
    EXPECT_FALSE(done);

    // Still the same opening: the refused choice of area 4 left the modal task waiting, and this
    // one completes it.
    ChooseTile(1);
    ASSERT_TRUE(done);
    auto* choice = dynamic_cast<AreaSelectionPopup::Result*>(result.get());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->AreaId, 1);
    EXPECT_FALSE(choice->Preview);
}

TEST_F(AreaSelectionPopupTest, ATesterEntersATestingAreaAfterTheNoticeAndAStaleTileIsRefused)
{
    screens.Player->Tester = true;
    Open();
    ChooseTile(2);
    EXPECT_EQ(DialogText(), AreaSelectionPopup::NOT_RELEASED);
    // Option 0 accepts the notice; the modal task ends only after that.
    screens.Manager().GetPopup<DialogPopup>()->OnOptionClick(0);
    screens.Settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(dynamic_cast<AreaSelectionPopup::Result*>(result.get())->AreaId, 2);

    Open();
    screens.Areas().Areas.pop_back(); // area 4 leaves the catalogue while its tile is shown
    ChooseTile(4);
    auto* message = screens.Manager().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpeningOrOpen());
    EXPECT_EQ(message->MessageText->GetText(), AreaSelectionPopup::AREA_UNKNOWN);
    // Open cleared done, so this speaks of the second opening alone: the refused tile has not
    // closed it.
    EXPECT_FALSE(done);
}

TEST_F(AreaSelectionPopupTest, ClosingReleasesOneReferencePerLoadedPictureAndNothingElse)
{
    Open();
    EXPECT_EQ(loader.References["areas/Test"], 1);
    EXPECT_EQ(loader.References["areas/Soon"], 1);
    EXPECT_EQ(loader.References.count("areas/Beta"), 0u) << "not listed, not loaded";
    // Asked with count(), because [] would add an entry of 0 for a path that was never loaded.
    EXPECT_EQ(loader.References.count("areas/missing"), 0u);
    Popup().Cancel();
    screens.Settle();
    EXPECT_TRUE(done);
    // Cancelling completes the modal task with a null result, while a choice gives a Result
    // object.
    EXPECT_EQ(result, nullptr);
    for (const auto& [path, count] : loader.References)
    {
        // Has to be exactly 0: 1 would be a reference kept after closing, -1 one released twice.
        EXPECT_EQ(count, 0) << path;
    }
    EXPECT_TRUE(Tiles().empty());
}

TEST_F(AreaSelectionPopupTest, TheCallbackGetsTheChosenAreaAfterClosing)
{
    std::vector<int> chosen;
    // Opened without the modal task, so result and done play no part and the answer comes through
    // the callback alone.
    screens.Manager().OpenPopup(typeid(AreaSelectionPopup),
                                std::make_shared<AreaSelectionPopup::Parameters>([&](int id) { chosen.push_back(id); }));
    screens.Settle();
    ChooseTile(0);
    EXPECT_EQ(chosen, std::vector<int>{0});
    EXPECT_FALSE(Popup().IsOpeningOrOpen());
}

} // namespace
} // namespace korveld::menutest
