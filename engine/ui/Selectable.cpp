/*
 * Gives UI controls their shared behaviour: which visual state a control is in, how that state is
 * shown on its target graphic, and where a keyboard or gamepad move goes next. Pointer and
 * selection events set flags, then EvaluateAndTransition derives the state through CurrentState
 * and calls DoStateTransition when it differs from the one last shown. Update repeats that check
 * for changes that come without an event. Enabled controls sit in one shared vector, maintained by
 * OnEnable and OnDisable, which both the directional search and the tab order scan. A control
 * counts as selected only when its own flag and the event system agree.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteLibrary.h"

#include <algorithm>
#include <limits>

namespace korveld::engine
{

namespace
{
// Holds plain pointers and owns none of them. An entry stays valid only because OnDisable takes
// the control out, so a control has to be disabled before it is destroyed.
std::vector<Selectable*>& Registry()
{
    // Never destroyed, so controls torn down during static destruction still find it.
    static auto* selectables = new std::vector<Selectable*>();
    return *selectables;
}

/// Centre of an element in target pixels.
Vector2 WorldCenter(const RectTransform& rt)
{
    // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre even when the
    // element is rotated.
    const auto corners = rt.GetWorldCorners();
    return Vector2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
}

/// Position of an object in hierarchy order: the loaded scene's index, then the sibling index at every level.
std::vector<int> HierarchyKey(const GameObject& object)
{
    std::vector<int> key;
    // Walks from the object up to its root, so the key is gathered leaf first and reversed at the
    // end. Child 0 of root 2 in scene 1 gathers 0, 2, 1 and ends as 1, 2, 0. Vectors compare
    // element by element, so the parent's key 1, 2 sorts just before it.
    for (const Transform* t = object.GetTransform(); t != nullptr; t = t->GetParent())
    {
        key.push_back(t->GetSiblingIndex());
    }
    // Stays 0 without a scene manager, or when the object's scene is not in its list.
    int sceneIndex = 0;
    if (const SceneManager* manager = SceneManager::Current())
    {
        for (std::size_t i = 0; i < manager->SceneCount(); ++i)
        {
            if (manager->GetScene(i) == object.GetScene())
            {
                sceneIndex = static_cast<int>(i);
            }
        }
    }
    key.push_back(sceneIndex);
    std::reverse(key.begin(), key.end());
    return key;
}
} // namespace

// Copies the settings only. The shown state, the pointer and selection flags and mNormalSprite
// start at their defaults, so a copy of a pressed control does not begin pressed.
Selectable::Selectable(const Selectable& other)
    : UiBehaviour(other), IPointerDownHandler(other), IPointerUpHandler(other), IPointerEnterHandler(other),
      IPointerExitHandler(other), ISelectHandler(other), IDeselectHandler(other), IMoveHandler(other),
      mInteractable(other.mInteractable), mTransition(other.mTransition), mColors(other.mColors),
      mSpriteState(other.mSpriteState), mTargetGraphic(other.mTargetGraphic), mNavigation(other.mNavigation)
{
}

// The copy constructor takes the handles as they are, so until this runs a copy still refers to
// the source's graphic and neighbours. A new handle member needs a line here as well.
void Selectable::RemapReferences(const CloneContext& context)
{
    context.Remap(mTargetGraphic);
    context.Remap(mNavigation.selectOnUp);
    context.Remap(mNavigation.selectOnDown);
    context.Remap(mNavigation.selectOnLeft);
    context.Remap(mNavigation.selectOnRight);
}

const std::vector<Selectable*>& Selectable::AllSelectables()
{
    return Registry();
}

void Selectable::UiAwake()
{
    // A graphic assigned beforehand is kept; only an empty handle falls back to one on the same
    // object.
    if (!mTargetGraphic)
    {
        mTargetGraphic = GetComponent<Graphic>();
    }
}

void Selectable::OnEnable()
{
    Registry().push_back(this);
    // mState may already equal the state about to be computed. Clearing this flag makes the first
    // evaluation apply it to the graphic anyway, without a fade.
    mStateShown = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable()
{
    // From here on neither navigation search can return this control.
    std::erase(Registry(), this);
    mPointerDown = false;
    mPointerInside = false;
    mHasSelection = false;
    // Calls the transition directly, because EvaluateAndTransition returns early for a control
    // that is not active and enabled, and the graphic would keep its last look.
    DoStateTransition(SelectionState::Normal, true);
    mState = SelectionState::Normal;
}

void Selectable::Update()
{
    // Canvas groups above may have changed interactivity, a selection may have moved elsewhere.
    EvaluateAndTransition(false);
}

void Selectable::SetInteractable(bool value)
{
    if (mInteractable == value)
    {
        return;
    }
    mInteractable = value;
    // mInteractable is already false at this point, so a re-evaluation set off by the deselection
    // finds Disabled. Only this control's own switch drops the selection; a canvas group turning
    // it off does not pass through here.
    if (!value && IsSelected())
    {
        if (EventSystem* system = EventSystem::Current())
        {
            system->SetSelectedGameObject(nullptr);
        }
    }
    EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const
{
    if (!mInteractable)
    {
        return false;
    }
    const RectTransform* rt = GetRectTransform();
    // Without a rect transform no canvas group is consulted, and the control's own switch decides
    // alone.
    return rt == nullptr || CanvasGroup::EffectOn(*rt).interactable;
}

void Selectable::SetTransition(Transition transition)
{
    mTransition = transition;
    // The state itself has not changed, so without this reset the evaluation would skip the
    // graphic and the new transition would show only at the next state change.
    mStateShown = false;
    EvaluateAndTransition(true);
}

void Selectable::SetColors(const ColorBlock& colors)
{
    mColors = colors;
    mStateShown = false;
    EvaluateAndTransition(true);
}

void Selectable::SetTargetGraphic(Graphic* graphic)
{
    mTargetGraphic = graphic;
    // The remembered sprite belongs to the previous graphic; keeping it would put that sprite on
    // the new one when it returns to Normal.
    mNormalSprite = nullptr;
    mStateShown = false;
    EvaluateAndTransition(true);
}

bool Selectable::IsSelected() const
{
    const EventSystem* system = EventSystem::Current();
    return system != nullptr && system->GetCurrentSelectedGameObject() == GetGameObject();
}

Selectable::SelectionState Selectable::CurrentState() const
{
    // The order of these tests is the priority: Disabled, Pressed, Selected, Highlighted, Normal.
    // A selected control under a hovering pointer therefore shows Selected, and one held down
    // shows Pressed even after the pointer has slid off it.
    if (!IsInteractable())
    {
        return SelectionState::Disabled;
    }
    if (mPointerDown)
    {
        return SelectionState::Pressed;
    }
    // The flag alone could be stale if the selection moved on without a deselect event reaching
    // this control, so the event system is asked too.
    if (mHasSelection && IsSelected())
    {
        return SelectionState::Selected;
    }
    if (mPointerInside)
    {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant)
{
    if (!IsActiveAndEnabled())
    {
        return;
    }
    const SelectionState state = CurrentState();
    // Acts only on a change or a forced refresh, so repeated calls from Update do not restart a
    // running fade.
    if (state != mState || !mStateShown)
    {
        mState = state;
        mStateShown = true;
        DoStateTransition(state, instant);
    }
}

void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    Graphic* target = mTargetGraphic.Get();
    if (target == nullptr)
    {
        return;
    }
    if (mTransition == Transition::ColorTint)
    {
        Color tint = mColors.normalColor;
        switch (state)
        {
        case SelectionState::Normal:
            tint = mColors.normalColor;
            break;
        case SelectionState::Highlighted:
            tint = mColors.highlightedColor;
            break;
        case SelectionState::Pressed:
            tint = mColors.pressedColor;
            break;
        case SelectionState::Selected:
            tint = mColors.selectedColor;
            break;
        case SelectionState::Disabled:
            tint = mColors.disabledColor;
            break;
        }
        // With a multiplier of 1, a pressed value of 0.78 is passed on as 0.78; with 2 it becomes
        // 1.56.
        target->CrossFadeColor(tint * mColors.colorMultiplier, instant ? 0.0f : mColors.fadeDuration, true);
    }
    else if (mTransition == Transition::SpriteSwap)
    {
        Image* image = dynamic_cast<Image*>(target);
        if (image == nullptr)
        {
            return;
        }
        // Taken before the first swap below. Once set it is kept, so a later transition does not
        // mistake a swapped sprite for the normal one.
        if (mNormalSprite == nullptr)
        {
            mNormalSprite = image->GetSprite();
        }
        const std::string* path = nullptr;
        switch (state)
        {
        case SelectionState::Highlighted:
            path = &mSpriteState.highlightedSprite;
            break;
        case SelectionState::Pressed:
            path = &mSpriteState.pressedSprite;
            break;
        case SelectionState::Selected:
            path = &mSpriteState.selectedSprite;
            break;
        case SelectionState::Disabled:
            path = &mSpriteState.disabledSprite;
            break;
        case SelectionState::Normal:
            break;
        }
        // Normal leaves the path null, and a state without its own sprite has an empty path; both
        // restore the remembered sprite.
        if (path != nullptr && !path->empty())
        {
            image->SetSprite(SpriteLibrary::Get(*path));
        }
        else
        {
            image->SetSprite(mNormalSprite);
        }
    }
}

void Selectable::Select()
{
    if (EventSystem* system = EventSystem::Current())
    {
        system->SetSelectedGameObject(GetGameObject());
    }
}

bool Selectable::IsNavigable() const
{
    return IsActiveAndEnabled() && IsInteractable() && mNavigation.mode != Navigation::Mode::None;
}

Selectable* Selectable::FindSelectable(const Vector2& direction)
{
    const RectTransform* self = GetRectTransform();
    // A zero vector has no direction to normalise or to measure candidates against.
    if (self == nullptr || direction.SqrMagnitude() == 0.0f)
    {
        return nullptr;
    }
    const Vector2 dir = direction.Normalized();
    // Start on the edge facing the move, so a wide control finds neighbours beside it rather than behind.
    const auto corners = self->GetWorldCorners();
    const Vector2 centre((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    const Vector2 half((corners[2].x - corners[0].x) * 0.5f, (corners[2].y - corners[0].y) * 0.5f);
    // For a control 200 wide centred at (100, 50), a move right starts at (200, 50). A neighbour
    // centred at x = 180 then lies behind the start and is not considered.
    const Vector2 origin(centre.x + dir.x * half.x, centre.y + dir.y * half.y);
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    // Nothing called in this loop may enable or disable a control, since that would change the
    // vector being walked.
    for (Selectable* candidate : Registry())
    {
        if (candidate == this || !candidate->IsNavigable() || candidate->GetRectTransform() == nullptr)
        {
            continue;
        }
        const Vector2 to = WorldCenter(*candidate->GetRectTransform()) - origin;
        // Zero or less means beside or behind the start. Skipping those also avoids dividing by
        // zero below, as a candidate centred exactly on the origin has a dot of 0.
        const float dot = Vector2::Dot(dir, to);
        if (dot <= 0.0f)
        {
            continue;
        }
        // Favours near and well-aligned controls. Moving right, an offset of (100, 0) scores 100 /
        // 10000 = 0.01, and (50, 50) scores 50 / 5000 = 0.01 too; on such a tie the control
        // enabled earlier wins.
        const float score = dot / to.SqrMagnitude();
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    if (best == nullptr && mNavigation.wrapAround &&
        (mNavigation.mode == Navigation::Mode::Horizontal || mNavigation.mode == Navigation::Mode::Vertical))
    {
        // Round the end: the control farthest the other way.
        float farthest = 0.0f;
        for (Selectable* candidate : Registry())
        {
            if (candidate == this || !candidate->IsNavigable() || candidate->GetRectTransform() == nullptr)
            {
                continue;
            }
            // Measured from the centre and along the move's axis only. Moving right from x = 300
            // with others at 100 and 200 gives 200 and 100, so the control at 100 is chosen.
            // Controls that are not behind this one never exceed the starting 0.
            const float back = -Vector2::Dot(dir, WorldCenter(*candidate->GetRectTransform()) - centre);
            if (back > farthest)
            {
                farthest = back;
                best = candidate;
            }
        }
    }
    return best;
}

Selectable* Selectable::Navigate(const Handle<Selectable>& explicitTarget, const Vector2& direction,
                                 Navigation::Mode axis)
{
    switch (mNavigation.mode)
    {
    case Navigation::Mode::None:
        return nullptr;
    case Navigation::Mode::Explicit:
    {
        // A missing or non-navigable target gives null; explicit mode does not fall back to the
        // directional search.
        Selectable* target = explicitTarget.Get();
        return target != nullptr && target->IsNavigable() ? target : nullptr;
    }
    case Navigation::Mode::Horizontal:
    case Navigation::Mode::Vertical:
        // A single-axis control ignores moves across its axis.
        if (mNavigation.mode != axis)
        {
            return nullptr;
        }
        return FindSelectable(direction);
    case Navigation::Mode::Automatic:
        return FindSelectable(direction);
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnLeft()
{
    return Navigate(mNavigation.selectOnLeft, Vector2(-1.0f, 0.0f), Navigation::Mode::Horizontal);
}

Selectable* Selectable::FindSelectableOnRight()
{
    return Navigate(mNavigation.selectOnRight, Vector2(1.0f, 0.0f), Navigation::Mode::Horizontal);
}

Selectable* Selectable::FindSelectableOnUp()
{
    return Navigate(mNavigation.selectOnUp, Vector2(0.0f, 1.0f), Navigation::Mode::Vertical);
}

Selectable* Selectable::FindSelectableOnDown()
{
    return Navigate(mNavigation.selectOnDown, Vector2(0.0f, -1.0f), Navigation::Mode::Vertical);
}

Selectable* Selectable::FindNextInTabOrder(const Selectable* from, bool reverse)
{
    std::vector<std::pair<std::vector<int>, Selectable*>> order;
    for (Selectable* candidate : Registry())
    {
        // The starting control is listed even when it is not navigable itself, so that its place
        // in the order is known.
        if (candidate == from || candidate->IsNavigable())
        {
            order.emplace_back(HierarchyKey(*candidate->GetGameObject()), candidate);
        }
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int count = static_cast<int>(order.size());
    int position = -1;
    for (int i = 0; i < count; ++i)
    {
        if (order[static_cast<std::size_t>(i)].second == from)
        {
            position = i;
        }
    }
    // Reached when `from` is null or not enabled: the search then begins at the first entry, or at
    // the last in reverse.
    if (position < 0)
    {
        for (int step = 0; step < count; ++step)
        {
            Selectable* candidate = order[static_cast<std::size_t>(reverse ? count - 1 - step : step)].second;
            if (candidate->IsNavigable())
            {
                return candidate;
            }
        }
        return nullptr;
    }
    // Stops one short of a full round, so each other entry is tried once and the search does not
    // come back to `from`.
    for (int step = 1; step < count; ++step)
    {
        // The remainder of a negative number is negative in C++, hence the added count. Going back
        // from position 0 of 4: -1 % 4 is -1, plus 4 is 3, the last entry.
        const int next = ((position + (reverse ? -step : step)) % count + count) % count;
        Selectable* candidate = order[static_cast<std::size_t>(next)].second;
        if (candidate != from && candidate->IsNavigable())
        {
            return candidate;
        }
    }
    return nullptr;
}

void Selectable::OnPointerDown(PointerEventData& data)
{
    if (data.button != PointerButton::Left)
    {
        return;
    }
    // With navigation set to None a press still shows as pressed but does not take the selection.
    if (IsInteractable() && mNavigation.mode != Navigation::Mode::None)
    {
        if (EventSystem* system = EventSystem::Current())
        {
            system->SetSelectedGameObject(GetGameObject(), &data);
        }
    }
    // Set even on a control that is not interactable; CurrentState tests Disabled first, so it
    // does not look pressed.
    mPointerDown = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& data)
{
    if (data.button != PointerButton::Left)
    {
        return;
    }
    mPointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData& data)
{
    (void)data;
    mPointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData& data)
{
    (void)data;
    mPointerInside = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelect(BaseEventData& data)
{
    (void)data;
    mHasSelection = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselect(BaseEventData& data)
{
    (void)data;
    mHasSelection = false;
    EvaluateAndTransition(false);
}

void Selectable::OnMove(AxisEventData& data)
{
    Selectable* target = nullptr;
    switch (data.moveDir)
    {
    case MoveDirection::Left:
        target = FindSelectableOnLeft();
        break;
    case MoveDirection::Right:
        target = FindSelectableOnRight();
        break;
    case MoveDirection::Up:
        target = FindSelectableOnUp();
        break;
    case MoveDirection::Down:
        target = FindSelectableOnDown();
        break;
    case MoveDirection::None:
        break;
    }
    // Without a target the event stays unused and the selection stays where it is.
    if (target != nullptr)
    {
        target->Select();
        data.Use();
    }
}

} // namespace korveld::engine
