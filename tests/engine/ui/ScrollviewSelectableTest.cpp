/*
 * Checks a selectable that turns arrow keys into scroll events while it holds the selection. Keys
 * are sent through the UI driver, and listeners on the two events count what arrives, first with a
 * neighbour selected and then with the list itself.
 */
#include "engine/ui/ScrollviewSelectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiDriver;
using korveld::uitest::UiTestHost;

TEST(ScrollviewSelectable, ArrowKeysScrollOnlyWhileSelected)
{
    UiTestHost host;
    Canvas& canvas = host.MakeCanvas();
    RectTransform& list = host.MakeRect(*canvas.GetGameObject(), "List", Vector2(300.0f, 300.0f));
    auto* scroll = list.GetGameObject()->AddComponent<ScrollviewSelectable>();
    // A neighbour the arrows would otherwise move the selection to.
    RectTransform& below = host.MakeRect(*canvas.GetGameObject(), "Below", Vector2(300.0f, 40.0f),
                                         Vector2(0.0f, -250.0f));
    auto* other = below.GetGameObject()->AddComponent<Selectable>();
    int down = 0;
    int up = 0;
    scroll->OnKeyboardScrollDown().AddListener([&] { ++down; });
    scroll->OnKeyboardScrollUp().AddListener([&] { ++up; });
    host.Frame();

    UiDriver driver(host);
    other->Select();
    host.Frame();
    driver.Key(KeyCode::DownArrow);
    host.Flush(1);
    EXPECT_EQ(down + up, 0) << "not selected: no scrolling";

    scroll->Select();
    host.Frame();
    driver.Key(KeyCode::DownArrow).Key(KeyCode::RightArrow).Key(KeyCode::UpArrow).Key(KeyCode::LeftArrow);
    host.Flush(1);
    // Down and Right count as scrolling down, Up and Left as scrolling up, so each counter gets
    // two.
    EXPECT_EQ(down, 2);
    EXPECT_EQ(up, 2);
    // The list must keep the selection although a selectable neighbour lies below it. Had the
    // first key moved the selection there, the later keys would have missed the list.
    EXPECT_EQ(EventSystem::Current()->GetCurrentSelectedGameObject(), list.GetGameObject());
}
