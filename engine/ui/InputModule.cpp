/*
 * Turns the polled state of keyboard, joysticks, mouse and touches into calls on the event handler
 * interfaces of scene objects. A frame runs in a fixed order: the selected object's update, then
 * navigation unless that update was used, then either touches with their two-finger gesture or the
 * mouse. Mouse buttons and fingers share the same steps, each with a PointerEventData kept between
 * frames in mPointers. Press, hover, drag and long press hand over to each other through its
 * fields, such as eligibleForClick, dragging and pointerPress. mNow is read once at the start of
 * the frame and serves all timing tests.
 */
#include "engine/ui/InputModule.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
constexpr float DEGREES_PER_RADIAN = 57.2957795f;
/// Game-controller d-pad buttons in the joystick button numbering (SDL's order): up, down, left, right.
constexpr int DPAD_UP = 11;
constexpr int DPAD_DOWN = 12;
constexpr int DPAD_LEFT = 13;
constexpr int DPAD_RIGHT = 14;
/// Gamepad buttons for submit and cancel (A and B).
constexpr int BUTTON_SUBMIT = 0;
constexpr int BUTTON_CANCEL = 1;

// Returns null at the top of a tree, which ends the upward walks below. `object` itself must not
// be null.
GameObject* ParentOf(GameObject* object)
{
    Transform* parent = object->GetTransform()->GetParent();
    return parent != nullptr ? parent->GetGameObject() : nullptr;
}

bool IsAncestorOrSelf(GameObject* ancestor, GameObject* object)
{
    for (GameObject* o = object; o != nullptr; o = ParentOf(o))
    {
        if (o == ancestor)
        {
            return true;
        }
    }
    return false;
}

// Walks up from `a` and returns the first object that also contains `b`, so the result is the
// deepest shared one and may be `a` or `b` itself. For Panel/Button and Panel/List/Row it is
// Panel; objects in separate trees give null.
GameObject* CommonRoot(GameObject* a, GameObject* b)
{
    for (GameObject* o = a; o != nullptr; o = ParentOf(o))
    {
        if (IsAncestorOrSelf(o, b))
        {
            return o;
        }
    }
    return nullptr;
}

float AngleOf(const Vector2& v)
{
    return std::atan2(v.y, v.x) * DEGREES_PER_RADIAN;
}

/// Difference of two angles in degrees, in -180..180.
float AngleDelta(float from, float to)
{
    // fmod leaves less than a full turn either way, so one correction is enough: from 170 to -170
    // gives -340, then 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

bool AnyJoystickButtonDown(int button)
{
    return Input::GetKeyDown(JoystickButtonKey(0, button));
}
} // namespace

InputModule::InputModule(EventSystem& system) : mSystem(system) {}

void InputModule::Reset()
{
    // Hovered objects get their exit calls while the pointer data still exists; clearing the map
    // first would leave them hovered.
    for (auto& [id, data] : mPointers)
    {
        (void)id;
        HandlePointerExitAndEnter(data, nullptr);
    }
    mPointers.clear();
    mGesture = Gesture();
    mMove = KeyRepeat();
    mTab = KeyRepeat();
    // The next mouse frame then reports a zero delta instead of a jump from an old position, and
    // counts as mouse activity.
    mMouseSeen = false;
}

// Mouse buttons have the ids -1, -2 and -3, touches their finger id. Unknown ids give null. The
// result points into mPointers, so it is valid only until that touch lifts or Reset runs.
const PointerEventData* InputModule::Pointer(int pointerId) const
{
    auto it = mPointers.find(pointerId);
    return it != mPointers.end() ? &it->second : nullptr;
}

// Finds the pointer's entry again instead of rebuilding it, because callers take the frame's delta
// from the position the previous frame left there, and presses and clicks span several frames.
PointerEventData& InputModule::PointerFor(int id)
{
    auto it = mPointers.find(id);
    if (it == mPointers.end())
    {
        it = mPointers.emplace(id, PointerEventData(&mSystem)).first;
        it->second.pointerId = id;
    }
    it->second.Reset();
    return it->second;
}

void InputModule::Raycast(PointerEventData& data)
{
    mSystem.RaycastAll(data, mResults);
    // An empty result list stores a default result, so no hit from an earlier frame lingers.
    data.pointerCurrentRaycast = mResults.empty() ? RaycastResult() : mResults.front();
}

void InputModule::Process()
{
    mNow = Time::Current().UnscaledTime();
    // Released keys end their repeats even in frames whose navigation the selected object used up, so the next
    // press fires at once.
    if (!Input::GetKey(KeyCode::Tab))
    {
        mTab.Release();
    }
    // The dead zone is already applied here, so a stick resting inside it counts as released.
    // Opposite keys held together cancel to zero and end the repeat too.
    if (ReadMove().SqrMagnitude() == 0.0f)
    {
        mMove.Release();
    }
    // The selected object sees the frame first. If it uses the event, the same keys do not also
    // navigate, submit or cancel.
    bool used = false;
    ProcessSelected(used);
    if (mSystem.mSendNavigationEvents && !used)
    {
        ProcessNavigation();
    }
    if (Input::TouchCount() > 0)
    {
        mTouchMode = true;
        ProcessTouches();
        ProcessGesture();
        // Kept up to date during touches, so that the place where the simulated mouse ends up is
        // not taken for movement once the fingers are gone.
        mLastMouse = Input::MousePosition();
    }
    else
    {
        // Without this, two later fingers with the same ids would continue the old gesture and be
        // measured against its distances.
        if (mGesture.active)
        {
            mGesture = Gesture();
        }
        // After touches, the mouse the system simulates from them stays where the finger left it; it takes over
        // only once it moves or clicks on its own.
        const Vector2 mouse = Input::MousePosition();
        const bool mouseActive = !mMouseSeen || mouse != mLastMouse || Input::GetMouseButtonDown(0) ||
                                 Input::GetMouseButtonDown(1) || Input::GetMouseButtonDown(2) ||
                                 Input::MouseScrollDelta().SqrMagnitude() > 0.0f;
        if (mouseActive)
        {
            mTouchMode = false;
        }
        // mTouchMode stays false until another touch arrives, so after one movement or click the
        // mouse is also processed in frames where it rests.
        if (!mTouchMode && Input::Capabilities().mousePresent)
        {
            ProcessMouse();
        }
        mLastMouse = mouse;
    }
}

// Writes `used` only when something is selected, so the caller must initialise it.
void InputModule::ProcessSelected(bool& used)
{
    GameObject* selected = mSystem.GetCurrentSelectedGameObject();
    if (selected == nullptr)
    {
        return;
    }
    BaseEventData data(&mSystem);
    ExecuteEvents::Execute<IUpdateSelectedHandler>(selected,
                                                   [&data](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    used = data.IsUsed();
}

// Sums arrow keys, d-pad and sticks, then clamps each axis. The right arrow together with a stick
// at 0.8 gives 1.8, clamped to 1.
Vector2 InputModule::ReadMove() const
{
    float x = 0.0f;
    float y = 0.0f;
    if (Input::GetKey(KeyCode::LeftArrow))
        x -= 1.0f;
    if (Input::GetKey(KeyCode::RightArrow))
        x += 1.0f;
    if (Input::GetKey(KeyCode::UpArrow))
        y += 1.0f;
    if (Input::GetKey(KeyCode::DownArrow))
        y -= 1.0f;
    if (Input::GetKey(JoystickButtonKey(0, DPAD_LEFT)))
        x -= 1.0f;
    if (Input::GetKey(JoystickButtonKey(0, DPAD_RIGHT)))
        x += 1.0f;
    if (Input::GetKey(JoystickButtonKey(0, DPAD_UP)))
        y += 1.0f;
    if (Input::GetKey(JoystickButtonKey(0, DPAD_DOWN)))
        y -= 1.0f;
    // The dead zone is tested for each axis on its own: a stick at (0.9, 0.4) adds only its x,
    // which keeps slightly slanted pushes straight.
    for (int joystick = 1; joystick <= NAVIGATION_JOYSTICKS; ++joystick)
    {
        const float ax = Input::GetAxisRaw(Input::JoystickAxisName(joystick, 1));
        // Sticks report down as positive.
        const float ay = -Input::GetAxisRaw(Input::JoystickAxisName(joystick, 2));
        if (std::fabs(ax) > NAVIGATION_DEAD_ZONE)
            x += ax;
        if (std::fabs(ay) > NAVIGATION_DEAD_ZONE)
            y += ay;
    }
    return Vector2(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f));
}

// mRepeatRate is passed as the interval in seconds, so a larger value repeats more slowly.
bool InputModule::Fires(KeyRepeat& repeat, int key, bool held)
{
    return repeat.Fires(held, mNow, mSystem.mRepeatDelay, mSystem.mRepeatRate, key);
}

// A Tab step or a move that fires ends the method, so submit and cancel wait for a frame without
// one. Between two repeats a held key does not fire, and submit and cancel get through.
void InputModule::ProcessNavigation()
{
    GameObject* selected = mSystem.GetCurrentSelectedGameObject();

    // Tab and Shift+Tab walk the controls in hierarchy order.
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    // Shift is part of the repeat's key, so pressing or releasing it while Tab is held fires at
    // once in the new direction.
    if (Fires(mTab, shift ? 1 : 0, Input::GetKey(KeyCode::Tab)))
    {
        const Selectable* from = selected != nullptr ? selected->GetComponent<Selectable>() : nullptr;
        if (Selectable* next = Selectable::FindNextInTabOrder(from, shift))
        {
            next->Select();
        }
        return;
    }

    const Vector2 move = ReadMove();
    MoveDirection direction = MoveDirection::None;
    if (std::fabs(move.x) > 0.0f || std::fabs(move.y) > 0.0f)
    {
        // The larger component decides and a tie goes to the horizontal: (1, -1) moves right,
        // (0.6, -0.8) moves down.
        direction = std::fabs(move.x) >= std::fabs(move.y)
                        ? (move.x > 0.0f ? MoveDirection::Right : MoveDirection::Left)
                        : (move.y > 0.0f ? MoveDirection::Up : MoveDirection::Down);
    }
    // The direction is the repeat's key, so swinging from right to up fires immediately instead of
    // waiting for the running delay.
    if (Fires(mMove, static_cast<int>(direction), direction != MoveDirection::None))
    {
        if (selected == nullptr)
        {
            // The first move selects something to start from.
            GameObject* first = mSystem.GetFirstSelectedGameObject();
            if (first == nullptr)
            {
                if (Selectable* any = Selectable::FindNextInTabOrder(nullptr, false))
                {
                    first = any->GetGameObject();
                }
            }
            // This move only selects; no move event is sent. If neither source has an object,
            // `first` is null and the selection stays empty.
            mSystem.SetSelectedGameObject(first);
        }
        else
        {
            AxisEventData data(&mSystem);
            data.moveDir = direction;
            data.moveVector = move;
            ExecuteEvents::Execute<IMoveHandler>(selected, [&data](IMoveHandler& h) { h.OnMove(data); });
        }
        return;
    }

    selected = mSystem.GetCurrentSelectedGameObject();
    const bool submit = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
                        AnyJoystickButtonDown(BUTTON_SUBMIT);
    const bool cancel = Input::GetKeyDown(KeyCode::Escape) || AnyJoystickButtonDown(BUTTON_CANCEL);
    if (submit && selected != nullptr)
    {
        BaseEventData data(&mSystem);
        ExecuteEvents::Execute<ISubmitHandler>(selected, [&data](ISubmitHandler& h) { h.OnSubmit(data); });
    }
    if (cancel)
    {
        BaseEventData data(&mSystem);
        const bool handled = selected != nullptr && ExecuteEvents::Execute<ICancelHandler>(
                                                        selected, [&data](ICancelHandler& h) { h.OnCancel(data); });
        // Reached both when nothing is selected and when the selected object did not handle the
        // cancel.
        if (!handled)
        {
            mSystem.mUnhandledCancel.Invoke();
        }
    }
}

// The three buttons are separate pointers at one position, so each keeps its own press, drag and
// click count. The left one must come first: it does the raycast whose hit the other two reuse,
// and it alone carries hover and scrolling.
void InputModule::ProcessMouse()
{
    const Vector2 position = Input::MousePosition();
    static constexpr PointerButton BUTTONS[3] = {PointerButton::Left, PointerButton::Right, PointerButton::Middle};
    RaycastResult hit;
    for (int b = 0; b < 3; ++b)
    {
        PointerEventData& data = PointerFor(-1 - b);
        data.button = BUTTONS[b];
        // data.position still holds the previous frame's value here, so the delta has to be taken
        // before the next line overwrites it.
        data.delta = mMouseSeen ? position - data.position : Vector2();
        data.position = position;
        data.scrollDelta = b == 0 ? Input::MouseScrollDelta() : Vector2();
        if (b == 0)
        {
            Raycast(data);
            hit = data.pointerCurrentRaycast;
        }
        else
        {
            data.pointerCurrentRaycast = hit;
        }
        ProcessPress(data, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b));
        if (b == 0)
        {
            // Hover follows the left pointer (the mouse itself).
            HandlePointerExitAndEnter(data, hit.GetGameObject());
        }
        ProcessDrag(data);
        ProcessLongPress(data);
        if (b == 0 && data.IsScrolling())
        {
            ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit.GetGameObject(),
                                                            [&data](IScrollHandler& h) { h.OnScroll(data); });
        }
    }
    // Set after the loop, because all three buttons need the zero delta in the first mouse frame.
    mMouseSeen = true;
}

// Treats each finger as a left-button pointer whose entry lives only while it touches.
void InputModule::ProcessTouches()
{
    for (const Touch& touch : Input::Touches())
    {
        PointerEventData& data = PointerFor(touch.fingerId);
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        data.button = PointerButton::Left;
        // A finger that has just landed has no earlier position, so its delta would otherwise be
        // measured from an unrelated point.
        data.delta = pressed ? Vector2() : touch.position - data.position;
        data.position = touch.position;
        data.scrollDelta = Vector2();
        Raycast(data);
        GameObject* current = data.pointerCurrentRaycast.GetGameObject();
        // The finger was nowhere before, so enter is sent ahead of the press, as it would be for a
        // mouse that moved there first.
        if (pressed)
        {
            HandlePointerExitAndEnter(data, current);
        }
        ProcessPress(data, pressed, released);
        if (!released)
        {
            // Returns early if the target is the one entered above, so a new finger does not enter
            // twice.
            HandlePointerExitAndEnter(data, current);
            ProcessDrag(data);
            ProcessLongPress(data);
        }
        else
        {
            // A lifted finger hovers over nothing.
            HandlePointerExitAndEnter(data, nullptr);
            // Comes last because `data` refers to this entry.
            mPointers.erase(touch.fingerId);
        }
    }
}

// The first frame of a finger pair only records starting values and targets; later frames report
// changes against them. Further fingers are ignored.
void InputModule::ProcessGesture()
{
    // The first two fingers still down make the gesture.
    const Touch* down[2] = {nullptr, nullptr};
    for (const Touch& touch : Input::Touches())
    {
        if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled)
        {
            down[down[0] == nullptr ? 0 : 1] = &touch;
            if (down[1] != nullptr)
            {
                break;
            }
        }
    }
    if (down[1] == nullptr)
    {
        mGesture = Gesture();
        return;
    }
    const Touch& a = *down[0];
    const Touch& b = *down[1];
    const Vector2 span = b.position - a.position;
    const float distance = span.Magnitude();
    const float angle = AngleOf(span);
    const Vector2 centre = (a.position + b.position) * 0.5f;
    // A change of either finger starts over, since comparing the spans of two different pairs
    // would make the scale and angle jump.
    if (!mGesture.active || mGesture.first != a.fingerId || mGesture.second != b.fingerId)
    {
        mGesture = Gesture();
        mGesture.active = true;
        mGesture.first = a.fingerId;
        mGesture.second = b.fingerId;
        mGesture.startDistance = mGesture.lastDistance = distance;
        mGesture.startAngle = mGesture.lastAngle = angle;
        // The targets are looked up once, at the midpoint, and kept for the whole gesture, so it
        // continues when the fingers slide off them. Pinch and rotation can go to different
        // objects.
        PointerEventData probe(&mSystem);
        probe.position = centre;
        mSystem.RaycastAll(probe, mResults);
        GameObject* target = mResults.empty() ? nullptr : mResults.front().GetGameObject();
        mGesture.pinchTarget = ExecuteEvents::GetEventHandler<IPinchHandler>(target);
        mGesture.rotateTarget = ExecuteEvents::GetEventHandler<IRotateHandler>(target);
        // Two fingers make a gesture, not a click, drag or long press of either.
        for (int id : {a.fingerId, b.fingerId})
        {
            auto it = mPointers.find(id);
            if (it == mPointers.end())
            {
                continue;
            }
            PointerEventData& data = it->second;
            if (data.dragging && data.pointerDrag)
            {
                ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(),
                                                        [&data](IEndDragHandler& h) { h.OnEndDrag(data); });
            }
            // Clearing pointerDrag stops ProcessDrag, and marking the long press as sent stops
            // ProcessLongPress. pointerPress is kept, so the pressed object still gets its pointer
            // up when the finger lifts.
            data.dragging = false;
            data.pointerDrag.Reset();
            data.eligibleForClick = false;
            data.longPressSent = true;
        }
        return;
    }
    GestureEventData data(&mSystem);
    data.firstFinger = a.fingerId;
    data.secondFinger = b.fingerId;
    data.center = centre;
    // With a start distance of 100, a last one of 150 and 180 now, scaleDelta is 1.2 and
    // totalScale 1.8. A zero distance, both fingers on one point, gives 1 instead of a division by
    // zero.
    data.scaleDelta = mGesture.lastDistance > 0.0f ? distance / mGesture.lastDistance : 1.0f;
    data.totalScale = mGesture.startDistance > 0.0f ? distance / mGesture.startDistance : 1.0f;
    data.rotationDelta = AngleDelta(mGesture.lastAngle, angle);
    // Stays within -180..180, so 190 degrees from the start reads as -170.
    data.totalRotation = AngleDelta(mGesture.startAngle, angle);
    mGesture.lastDistance = distance;
    mGesture.lastAngle = angle;
    if (data.scaleDelta != 1.0f && mGesture.pinchTarget)
    {
        ExecuteEvents::Execute<IPinchHandler>(mGesture.pinchTarget.Get(),
                                              [&data](IPinchHandler& h) { h.OnPinch(data); });
    }
    if (data.rotationDelta != 0.0f && mGesture.rotateTarget)
    {
        ExecuteEvents::Execute<IRotateHandler>(mGesture.rotateTarget.Get(),
                                               [&data](IRotateHandler& h) { h.OnRotate(data); });
    }
}

// `pressed` and `released` can both be true for a mouse button that went down and up within one
// frame; the blocks then run in order and give a whole click.
void InputModule::ProcessPress(PointerEventData& data, bool pressed, bool released)
{
    GameObject* current = data.pointerCurrentRaycast.GetGameObject();
    if (pressed)
    {
        data.eligibleForClick = true;
        data.delta = Vector2();
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        data.pressTime = mNow;
        data.longPressSent = false;

        // Pressing anywhere else than the selected object's selectable part drops the selection.
        GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(current);
        if (selectHandler != mSystem.GetCurrentSelectedGameObject())
        {
            mSystem.SetSelectedGameObject(nullptr, &data);
        }

        // If no object takes the pointer down, the click handler stands in as the pressed object,
        // so something that only handles clicks can still be clicked.
        Handle<GameObject> pressedObject = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
            current, [&data](IPointerDownHandler& h) { h.OnPointerDown(data); });
        if (!pressedObject)
        {
            pressedObject = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        }
        // The time runs from press to press. With a limit of 0.3, presses of one object at 1.0,
        // 1.2 and 1.4 count 1, 2 and 3, and one at 2.0 starts again at 1.
        if (pressedObject && pressedObject == data.lastPress && mNow - data.clickTime < mSystem.mDoubleClickTime)
        {
            ++data.clickCount;
        }
        else
        {
            data.clickCount = 1;
        }
        data.clickTime = mNow;
        data.pointerPress = pressedObject;
        data.rawPointerPress = current;
        data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
        data.longPressTarget = ExecuteEvents::GetEventHandler<ILongPressHandler>(current);
        // Sent before any movement. useDragThreshold was set to true above, so a handler that
        // clears it here makes the drag start with the first movement.
        if (data.pointerDrag)
        {
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(data.pointerDrag.Get(),
                                                                    [&data](IInitializePotentialDragHandler& h)
                                                                    { h.OnInitializePotentialDrag(data); });
        }
    }
    // The order is pointer up, then click or drop, then end of drag. The drag fields are cleared
    // last, so drop handlers can still read pointerDrag.
    if (released)
    {
        if (data.pointerPress)
        {
            ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(),
                                                      [&data](IPointerUpHandler& h) { h.OnPointerUp(data); });
        }
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        // A click needs the release to be over the object that was pressed, and neither a long
        // press nor a gesture to have taken the press over.
        if (data.pointerPress && data.pointerPress.Get() == clickHandler && data.eligibleForClick)
        {
            ExecuteEvents::Execute<IPointerClickHandler>(clickHandler,
                                                         [&data](IPointerClickHandler& h) { h.OnPointerClick(data); });
        }
        else if (data.pointerDrag && data.dragging)
        {
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, [&data](IDropHandler& h) { h.OnDrop(data); });
        }
        // Must precede the reset of pointerPress; the next press compares against it. After a drag
        // that let the press go it is empty, so counting restarts at 1.
        data.lastPress = data.pointerPress;
        data.eligibleForClick = false;
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
        data.longPressTarget.Reset();
        if (data.pointerDrag && data.dragging)
        {
            ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(),
                                                    [&data](IEndDragHandler& h) { h.OnEndDrag(data); });
        }
        data.dragging = false;
        data.pointerDrag.Reset();
    }
}

void InputModule::ProcessDrag(PointerEventData& data)
{
    if (!data.pointerDrag || !data.IsPointerMoving())
    {
        return;
    }
    if (!data.dragging)
    {
        const float threshold = static_cast<float>(mSystem.mPixelDragThreshold);
        // Compares squares to avoid a root: with a threshold of 10, a movement of (6, 8) gives 100
        // and just starts the drag.
        const bool beyond =
            !data.useDragThreshold || (data.position - data.pressPosition).SqrMagnitude() >= threshold * threshold;
        if (!beyond)
        {
            return;
        }
        ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.Get(),
                                                  [&data](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
    }
    if (data.pointerPress && data.pointerPress != data.pointerDrag)
    {
        // The press turned into a drag of something else (a list under a button): the button is let go unclicked.
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(),
                                                  [&data](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
    }
    // Checked again because the handlers called above may have removed the target.
    if (data.pointerDrag)
    {
        ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.Get(), [&data](IDragHandler& h) { h.OnDrag(data); });
    }
}

// Runs every frame, since a long press comes due by time while the pointer rests. It is sent at
// most once for each press.
void InputModule::ProcessLongPress(PointerEventData& data)
{
    if (!data.longPressTarget || data.longPressSent || data.dragging || !data.eligibleForClick)
    {
        return;
    }
    const float threshold = static_cast<float>(mSystem.mPixelDragThreshold);
    // Moving as far as the drag threshold gives the long press up for good, even if the pointer
    // comes back.
    if ((data.position - data.pressPosition).SqrMagnitude() >= threshold * threshold)
    {
        data.longPressSent = true;
        return;
    }
    if (mNow - data.pressTime < mSystem.mLongPressDuration)
    {
        return;
    }
    data.longPressSent = true;
    // A long press is not also a click.
    data.eligibleForClick = false;
    ExecuteEvents::Execute<ILongPressHandler>(data.longPressTarget.Get(),
                                              [&data](ILongPressHandler& h) { h.OnLongPress(data); });
}

// data.hovered lists the objects entered and not yet left: the target and its ancestors. Going
// from Panel/A to Panel/B exits A and enters B, while Panel stays hovered because both walks stop
// at the common root.
void InputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter)
{
    // Without an old target there is no parent chain to walk, so whatever is still listed gets its
    // exit from the list.
    if (newEnter == nullptr || !data.pointerEnter)
    {
        // A copy, so a handler that changes data.hovered cannot disturb the loop.
        const std::vector<Handle<GameObject>> hovered = data.hovered;
        for (const Handle<GameObject>& object : hovered)
        {
            ExecuteEvents::Execute<IPointerExitHandler>(object.Get(),
                                                        [&data](IPointerExitHandler& h) { h.OnPointerExit(data); });
        }
        data.hovered.clear();
        if (newEnter == nullptr)
        {
            data.pointerEnter.Reset();
            return;
        }
    }
    if (data.pointerEnter.Get() == newEnter)
    {
        return;
    }
    GameObject* oldEnter = data.pointerEnter.Get();
    // Stays null for objects in separate trees; both walks then run to the top.
    GameObject* root = oldEnter != nullptr ? CommonRoot(oldEnter, newEnter) : nullptr;
    if (oldEnter != nullptr)
    {
        for (GameObject* o = oldEnter; o != nullptr && o != root; o = ParentOf(o))
        {
            ExecuteEvents::Execute<IPointerExitHandler>(o, [&data](IPointerExitHandler& h) { h.OnPointerExit(data); });
            std::erase_if(data.hovered, [o](const Handle<GameObject>& h) { return h.RawPointer() == o; });
        }
    }
    data.pointerEnter = newEnter;
    for (GameObject* o = newEnter; o != nullptr && o != root; o = ParentOf(o))
    {
        ExecuteEvents::Execute<IPointerEnterHandler>(o, [&data](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
        data.hovered.emplace_back(o);
    }
}

} // namespace korveld::engine
