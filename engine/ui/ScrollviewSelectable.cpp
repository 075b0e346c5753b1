#include "engine/ui/ScrollviewSelectable.h"

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace korveld::engine
{

void ScrollviewSelectable::OnMove(AxisEventData& data)
{
    // The arrows belong to the scroll events; the selection stays on the scroll view.
    (void)data;
}

void ScrollviewSelectable::Update()
{
    Selectable::Update();
    EventSystem* system = EventSystem::Current();
    if (system == nullptr || system->GetCurrentSelectedGameObject() != GetGameObject())
    {
        return;
    }
    if (Input::GetKeyDown(KeyCode::DownArrow) || Input::GetKeyDown(KeyCode::RightArrow))
    {
        mScrollDown.Invoke();
    }
    if (Input::GetKeyDown(KeyCode::UpArrow) || Input::GetKeyDown(KeyCode::LeftArrow))
    {
        mScrollUp.Invoke();
    }
}

} // namespace korveld::engine
