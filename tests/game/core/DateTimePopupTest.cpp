// The date and time popup on the menu interface the content builder writes
// (build/<preset>/artifacts/ui/popup_datetime.png).

#include "game/core/DateTimePopup.h"

#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "game/core/HelpPopup.h"
#include "game/core/LoadingPopup.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

#include <optional>

namespace korveld::menutest
{
namespace
{

// Seconds and milliseconds are zero, because the picker's value goes no finer than minutes.
DateTime Utc(int year, int month, int day, int hour, int minute)
{
    return DateTime::FromParts(year, month, day, hour, minute, 0, 0, DateTimeKind::Utc).Value();
}

// Converts to local time as the popup does, so the expectations hold in whatever time zone the
// test runs.
engine::DatePicker::Value Shown(const DateTime& utc)
{
    const DateTime::Parts local = utc.ToLocalTime().ToParts();
    return {local.year, local.month, local.day, local.hour, local.minute};
}

class DateTimePopupTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running on a menu that is not ready.
    void SetUp() override { ASSERT_TRUE(menu.Settle()); }

    DateTimePopup* Open(DateTime initial, DateTime minimum)
    {
        auto* popup = manager.OpenPopup<DateTimePopup>(std::make_shared<DateTimePopup::Parameters>(
            initial, minimum, [this](const DateTime& value) { reported = value; }));
        // Lets the menu process the opening before the test looks at the popup or clicks in it.
        menu.Flush();
        return popup;
    }

    MenuTestHost menu;
    // Bound to the menu above, so it must stay declared after it.
    MenuManager& manager = menu.Menu();
    // Empty until the popup calls back, which tells "nothing reported" apart from any date.
    std::optional<DateTime> reported;
};

} // namespace

TEST_F(DateTimePopupTest, AnInitialValueBeforeTheMinimumIsRaisedAndCancelReportsNothing)
{
    // The initial 10 January lies before this minimum of 1 February 08:30, so the picker must show
    // the minimum.
    const DateTime minimum = Utc(2027, 2, 1, 8, 30);
    DateTimePopup* popup = Open(Utc(2027, 1, 10, 12, 0), minimum);
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(popup->DateTimePicker->GetValue(), Shown(minimum)) << "shown in local time";
    menu.Snapshot("popup_datetime");

    menu.Drive().Click(*popup->ButtonCancel->GetGameObject());
    menu.Flush();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(popup->GetResult(), nullptr);
    EXPECT_FALSE(reported.has_value()) << "the caller's date stays as it was";
}

TEST_F(DateTimePopupTest, DoneAnswersThePickedValueInUniversalTime)
{
    const DateTime initial = Utc(2027, 2, 10, 18, 45);
    DateTimePopup* popup = Open(initial, Utc(2027, 2, 1, 0, 0));
    EXPECT_EQ(popup->DateTimePicker->GetValue(), Shown(initial)) << "a later initial value is kept";
    // One day on and one minute back with the picker's buttons (the minimum does not limit the picker).
    menu.Drive().Click(*popup->DateTimePicker->UpButtons[0]->GetGameObject());
    // Button 0 is the day and button 4 the minute; this is not the order of the picker's Value,
    // which begins with the year.
    menu.Drive().Click(*popup->DateTimePicker->DownButtons[4]->GetGameObject());
    menu.Flush();
    menu.Drive().Click(*popup->ButtonDone->GetGameObject());
    menu.Flush();
    // 10 February 18:45 becomes 11 February 18:44. The buttons change local time and this sum is
    // in universal time, so both agree as long as the local offset is the same on both days.
    const DateTime expected = initial.AddDays(1).AddSeconds(-60);
    // The cast gives null for a result of another type, which the assertion catches before it is
    // used.
    const auto* result = dynamic_cast<const DateTimePopup::Result*>(popup->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->DateTime, expected);
    EXPECT_EQ(result->DateTime.kind, DateTimeKind::Utc);
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(*reported, expected);
}

TEST_F(DateTimePopupTest, HelpOpensItsCategoryAndWrongParametersStayClosed)
{
    DateTimePopup* popup = Open(Utc(2027, 2, 10, 18, 45), Utc(2027, 2, 1, 0, 0));
    menu.Drive().Click(*popup->ButtonHelp->GetGameObject());
    menu.Flush();
    ASSERT_TRUE(manager.IsPopupOpen(typeid(HelpPopup)));
    // Closes the help and the date popup, so that the last check starts with neither on screen.
    manager.ClosePopups();

    // Opened by type id, the popup can be handed another popup's parameters, which the typed call
    // in Open does not do. It must then stay hidden.
    manager.OpenPopup(typeid(DateTimePopup), std::make_shared<LoadingPopup::Parameters>("x"));
    menu.Flush();
    EXPECT_FALSE(popup->IsVisible());
}

} // namespace korveld::menutest
