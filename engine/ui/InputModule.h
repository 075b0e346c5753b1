#pragma once

#include "engine/ui/EventData.h"
#include "engine/ui/KeyRepeat.h"

#include <map>
#include <vector>

namespace korveld::engine
{

class EventSystem;

/// The event system's translation of one frame of engine input into interface events (see EventSystem). Owned
/// by its event system; not used on its own.
class InputModule
{
public:
    explicit InputModule(EventSystem& system);

    /// Handles the input of the current frame.
    void Process();
    /// Forgets pointers, gestures and key repeats (the event system was disabled).
    void Reset();
    const PointerEventData* Pointer(int pointerId) const;

    /// Dead zone of gamepad axes for navigation (a stick must be pushed past half way).
    static constexpr float NAVIGATION_DEAD_ZONE = 0.5f;
    /// Joysticks whose sticks and d-pads navigate.
    static constexpr int NAVIGATION_JOYSTICKS = 4;

private:
    struct Gesture
    {
        bool active = false;
        int first = 0;
        int second = 0;
        float startDistance = 0.0f;
        float startAngle = 0.0f;
        float lastDistance = 0.0f;
        float lastAngle = 0.0f;
        Handle<GameObject> pinchTarget;
        Handle<GameObject> rotateTarget;
    };
    PointerEventData& PointerFor(int id);
    void Raycast(PointerEventData& data);
    void ProcessSelected(bool& used);
    void ProcessNavigation();
    void ProcessMouse();
    void ProcessTouches();
    void ProcessGesture();
    void ProcessPress(PointerEventData& data, bool pressed, bool released);
    void ProcessDrag(PointerEventData& data);
    void ProcessLongPress(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
    /// Whether a held key or direction fires this frame (first press, then repeats).
    bool Fires(KeyRepeat& repeat, int key, bool held);
    Vector2 ReadMove() const;

    EventSystem& mSystem;
    std::map<int, PointerEventData> mPointers;
    std::vector<RaycastResult> mResults;
    Gesture mGesture;
    KeyRepeat mMove;
    KeyRepeat mTab;
    bool mTouchMode = false;
    bool mMouseSeen = false;
    Vector2 mLastMouse;
    float mNow = 0.0f;
};

} // namespace korveld::engine
