// The splash cover, in the menu the content builder writes.
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/core/MenuManager.h"
#include "game/menu/main/SplashPopup.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

// Opens the splash cover with good and with foreign parameters on a complete menu. This type
// stands for the foreign kind: it is a valid popup parameter object, but not the one the splash
// expects.
struct OtherParameters : Popup::IParameters
{
};

TEST(SplashPopupTest, ShowsItsTextsAndCoversWithoutThemForOtherParameters)
{
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    ASSERT_TRUE(menu.Settle());
    MenuManager& manager = menu.Menu();
    auto* splash = manager.GetPopup<SplashPopup>();
    ASSERT_NE(splash, nullptr);
    engine::LogCapture log;
    // Leaves texts behind, so the empty text expected after the next opening shows that old ones
    // are cleared.
    manager.OpenPopup(typeid(SplashPopup), std::make_shared<SplashPopup::Parameters>(nullptr, "old", "old"));
    manager.ClosePopup(typeid(SplashPopup));
    manager.OpenPopup(typeid(SplashPopup), std::make_shared<OtherParameters>());
    EXPECT_TRUE(splash->IsOpeningOrOpen());
    EXPECT_EQ(splash->TextTop->GetText(), "");
    EXPECT_TRUE(log.Contains("splash popup: invalid parameters"));
    manager.ClosePopup(typeid(SplashPopup));
    manager.OpenPopup(typeid(SplashPopup), std::make_shared<SplashPopup::Parameters>(nullptr, "Loading the race",
                                                                                     "Downhill, Sun"));
    // IsOpeningOrOpen already holds right after OpenPopup, but IsOpen is checked only once the
    // frames of the opening have run.
    menu.Flush();
    EXPECT_TRUE(splash->IsOpen());
    EXPECT_EQ(splash->TextTop->GetText(), "Loading the race");
    EXPECT_EQ(splash->TextBottom->GetText(), "Downhill, Sun");
    menu.Snapshot("splash_popup");
    manager.ClosePopup(typeid(SplashPopup));
    // No Flush comes before this check: the cover has to be gone at once.
    EXPECT_FALSE(splash->IsVisible());
}

} // namespace
} // namespace korveld::menu
