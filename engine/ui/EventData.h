#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

#include <vector>

namespace korveld::engine
{

class BaseRaycaster;
class EventSystem;
class Graphic;

/// One object under a pointer: what a raycaster found and where.
struct RaycastResult
{
    Handle<GameObject> gameObject;
    /// The raycaster that found it (null when invalid).
    BaseRaycaster* module = nullptr;
    /// The graphic hit (interface hits) or null (3D hits).
    Graphic* graphic = nullptr;
    /// Metres from the camera for 3D hits; 0 for interface hits.
    float distance = 0.0f;
    Vector2 screenPosition;
    /// World point and normal of 3D hits.
    Vector3 worldPosition;
    Vector3 worldNormal;
    /// Ordering keys, topmost first: group (2 overlay canvases, 1 camera views), the camera's depth, the rank
    /// inside a camera (canvases 1 above 3D 0), the sorting order, the drawing index (higher on top).
    int sortGroup = 0;
    float cameraDepth = 0.0f;
    int moduleRank = 0;
    int sortingOrder = 0;
    int drawIndex = 0;

    bool IsValid() const { return gameObject.IsAlive(); }
    GameObject* GetGameObject() const { return gameObject.Get(); }
};

/// Common part of every event: the event system that sent it and whether a handler used it up.
class BaseEventData
{
public:
    explicit BaseEventData(EventSystem* system = nullptr) : mEventSystem(system) {}
    virtual ~BaseEventData() = default;

    EventSystem* GetEventSystem() const { return mEventSystem; }
    /// Marks the event as handled: the event system stops treating it (an input field that used the Return key
    /// keeps it from also submitting).
    void Use() { mUsed = true; }
    bool IsUsed() const { return mUsed; }
    void Reset() { mUsed = false; }

private:
    EventSystem* mEventSystem;
    bool mUsed = false;
};

/// Which mouse button a pointer is (touches are Left).
enum class PointerButton
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

/// A pointer (mouse button or finger) and its press, drag and hover state.
class PointerEventData : public BaseEventData
{
public:
    using BaseEventData::BaseEventData;

    /// Mouse: -1 left, -2 right, -3 middle; touches: the finger id (0 and up).
    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    /// Target pixels, origin bottom-left; the movement since the last frame.
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    /// Wheel notches this frame (y positive away from the user).
    Vector2 scrollDelta;
    /// Unscaled seconds of the last press and the number of presses in a row within the double-click time.
    float clickTime = 0.0f;
    int clickCount = 0;
    /// Seconds of unscaled time when the current press began.
    float pressTime = 0.0f;
    bool eligibleForClick = false;
    bool dragging = false;
    /// Whether a drag starts only beyond the event system's drag threshold (handlers may switch it off in
    /// OnInitializePotentialDrag).
    bool useDragThreshold = true;
    bool longPressSent = false;

    /// The object the pointer entered last, the objects it is over (from that object up), the object that got
    /// the press (down or click handler), the object first under the press, the object being dragged, the handler
    /// of long presses, and the press of the previous click.
    Handle<GameObject> pointerEnter;
    std::vector<Handle<GameObject>> hovered;
    Handle<GameObject> pointerPress;
    Handle<GameObject> rawPointerPress;
    Handle<GameObject> pointerDrag;
    Handle<GameObject> longPressTarget;
    Handle<GameObject> lastPress;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0.0f; }
};

/// Direction of a navigation move (arrow keys, stick, d-pad).
enum class MoveDirection
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

/// A navigation move.
class AxisEventData : public BaseEventData
{
public:
    using BaseEventData::BaseEventData;
    MoveDirection moveDir = MoveDirection::None;
    /// The raw move, -1..1 per axis (y up).
    Vector2 moveVector;
};

/// A two-finger gesture: how far the fingers spread and turned since the last frame and since it began.
class GestureEventData : public BaseEventData
{
public:
    using BaseEventData::BaseEventData;
    /// Finger distance now over the distance in the previous frame (1 = no change) and over the distance at the
    /// start.
    float scaleDelta = 1.0f;
    float totalScale = 1.0f;
    /// Degrees the line between the fingers turned since the previous frame and since the start (positive =
    /// counter-clockwise on screen).
    float rotationDelta = 0.0f;
    float totalRotation = 0.0f;
    /// Midpoint between the fingers, target pixels.
    Vector2 center;
    /// The fingers' ids.
    int firstFinger = 0;
    int secondFinger = 0;
};

} // namespace korveld::engine
