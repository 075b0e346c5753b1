/*
 * Plays scripted mouse, touch, keyboard and gamepad input through the event system and checks who
 * receives what. Widgets bundles a test host, an input driver and a canvas; a test adds controls,
 * runs a frame, queues input and then plays it with Frame or Flush before checking. Buttons report
 * through click counters and selection states, while a Recorder on an object notes the pointer and
 * gesture events that reach it. Queued input has no effect until frames run, so a check placed
 * before them would see the old state.
 */
#include "engine/ui/EventSystem.h"

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korveld::engine;
using korveld::uitest::UiDriver;
using korveld::uitest::UiTestHost;

namespace
{
/// Writes the name of every event it receives.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler,
                 public ILongPressHandler,
                 public IPinchHandler,
                 public IRotateHandler
{
public:
    void OnPointerEnter(PointerEventData&) override { events.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { events.push_back("exit"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
    // Adds up the movement and leaves the event list alone, so a test can compare the total
    // distance however many frames the drag took.
    void OnDrag(PointerEventData& data) override { dragged = dragged + data.delta; }
    void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
    void OnScroll(PointerEventData& data) override { scrolled += data.scrollDelta.y; }
    void OnLongPress(PointerEventData&) override { events.push_back("long"); }
    // Keeps the latest total and does not multiply or add, because the event already carries the
    // change since the gesture began. The same goes for the rotation.
    void OnPinch(GestureEventData& data) override { scale = data.totalScale; }
    void OnRotate(GestureEventData& data) override { rotation = data.totalRotation; }

    // In order of arrival, so tests can check the sequence as well as the counts.
    std::vector<std::string> events;
    Vector2 dragged;
    float scrolled = 0.0f;
    // 1 stands for no change in size, as 0 does for the rotation.
    float scale = 1.0f;
    float rotation = 0.0f;
};

struct Widgets
{
    // The host must stay the first member: the driver and the canvas are initialised from it, in
    // the order of declaration.
    UiTestHost host{800, 600};
    UiDriver drive{host};
    Canvas& canvas = host.MakeCanvas();

    // Without a parent the button goes directly on the canvas. The position counts from the
    // parent's centre, so (0, 0) on the 800 × 600 screen is the point (400, 300).
    Button& MakeButton(const std::string& name, const Vector2& position, GameObject* parent = nullptr)
    {
        RectTransform& rt =
            host.MakeRect(parent != nullptr ? *parent : *canvas.GetGameObject(), name, Vector2(100.0f, 40.0f), position);
        rt.GetGameObject()->AddComponent<Image>();
        return *rt.GetGameObject()->AddComponent<Button>();
    }
    GameObject* Selected() const { return EventSystem::Current()->GetCurrentSelectedGameObject(); }
};
} // namespace

TEST(EventSystem, MouseHoversPressesAndClicksButtonsWithTheirStates)
{
    Widgets w;
    Button& ok = w.MakeButton("Ok", Vector2(0.0f, 0.0f));
    Button& off = w.MakeButton("Off", Vector2(0.0f, 100.0f));
    off.SetInteractable(false);
    int clicks = 0, offClicks = 0;
    ok.OnClick().AddListener([&clicks] { ++clicks; });
    off.OnClick().AddListener([&offClicks] { ++offClicks; });
    w.host.Frame();
    EXPECT_EQ(off.GetSelectionState(), Selectable::SelectionState::Disabled);

    w.drive.MoveTo(*ok.GetGameObject());
    w.host.Flush();
    EXPECT_EQ(ok.GetSelectionState(), Selectable::SelectionState::Highlighted);
    // Press and release are scripted one frame at a time, so that the Pressed state between them
    // can be checked. A complete click from the driver would pass over it.
    w.host.Script().AddFrame().Hold(KeyCode::Mouse0);
    w.host.Frame();
    EXPECT_EQ(ok.GetSelectionState(), Selectable::SelectionState::Pressed);
    // Selection comes with the press and does not wait for the release.
    EXPECT_EQ(w.Selected(), ok.GetGameObject());
    w.host.Script().AddFrame().Release(KeyCode::Mouse0);
    w.host.Frame();
    EXPECT_EQ(clicks, 1);
    // The pointer is still over the button, so Selected takes precedence over Highlighted.
    EXPECT_EQ(ok.GetSelectionState(), Selectable::SelectionState::Selected);

    // Released outside: no click. Disabled: nothing at all.
    w.host.Script().AddFrame().Hold(KeyCode::Mouse0);
    // The point is near a corner of the screen, far from the button at its centre, so the release
    // below no longer happens over what was pressed.
    w.host.Script().AddFrame().MouseAt(Vector2(10.0f, 10.0f));
    w.host.Script().AddFrame().Release(KeyCode::Mouse0);
    w.drive.Click(*off.GetGameObject());
    w.host.Flush(1);
    // Still the one click from before: a press alone is not enough.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(offClicks, 0);
    // Pressing on nothing clears the selection.
    EXPECT_EQ(w.Selected(), nullptr);
}

TEST(EventSystem, DragStartsBeyondTheThresholdAndCancelsTheClickBelow)
{
    Widgets w;
    RectTransform& list = w.host.MakeRect(*w.canvas.GetGameObject(), "List", Vector2(300.0f, 300.0f));
    list.GetGameObject()->AddComponent<Image>();
    Recorder* recorder = list.GetGameObject()->AddComponent<Recorder>();
    // The row is a child of the list and the Recorder sits on the list. Presses start on the row,
    // so clicks belong to the row while drags and scrolling have to travel up to its parent.
    Button& row = w.MakeButton("Row", Vector2(), list.GetGameObject());
    int clicks = 0;
    row.OnClick().AddListener([&clicks] { ++clicks; });
    w.host.Frame();

    const Vector2 start = UiDriver::CenterOf(*row.GetGameObject());
    w.drive.Drag(start, Vector2(0.0f, 5.0f), 2); // inside the 10 px threshold: a click
    w.host.Flush();
    EXPECT_EQ(clicks, 1);
    // 60 px in six moves, well beyond the threshold, so this press must end as a drag and leave
    // the click count at 1.
    w.drive.Drag(start, Vector2(0.0f, 60.0f), 6);
    w.host.Flush();
    EXPECT_EQ(clicks, 1);
    // One begin and one end over both gestures, so the short 5 px movement before raised neither.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "begin"), 1);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "end"), 1);
    EXPECT_NEAR(recorder->dragged.y, 60.0f, 0.5f); // the move that crosses the threshold is dragged too

    // Scrolled over the row, but received by the list that holds it.
    w.drive.Scroll(start, 2.0f);
    w.host.Flush();
    EXPECT_FLOAT_EQ(recorder->scrolled, 2.0f);
}

TEST(EventSystem, TouchTapsLongPressesAndTwoFingerGestures)
{
    Widgets w;
    // The button spans -250 to -150 and the map 50 to 350 across the canvas, so touches meant for
    // one cannot reach the other.
    Button& button = w.MakeButton("Tap", Vector2(-200.0f, 0.0f));
    int clicks = 0;
    button.OnClick().AddListener([&clicks] { ++clicks; });
    RectTransform& map = w.host.MakeRect(*w.canvas.GetGameObject(), "Map", Vector2(300.0f, 300.0f), Vector2(200.0f, 0.0f));
    map.GetGameObject()->AddComponent<Image>();
    Recorder* recorder = map.GetGameObject()->AddComponent<Recorder>();
    w.host.Frame();

    w.drive.Tap(*button.GetGameObject());
    w.host.Flush();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.GetSelectionState(), Selectable::SelectionState::Selected); // a lifted finger hovers nothing

    const Vector2 centre = UiDriver::CenterOf(map);
    w.drive.Hold(centre, 20); // a third of a second: a plain click
    w.drive.Hold(centre, 40); // two thirds: a long press, no click
    w.host.Flush();
    // The two holds give one click and one long press between them: a press that has become long
    // no longer clicks when it ends.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "click"), 1);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "long"), 1);

    // The fingers go from 100 to 200 apart, a scale of 200 / 100 = 2, while turning by 30 degrees.
    w.drive.Pinch(centre, 100.0f, 200.0f, 30.0f);
    w.host.Flush();
    EXPECT_NEAR(recorder->scale, 2.0f, 0.01f);
    EXPECT_NEAR(recorder->rotation, 30.0f, 0.1f);
    // Still the single click of the short hold, so lifting two fingers after a gesture does not
    // count as a tap.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "click"), 1);
}

TEST(EventSystem, KeyboardAndGamepadNavigateSubmitAndCancel)
{
    Widgets w;
    // A 2 x 2 grid in hierarchy order A B / C D, and E far right with explicit navigation to A.
    Button& a = w.MakeButton("A", Vector2(-100.0f, 50.0f));
    Button& b = w.MakeButton("B", Vector2(100.0f, 50.0f));
    Button& c = w.MakeButton("C", Vector2(-100.0f, -50.0f));
    Button& d = w.MakeButton("D", Vector2(100.0f, -50.0f));
    Button& e = w.MakeButton("E", Vector2(330.0f, 50.0f));
    // Names a target for left and for no other direction. By position, left of E would be B at x =
    // 100, so arriving at A shows that the explicit target wins.
    Navigation explicitNav;
    explicitNav.mode = Navigation::Mode::Explicit;
    explicitNav.selectOnLeft = &a;
    e.SetNavigation(explicitNav);
    std::string pressed;
    for (Button* button : {&a, &b, &c, &d, &e})
    {
        // The button pointer is captured by value because the loop variable is gone when the click
        // comes. The string is shared, so it records the presses of all five in order.
        button->OnClick().AddListener([&pressed, button] { pressed += button->GetName(); });
    }
    int cancels = 0;
    // Called when a cancel finds nothing that handles it, as with the plain button selected at the
    // end.
    EventSystem::Current()->UnhandledCancelHooks().Add([&cancels] { ++cancels; });
    w.host.Frame();

    struct Step
    {
        const char* what;
        std::function<void()> input;
        const Button* expected;
    };
    // Each step starts from the control the previous one selected, so the order of the rows
    // matters. Arrows, stick and d-pad move by position, while Tab follows the hierarchy: from B,
    // Tab goes to C, but right goes to E.
    const Step steps[] = {
        {"first move selects the first control", [&] { w.drive.Key(KeyCode::DownArrow); }, &a},
        {"right", [&] { w.drive.Key(KeyCode::RightArrow); }, &b},
        {"down", [&] { w.drive.Key(KeyCode::DownArrow); }, &d},
        {"left", [&] { w.drive.Key(KeyCode::LeftArrow); }, &c},
        {"stick up", [&] { w.drive.Axis("Y1A2", -0.9f); }, &a},
        {"d-pad right", [&] { w.drive.GamepadButton(14); }, &b},
        {"tab", [&] { w.drive.Key(KeyCode::Tab); }, &c},
        {"shift-tab", [&] { w.drive.KeyWith(KeyCode::LeftShift, KeyCode::Tab); }, &b},
        {"right to E", [&] { w.drive.Key(KeyCode::RightArrow); }, &e},
        {"explicit left", [&] { w.drive.Key(KeyCode::LeftArrow); }, &a},
        {"down from A", [&] { w.drive.Key(KeyCode::DownArrow); }, &c},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.input();
        // Played step by step, so that each selection is checked before the next input moves it.
        w.host.Flush();
        EXPECT_EQ(w.Selected(), step.expected->GetGameObject());
    }
    w.drive.Key(KeyCode::Return);
    w.drive.GamepadButton(0);
    w.drive.Key(KeyCode::Escape);
    w.host.Flush();
    // C is selected after the last step. Return and gamepad button 0 each press it once.
    EXPECT_EQ(pressed, "CC");
    EXPECT_EQ(cancels, 1);
}

TEST(EventSystem, ThreeDObjectsGetPointerEventsUnlessTheInterfaceCoversThem)
{
    Widgets w;
    GameObject* cameraObject = w.host.GetScene().CreateGameObject("Camera");
    cameraObject->AddComponent<Camera>();
    cameraObject->AddComponent<PhysicsRaycaster>();
    // Ten metres in front of the cube at the origin, so the middle of the screen points at it.
    cameraObject->GetTransform()->SetPosition(Vector3(0.0f, 0.0f, -10.0f));
    GameObject* cube = w.host.GetScene().CreateGameObject("Cube");
    cube->AddComponent<BoxCollider>()->SetSize(Vector3(2.0f, 2.0f, 2.0f));
    Recorder* recorder = cube->AddComponent<Recorder>();
    w.host.Frame(); // colliders reach the physics world in the fixed step
    w.host.Frame();

    w.drive.MoveTo(Vector2(400.0f, 300.0f));
    w.drive.Click(Vector2(400.0f, 300.0f));
    // Away from the cube, which has to produce the exit event.
    w.drive.MoveTo(Vector2(10.0f, 10.0f));
    w.host.Flush();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"enter", "click", "exit"}));

    recorder->events.clear();
    // The button sits at the canvas centre, between the pointer and the cube.
    w.MakeButton("Cover", Vector2());
    w.drive.MoveTo(Vector2(400.0f, 300.0f));
    w.host.Flush();
    // Not even an enter arrives: the interface takes the pointer before the object behind it is
    // considered.
    EXPECT_TRUE(recorder->events.empty());
    // True because of the button, so game code can tell that the pointer is in use by the
    // interface.
    EXPECT_TRUE(EventSystem::Current()->IsPointerOverGameObject());
}
