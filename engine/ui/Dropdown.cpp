/*
 * Keeps a chosen index into a list of options and opens a temporary list to change it. Show copies
 * the template under the root canvas, puts a click catcher behind it and fills it with one item
 * per option. Choosing an item sets the value, which updates the caption and notifies listeners,
 * and then Hide removes both objects and gives the selection back to the dropdown. Whether the
 * list is open is read from the handle to its object, so there is no separate flag to keep in
 * step. The index must stay within the options, or 0 when there are none, because the caption code
 * indexes with it unchecked.
 */
#include "engine/ui/Dropdown.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
/// Sorting orders of the open list and of the click catcher behind it: above every page and popup.
constexpr int LIST_SORTING_ORDER = 30000;
// One below the list (29999 against 30000), so the list is drawn over the catcher and hit before
// it.
constexpr int BLOCKER_SORTING_ORDER = LIST_SORTING_ORDER - 1;

/// Part of every item of an open list: Escape on an item closes the list, hovering an item selects it.
class DropdownItem final : public Component, public ICancelHandler, public IPointerEnterHandler
{
public:
    explicit DropdownItem(Dropdown* owner = nullptr) : mOwner(owner) {}
    KV_COMPONENT_CLONE(DropdownItem)
    std::string TypeName() const override { return "DropdownItem"; }

    // While the list is open the selection sits on an item, not on the dropdown, so the cancel has
    // to be passed on to the owner.
    void OnCancel(BaseEventData& data) override
    {
        if (Dropdown* owner = mOwner.Get())
        {
            owner->OnCancel(data);
        }
    }
    void OnPointerEnter(PointerEventData& data) override
    {
        (void)data;
        // Hovering moves the same selection that the keyboard uses, so there is one highlighted
        // item, not two.
        if (EventSystem* system = EventSystem::Current())
        {
            system->SetSelectedGameObject(GetGameObject());
        }
    }

private:
    Handle<Dropdown> mOwner;
};

/// Places `rect` (now under `canvasRoot`) over `world` (target pixels), centre-anchored in the canvas.
void PlaceOver(RectTransform& rect, const RectTransform& canvasRoot, const std::array<Vector3, 4>& world)
{
    // Corners 0 and 2 are opposite ones, lower left and upper right, which is enough to describe
    // the whole rectangle.
    const Vector2 low = canvasRoot.WorldToLocal(Vector2(world[0].x, world[0].y));
    const Vector2 high = canvasRoot.WorldToLocal(Vector2(world[2].x, world[2].y));
    const Rect parent = canvasRoot.GetRect();
    rect.SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    rect.GetTransform()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
    const Vector2 size = high - low;
    // With both anchors on one point the size delta is the size itself; stretched anchors would
    // add the parent's size to it.
    rect.SetSizeDelta(size);
    const Vector2 pivot = rect.GetPivot();
    const Vector2 centreOffset(parent.x + parent.width * 0.5f, parent.y + parent.height * 0.5f);
    // The anchored position runs from the canvas centre to the pivot. In a centred canvas, low
    // (-100, -50), size (200, 100) and pivot (0.5, 1) give (0, 50), the middle of the top edge.
    rect.SetAnchoredPosition(low + Vector2(size.x * pivot.x, size.y * pivot.y) - centreOffset);
}
} // namespace

// The open list, the click catcher and the event are not copied, so a copy starts closed and
// without listeners, even when the source is open.
Dropdown::Dropdown(const Dropdown& other)
    : Selectable(other), IPointerClickHandler(other), ISubmitHandler(other), ICancelHandler(other),
      mOptions(other.mOptions), mValue(other.mValue), mCaptionText(other.mCaptionText),
      mCaptionImage(other.mCaptionImage), mTemplate(other.mTemplate), mItemText(other.mItemText),
      mItemImage(other.mItemImage)
{
}

void Dropdown::RemapReferences(const CloneContext& context)
{
    Selectable::RemapReferences(context);
    context.Remap(mCaptionText);
    context.Remap(mCaptionImage);
    context.Remap(mTemplate);
    context.Remap(mItemText);
    context.Remap(mItemImage);
}

void Dropdown::SetCaptionText(Text* text)
{
    mCaptionText = text;
    RefreshShownValue();
}

void Dropdown::SetCaptionImage(Image* image)
{
    mCaptionImage = image;
    RefreshShownValue();
}

void Dropdown::SetItemText(Text* text)
{
    mItemText = text;
}

void Dropdown::SetItemImage(Image* image)
{
    mItemImage = image;
}

void Dropdown::OnEnable()
{
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable()
{
    // The list hangs under the root canvas, not under this object, so it would stay on screen if
    // it were not closed here.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::SetOptions(std::vector<OptionData> options)
{
    mOptions = std::move(options);
    // With the value at 4, a new set of two options brings it to 1.
    mValue = mOptions.empty() ? 0 : std::clamp(mValue, 0, static_cast<int>(mOptions.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
    {
        mOptions.push_back(OptionData{text, {}});
    }
    // Appending cannot push the value out of range, but the first options added to an empty
    // dropdown give the caption something to show.
    RefreshShownValue();
}

void Dropdown::ClearOptions()
{
    mOptions.clear();
    mValue = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int value)
{
    Set(value, true);
}

void Dropdown::SetValueWithoutNotify(int value)
{
    Set(value, false);
}

void Dropdown::Set(int value, bool notify)
{
    const int clamped = mOptions.empty() ? 0 : std::clamp(value, 0, static_cast<int>(mOptions.size()) - 1);
    // Choosing the current option again ends here, without a notification.
    if (clamped == mValue)
    {
        return;
    }
    mValue = clamped;
    // The value and caption are updated before the event, so listeners that read them see the new
    // choice.
    RefreshShownValue();
    if (notify)
    {
        mOnValueChanged.Invoke(mValue);
    }
}

void Dropdown::RefreshShownValue()
{
    const OptionData* option = mOptions.empty() ? nullptr : &mOptions[static_cast<std::size_t>(mValue)];
    if (Text* caption = mCaptionText.Get())
    {
        caption->SetText(option != nullptr ? option->text : std::string());
    }
    if (Image* image = mCaptionImage.Get())
    {
        const bool hasImage = option != nullptr && !option->image.empty();
        if (hasImage)
        {
            image->SetSpritePath(option->image);
        }
        // An option without an image hides the caption image, which would otherwise go on showing
        // the previous option's sprite.
        image->SetEnabled(hasImage);
    }
}

void Dropdown::Show()
{
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    RectTransform* templateRect = mTemplate.Get();
    Text* itemText = mItemText.Get();
    Canvas* canvas = GetRectTransform() != nullptr ? GetRectTransform()->GetCanvas() : nullptr;
    Canvas* rootCanvas = canvas != nullptr ? canvas->GetRootCanvas() : nullptr;
    // Both guards run before anything is created, so a badly bound dropdown leaves nothing behind
    // in the canvas.
    KV_GUARD_VOID(templateRect != nullptr && itemText != nullptr && rootCanvas != nullptr,
                  "Dropdown " + GetName() + ": no template, item text or canvas; the list cannot open");
    Toggle* itemToggle = itemText->GetComponentInParent<Toggle>(true);
    // The toggle must lie inside the template, since its copy is later looked up among the objects
    // copied with it.
    KV_GUARD_VOID(itemToggle != nullptr && itemToggle->GetTransform()->IsChildOf(templateRect->GetTransform()),
                  "Dropdown " + GetName() + ": the item text lies in no toggle of the template");
    RectTransform* canvasRoot = rootCanvas->GetRectTransform();
    std::array<Vector3, 4> placement = templateRect->GetWorldCorners();
    // A list that would run off the bottom of the canvas opens above the dropdown instead.
    const Rect target = rootCanvas->GetTargetRect();
    if (placement[0].y < target.YMin())
    {
        const auto own = GetRectTransform()->GetWorldCorners();
        const float height = placement[1].y - placement[0].y;
        const float gap = own[0].y - placement[1].y;
        const float middle = placement[0].y + height * 0.5f;
        // Mirrors the list while keeping its gap. With the dropdown at 40..70 and the list at
        // -60..38, the height is 98 and the gap 2, so the list moves to 72..170.
        for (Vector3& corner : placement)
        {
            const bool upper = corner.y > middle;
            corner.y = own[1].y + gap + (upper ? height : 0.0f);
        }
    }

    // The click catcher: a transparent full-canvas button below the list that closes it.
    GameObject* blocker = canvasRoot->GetGameObject()->CreateChild("Blocker");
    RectTransform* blockerRect = blocker->AddComponent<RectTransform>();
    blockerRect->Stretch();
    Canvas* blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->SetOverrideSorting(true);
    blockerCanvas->SetSortingOrder(BLOCKER_SORTING_ORDER);
    blocker->AddComponent<Image>()->SetColor(Color::Clear());
    // The callbacks hold a handle instead of a plain pointer, so they do nothing if the dropdown
    // is gone when they run.
    Handle<Dropdown> self(this);
    blocker->AddComponent<Button>()->OnClick().AddListener(
        [self]
        {
            if (Dropdown* dropdown = self.Get())
            {
                dropdown->Hide();
            }
        });
    mBlocker = blocker;

    CloneContext context;
    GameObject* list = SceneManager::InstantiateInto(*templateRect->GetGameObject(), canvasRoot->GetTransform(),
                                                     nullptr, context);
    KV_GUARD_VOID(list != nullptr, "Dropdown " + GetName() + ": the list could not be copied");
    list->SetName("Dropdown List");
    RectTransform* listRect = RectTransform::Ensure(*list);
    PlaceOver(*listRect, *canvasRoot, placement);
    Canvas* listCanvas = list->GetComponent<Canvas>();
    if (listCanvas == nullptr)
    {
        listCanvas = list->AddComponent<Canvas>();
    }
    listCanvas->SetOverrideSorting(true);
    listCanvas->SetSortingOrder(LIST_SORTING_ORDER);
    mList = list;

    // The context maps each original to its copy, which finds the item's parts in the new list
    // without searching by name or position.
    auto* itemCopy = dynamic_cast<Toggle*>(context.FindCopy(itemToggle));
    auto* itemTextCopy = dynamic_cast<Text*>(context.FindCopy(itemText));
    auto* itemImageCopy = mItemImage ? dynamic_cast<Image*>(context.FindCopy(mItemImage.Get())) : nullptr;
    if (itemCopy == nullptr || itemTextCopy == nullptr)
    {
        // Removes the list and the catcher together; a catcher left alone would go on covering the
        // canvas.
        Hide();
        return;
    }
    GameObject* itemTemplate = itemCopy->GetGameObject();
    // The copied item serves only as the pattern for the others. Switching it off keeps it out of
    // the list and makes its copies start inactive, so they can be filled before they show.
    itemTemplate->SetActive(false);
    list->SetActive(true);
    Transform* content = itemTemplate->GetTransform()->GetParent();
    Toggle* chosen = nullptr;
    for (std::size_t i = 0; i < mOptions.size(); ++i)
    {
        // A fresh context per item, because every round copies the same pattern and each lookup
        // must return this round's copy.
        CloneContext itemContext;
        GameObject* item = SceneManager::InstantiateInto(*itemTemplate, content, nullptr, itemContext);
        if (item == nullptr)
        {
            continue;
        }
        item->SetName("Item " + std::to_string(i) + ": " + mOptions[i].text);
        auto* toggle = dynamic_cast<Toggle*>(itemContext.FindCopy(itemCopy));
        auto* text = dynamic_cast<Text*>(itemContext.FindCopy(itemTextCopy));
        auto* image = itemImageCopy != nullptr ? dynamic_cast<Image*>(itemContext.FindCopy(itemImageCopy)) : nullptr;
        if (text != nullptr)
        {
            text->SetText(mOptions[i].text);
        }
        if (image != nullptr)
        {
            if (!mOptions[i].image.empty())
            {
                image->SetSpritePath(mOptions[i].image);
            }
            image->SetEnabled(!mOptions[i].image.empty());
        }
        if (toggle != nullptr)
        {
            // Set while the item is still inactive, so the check mark shows at once rather than fading in.
            toggle->SetIsOnWithoutNotify(static_cast<int>(i) == mValue);
        }
        item->SetActive(true);
        item->AddComponent<DropdownItem>(this);
        if (toggle != nullptr)
        {
            // The items need no group to keep one of them ticked, because the first choice closes
            // the list.
            toggle->SetGroup(nullptr);
            const int index = static_cast<int>(i);
            // The new state is ignored: clicking the item that is already ticked switches it off,
            // and that must count as a choice too. The listener is added after the initial tick is
            // set, so filling the list chooses nothing.
            toggle->OnValueChanged().AddListener(
                [self, index](bool)
                {
                    if (Dropdown* dropdown = self.Get())
                    {
                        dropdown->OnSelectItem(index);
                    }
                });
            if (static_cast<int>(i) == mValue)
            {
                chosen = toggle;
            }
        }
    }
    // Scroll the chosen item into view.
    if (ScrollRect* scroll = list->GetComponent<ScrollRect>(); scroll != nullptr && mOptions.size() > 1)
    {
        // Position 1 is the top and 0 the bottom: option 1 of five gives 1 - 1/4 = 0.75. The check
        // for more than one option avoids a division by zero.
        scroll->SetVerticalNormalizedPosition(
            1.0f - static_cast<float>(mValue) / static_cast<float>(mOptions.size() - 1));
    }
    if (chosen != nullptr)
    {
        // Lets the keyboard start from the current choice and brings Escape to an item, which
        // forwards it.
        chosen->Select();
    }
}

void Dropdown::Hide()
{
    // Read before the handles are reset below, after which the list would count as closed.
    const bool wasOpen = mList.IsAlive();
    if (SceneManager* scenes = SceneManager::Current())
    {
        if (GameObject* list = mList.Get())
        {
            // Switched off first, so the list disappears at once even if its destruction is
            // carried out later.
            list->SetActive(false);
            scenes->Destroy(list);
        }
        if (GameObject* blocker = mBlocker.Get())
        {
            blocker->SetActive(false);
            scenes->Destroy(blocker);
        }
    }
    else
    {
        SceneManager::DestroyImmediate(mList.Get());
        SceneManager::DestroyImmediate(mBlocker.Get());
    }
    mList.Reset();
    mBlocker.Reset();
    // Takes the selection back from the vanishing item, but only if a list was really open;
    // otherwise a needless Hide would steal the selection from another control.
    if (wasOpen && IsActiveAndEnabled())
    {
        Select();
    }
}

void Dropdown::OnSelectItem(int index)
{
    // Listeners are notified while the list is still open, and it closes once they return.
    SetValue(index);
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& data)
{
    if (data.button == PointerButton::Left)
    {
        Show();
    }
}

void Dropdown::OnSubmit(BaseEventData& data)
{
    (void)data;
    Show();
}

void Dropdown::OnCancel(BaseEventData& data)
{
    (void)data;
    // Also reached from the items of the open list; with no list open it changes nothing.
    Hide();
}

} // namespace korveld::engine
