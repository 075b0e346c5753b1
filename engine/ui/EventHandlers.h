#pragma once

#include "engine/ui/EventData.h"

namespace korveld::engine
{

// Interfaces a component implements to receive events from the event system. Pointer events go to the first
// object, from the hit object upwards, that has an enabled component handling them (enter and exit go to each
// object the pointer enters or leaves); selection, navigation, submit and cancel go to the selected object.
// 3D objects with colliders receive pointer events too when their camera has a PhysicsRaycaster.

/// The pointer moved onto this object or one below it.
class IPointerEnterHandler
{
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
/// The pointer left this object and everything below it.
class IPointerExitHandler
{
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
/// A button or finger went down on this object.
class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
/// The press this object received ended (anywhere).
class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
/// Press and release on this object, without a drag or long press in between.
class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
/// A press landed on a draggable object: a drag may follow (a handler may set useDragThreshold).
class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
/// The pointer moved while dragging this object (drag handlers are what makes an object draggable).
class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
/// A drag ended over this object.
class IDropHandler
{
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};
/// The wheel turned over this object.
class IScrollHandler
{
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
/// A press stayed on this object without moving for the event system's long-press time; no click follows.
class ILongPressHandler
{
public:
    virtual ~ILongPressHandler() = default;
    virtual void OnLongPress(PointerEventData& data) = 0;
};
/// Two fingers spread or closed on this object.
class IPinchHandler
{
public:
    virtual ~IPinchHandler() = default;
    virtual void OnPinch(GestureEventData& data) = 0;
};
/// Two fingers turned on this object.
class IRotateHandler
{
public:
    virtual ~IRotateHandler() = default;
    virtual void OnRotate(GestureEventData& data) = 0;
};
class ISelectHandler
{
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& data) = 0;
};
class IDeselectHandler
{
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& data) = 0;
};
/// Every frame while selected, before navigation (input fields read keys here and Use() what they take).
class IUpdateSelectedHandler
{
public:
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& data) = 0;
};
/// A navigation move while selected.
class IMoveHandler
{
public:
    virtual ~IMoveHandler() = default;
    virtual void OnMove(AxisEventData& data) = 0;
};
/// Enter or the gamepad's A button while selected.
class ISubmitHandler
{
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(BaseEventData& data) = 0;
};
/// Escape or the gamepad's B button while selected.
class ICancelHandler
{
public:
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(BaseEventData& data) = 0;
};

} // namespace korveld::engine
