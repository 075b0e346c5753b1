#include "engine/ui/EventSystem.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/InputModule.h"
#include "engine/ui/StableSortInPlace.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
std::vector<EventSystem*>& Running()
{
    // Never destroyed, so event systems torn down during static destruction still find it.
    static auto* systems = new std::vector<EventSystem*>();
    return *systems;
}

/// Topmost first: overlay canvases, then camera views by depth (canvases above 3D), then sorting order, drawing
/// order and distance.
bool Above(const RaycastResult& a, const RaycastResult& b)
{
    if (a.sortGroup != b.sortGroup)
        return a.sortGroup > b.sortGroup;
    if (a.cameraDepth != b.cameraDepth)
        return a.cameraDepth > b.cameraDepth;
    if (a.moduleRank != b.moduleRank)
        return a.moduleRank > b.moduleRank;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder > b.sortingOrder;
    if (a.drawIndex != b.drawIndex)
        return a.drawIndex > b.drawIndex;
    return a.distance < b.distance;
}
} // namespace

EventSystem::EventSystem() : mInput(std::make_unique<InputModule>(*this)) {}

EventSystem::EventSystem(const EventSystem& other)
    : Component(other), mFirstSelected(other.mFirstSelected), mPixelDragThreshold(other.mPixelDragThreshold),
      mLongPressDuration(other.mLongPressDuration), mDoubleClickTime(other.mDoubleClickTime),
      mRepeatDelay(other.mRepeatDelay), mRepeatRate(other.mRepeatRate),
      mSendNavigationEvents(other.mSendNavigationEvents), mInput(std::make_unique<InputModule>(*this))
{
}

EventSystem::~EventSystem() = default;

void EventSystem::RemapReferences(const CloneContext& context)
{
    context.Remap(mFirstSelected);
}

EventSystem* EventSystem::Current()
{
    return Running().empty() ? nullptr : Running().back();
}

void EventSystem::OnEnable()
{
    Running().push_back(this);
}

void EventSystem::OnDisable()
{
    std::erase(Running(), this);
    mInput->Reset();
}

void EventSystem::Update()
{
    if (Current() != this)
    {
        return;
    }
    // Hit tests and navigation need the geometry of what the player sees, changes since the last frame included.
    UiSystem::Get().UpdateCanvases();
    mInput->Process();
}

void EventSystem::SetSelectedGameObject(GameObject* object, BaseEventData* data)
{
    KV_GUARD_VOID(!mSelecting, "EventSystem: selection changed while a selection change was being announced");
    if (mSelected.Get() == object)
    {
        return;
    }
    mSelecting = true;
    BaseEventData own(this);
    BaseEventData& event = data != nullptr ? *data : own;
    if (GameObject* previous = mSelected.Get())
    {
        ExecuteEvents::Execute<IDeselectHandler>(previous, [&event](IDeselectHandler& h) { h.OnDeselect(event); });
    }
    mSelected = object;
    if (object != nullptr)
    {
        ExecuteEvents::Execute<ISelectHandler>(object, [&event](ISelectHandler& h) { h.OnSelect(event); });
    }
    mSelecting = false;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const
{
    results.clear();
    // Walked by index, without a copy (this runs for every pointer every frame): a raycaster's hit test adds or
    // removes no raycaster, and an index stays valid should the registry grow.
    const std::vector<BaseRaycaster*>& raycasters = BaseRaycaster::All();
    for (std::size_t i = 0; i < raycasters.size(); ++i)
    {
        BaseRaycaster* raycaster = raycasters[i];
        if (raycaster->IsActiveAndEnabled())
        {
            raycaster->Raycast(data, results);
        }
    }
    StableSortInPlace(results.begin(), results.end(), Above);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    const PointerEventData* data = mInput->Pointer(pointerId);
    return data != nullptr && data->pointerEnter.IsAlive();
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const
{
    return mInput->Pointer(pointerId);
}

} // namespace korveld::engine
