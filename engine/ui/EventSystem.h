#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/HookList.h"
#include "engine/ui/EventData.h"

#include <map>
#include <memory>
#include <vector>

namespace korveld::engine
{

class InputModule;

/// The scene's input router for the interface: every frame it brings the canvases' geometry up to date, lets
/// the selected object read keys first, then turns keyboard and gamepad input into navigation (arrows, stick,
/// d-pad; Tab and Shift+Tab), submit (Enter, gamepad A) and cancel (Escape, gamepad B), and mouse and touch input
/// into pointer events (enter, exit, down, up, click, drag, drop, scroll, long press; pinch and rotate with two
/// fingers) for the objects the raycasters find. All input comes from engine/input, so scripted input drives it.
///
/// One per scene; Current() is the one enabled last. It runs in its Update, so put it early in the scene.
class EventSystem : public Component
{
public:
    EventSystem();
    EventSystem(const EventSystem& other);
    ~EventSystem() override;
    KV_COMPONENT_CLONE(EventSystem)
    std::string TypeName() const override { return "EventSystem"; }
    void RemapReferences(const CloneContext& context) override;

    /// The event system enabled last that still runs, or null.
    static EventSystem* Current();

    GameObject* GetCurrentSelectedGameObject() const { return mSelected.Get(); }
    /// Selects `object` (null clears): the old selection gets OnDeselect, the new one OnSelect. A selection made
    /// from inside OnSelect or OnDeselect is refused (logged).
    void SetSelectedGameObject(GameObject* object, BaseEventData* data = nullptr);
    /// Selected when navigation starts with nothing selected.
    GameObject* GetFirstSelectedGameObject() const { return mFirstSelected.Get(); }
    void SetFirstSelectedGameObject(GameObject* object) { mFirstSelected = object; }

    /// Pixels a press must move before it becomes a drag.
    int GetPixelDragThreshold() const { return mPixelDragThreshold; }
    void SetPixelDragThreshold(int pixels) { mPixelDragThreshold = pixels < 0 ? 0 : pixels; }
    /// Seconds a press must stay (within the drag threshold) to count as a long press.
    float GetLongPressDuration() const { return mLongPressDuration; }
    void SetLongPressDuration(float seconds) { mLongPressDuration = seconds; }
    /// Seconds between clicks that count as one multi-click.
    float GetDoubleClickTime() const { return mDoubleClickTime; }
    void SetDoubleClickTime(float seconds) { mDoubleClickTime = seconds; }
    /// Held navigation keys repeat after the delay, then every `repeatRate` seconds.
    float GetRepeatDelay() const { return mRepeatDelay; }
    void SetRepeatDelay(float seconds) { mRepeatDelay = seconds; }
    float GetRepeatRate() const { return mRepeatRate; }
    void SetRepeatRate(float seconds) { mRepeatRate = seconds; }
    /// Whether keyboard and gamepad navigation, submit and cancel are sent.
    bool GetSendNavigationEvents() const { return mSendNavigationEvents; }
    void SetSendNavigationEvents(bool value) { mSendNavigationEvents = value; }

    /// Everything under `data.position` from every running raycaster, topmost first.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    /// Whether the pointer (mouse -1, or a finger id) is over an object that receives pointer events.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    /// The state of a pointer (null when it has none now).
    const PointerEventData* GetPointerData(int pointerId) const;

    /// Called when Escape or the gamepad's B button found no selected object that handles cancel (pages close
    /// popups from here).
    HookList<>& UnhandledCancelHooks() { return mUnhandledCancel; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    friend class UiComponentFields;
    friend class InputModule;

    Handle<GameObject> mSelected;
    Handle<GameObject> mFirstSelected;
    int mPixelDragThreshold = 10;
    float mLongPressDuration = 0.5f;
    float mDoubleClickTime = 0.3f;
    float mRepeatDelay = 0.5f;
    float mRepeatRate = 0.1f;
    bool mSendNavigationEvents = true;
    bool mSelecting = false;
    HookList<> mUnhandledCancel;
    std::unique_ptr<InputModule> mInput;
};

} // namespace korveld::engine
