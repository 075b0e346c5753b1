// The three option popups: the race type's cancel and free-ride rules and its slalom refusal, the filter's and
// the weather's result-then-callback order.

#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/core/ErrorMessagePopup.h"
#include "engine/ui/Text.h"
#include "game/menu/courses/RaceTypePopup.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using menu::RaceTypePopup;

// Fixture around one CourseScreens host. A test opens the race type popup through OpenModal, acts
// on it with Choose, Escape or a direct call, and then reads `done` and `result`. Input and tasks
// need screens.Settle() before their effect is checked.
class OptionPopupsTest : public ::testing::Test
{
protected:
    RaceTypePopup& Popup() { return *screens.Manager().GetPopup<RaceTypePopup>(); }
    // Clicks the button that belongs to the type, so the choice takes the pointer's route.
    // OnButtonClick called directly skips that route, which the free-ride check needs because its
    // button is hidden.
    void Choose(TrackRaceType type)
    {
        screens.Menu().Drive().Click(*Popup().ButtonFor(static_cast<int>(type))->GetGameObject());
        screens.Settle();
    }
    /// Opens the popup modally; the result lands in `result` once it closes.
    void OpenModal(std::shared_ptr<Popup::IParameters> parameters)
    {
        // Both fields are cleared before the task starts. A test that opens the popup twice would
        // otherwise read the first opening's outcome as the second's.
        result.reset();
        done = false;
        screens.Manager().StartTask(Modal(std::move(parameters)));
        screens.Settle();
    }
    // Runs as a task because the await ends only when the popup closes. The test goes on in the
    // meantime and can look at the open popup.
    engine::Task<void> Modal(std::shared_ptr<Popup::IParameters> parameters)
    {
        result = co_await screens.Manager().DisplayPopupModal(typeid(RaceTypePopup), std::move(parameters));
        // Set after the await, so it separates the two cases in which `result` is null: still open
        // (false) and closed without a choice (true).
        done = true;
    }

    CourseScreens screens;
    std::shared_ptr<Popup::IResult> result;
    bool done = false;
};

TEST_F(OptionPopupsTest, WithoutParametersFreeRideIsHiddenCancellingAllowedAndOnlyAResultComesBack)
{
    OpenModal(nullptr);
    ASSERT_TRUE(Popup().IsOpeningOrOpen());
    EXPECT_FALSE(Popup().FreeOption->IsActiveSelf());
    EXPECT_TRUE(Popup().AllowCancel);
    screens.Menu().Snapshot("popup_racetype");
    // The hidden button cannot be clicked, so the handler is called directly. It has to turn the
    // type down itself and leave the popup open.
    Popup().OnButtonClick(static_cast<int>(TrackRaceType::Free));
    screens.Settle();
    EXPECT_TRUE(Popup().IsOpeningOrOpen()) << "free ride is not offered";
    Choose(TrackRaceType::SuperG);
    ASSERT_TRUE(done);
    auto* choice = dynamic_cast<RaceTypePopup::Result*>(result.get());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->RaceType, TrackRaceType::SuperG);

    // The second opening starts from cleared fields, so `done` with a null `result` can only come
    // from this Escape.
    OpenModal(nullptr);
    screens.Menu().Drive().Key(engine::KeyCode::Escape);
    screens.Settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, nullptr);
}

TEST_F(OptionPopupsTest, TheEditorsPopupCannotBeCancelledAndCallsBackAfterClosing)
{
    std::vector<TrackRaceType> called;
    bool closedBeforeCallback = false;
    auto parameters = std::make_shared<RaceTypePopup::Parameters>(false, false,
                                                                  [&](TrackRaceType type)
                                                                  {
                                                                      // Evaluated while the callback runs and stored for
                                                                      // later. A check made after Choose would find the
                                                                      // popup closed in either order.
                                                                      closedBeforeCallback = !Popup().IsOpeningOrOpen();
                                                                      called.push_back(type);
                                                                  });
    OpenModal(parameters);
    screens.Menu().Drive().Key(engine::KeyCode::Escape);
    screens.Settle();
    // Cancel is called directly as well as through Escape, so both ways out have to respect the
    // rule. The modal task is still waiting after them, hence `done` stays false.
    Popup().Cancel();
    screens.Settle();
    EXPECT_TRUE(Popup().IsOpeningOrOpen());
    EXPECT_FALSE(done);
    Choose(TrackRaceType::Downhill);
    // Comparing the whole vector proves exactly one call. A call caused by the refused cancels
    // would add an entry.
    EXPECT_EQ(called, std::vector<TrackRaceType>{TrackRaceType::Downhill});
    EXPECT_TRUE(closedBeforeCallback);
}

// Either flag alone unlocks slalom: {true, false} and {false, true} return a result, {false,
// false} shows the error message. The table does not try both flags together.
TEST_F(OptionPopupsTest, SlalomIsForTestersAndDevelopmentBuilds)
{
    struct Case
    {
        bool tester;
        bool development;
        bool chosen;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        screens.Player->Tester = c.tester;
        engine::Platform::Get().SetDevelopmentBuild(c.development);
        OpenModal(nullptr);
        Choose(TrackRaceType::Slalom);
        if (c.chosen)
        {
            ASSERT_TRUE(done) << c.tester << c.development;
            auto* choice = dynamic_cast<RaceTypePopup::Result*>(result.get());
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->RaceType, TrackRaceType::Slalom);
        }
        else
        {
            auto* message = screens.Manager().GetPopup<ErrorMessagePopup>();
            ASSERT_TRUE(message->IsOpeningOrOpen());
            EXPECT_EQ(message->MessageText->GetText(), RaceTypePopup::SLALOM_NOT_AVAILABLE);
            // The message is confirmed first, and then the race type popup underneath must still
            // be open with its task waiting.
            screens.Menu().Drive().Click(*message->ButtonOk->GetGameObject());
            screens.Settle();
            EXPECT_TRUE(Popup().IsOpeningOrOpen()) << "the popup stays open";
            EXPECT_FALSE(done);
            // Closes the popup that the refusal left open, so that the next case opens it afresh.
            Popup().Cancel();
            screens.Settle();
        }
    }
    // The platform object is shared by the whole process, so the flag is put back for the tests
    // that follow.
    engine::Platform::Get().SetDevelopmentBuild(false);
}

TEST_F(OptionPopupsTest, FilterAndWeatherCloseWithTheirResultThenCallBack)
{
    std::vector<std::string> order;
    auto* filter = screens.Manager().GetPopup<menu::TrackFilterPopup>();
    screens.Manager().OpenPopup(typeid(menu::TrackFilterPopup),
                                std::make_shared<menu::TrackFilterPopup::Parameters>(
                                    [&](TrackFilter chosen)
                                    {
                                        // Reads the popup's stored result from inside the
                                        // callback. If the callback ran before the result was
                                        // stored, the first entry would be "no result".
                                        auto* r = dynamic_cast<menu::TrackFilterPopup::Result*>(filter->GetResult().get());
                                        order.push_back(r != nullptr && r->Filter == chosen ? "result" : "no result");
                                        order.push_back(std::to_string(static_cast<int>(chosen)));
                                    }));
    screens.Settle();
    screens.Menu().Snapshot("popup_filter");
    screens.Menu().Drive().Click(*filter->ButtonFor(static_cast<int>(TrackFilter::Favourites))->GetGameObject());
    screens.Settle();
    // "4" is the number of TrackFilter::Favourites. Two entries in total also show that the
    // callback ran once.
    EXPECT_EQ(order, (std::vector<std::string>{"result", "4"}));
    // ButtonFor answers null for an option this popup does not offer, so its return value needs a
    // check before use when the option may be missing.
    EXPECT_EQ(filter->ButtonFor(static_cast<int>(TrackFilter::Challenge)), nullptr) << "no competition filter here";

    auto* weather = screens.Manager().GetPopup<menu::WeatherSelectionPopup>();
    std::vector<WeatherType> weathers;
    screens.Manager().OpenPopup(typeid(menu::WeatherSelectionPopup),
                                std::make_shared<menu::WeatherSelectionPopup::Parameters>(
                                    [&](WeatherType chosen) { weathers.push_back(chosen); }));
    screens.Settle();
    screens.Menu().Drive().Click(*weather->ButtonFor(static_cast<int>(WeatherType::Ice))->GetGameObject());
    screens.Settle();
    // Here the chosen value and the single call are checked; the callback does not look at the
    // stored result as the filter's does.
    EXPECT_EQ(weathers, std::vector<WeatherType>{WeatherType::Ice});
}

} // namespace
} // namespace korveld::menutest
