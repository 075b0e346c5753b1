#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiBehaviour.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{

class Graphic;
class Image;
class Sprite;

/// Colours of a control's states for the colour-tint transition (each multiplies the target graphic's colour).
struct ColorBlock
{
    Color normalColor = Color::White();
    Color highlightedColor = Color(0.96f, 0.96f, 0.96f, 1.0f);
    Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1.0f);
    Color selectedColor = Color(0.96f, 0.96f, 0.96f, 1.0f);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
    /// Multiplies every state colour (brighter than white when above 1).
    float colorMultiplier = 1.0f;
    /// Seconds a change of state takes.
    float fadeDuration = 0.1f;
};

/// Sprite library paths of a control's states for the sprite-swap transition (empty = the normal sprite).
struct SpriteState
{
    std::string highlightedSprite;
    std::string pressedSprite;
    std::string selectedSprite;
    std::string disabledSprite;
};

/// How keyboard and gamepad moves leave a control. The numbers are stored in scene files.
struct Navigation
{
    enum class Mode
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        /// The nearest control in the direction of the move.
        Automatic = 3,
        /// The controls named below (none = stay).
        Explicit = 4,
    };
    Mode mode = Mode::Automatic;
    /// Horizontal and vertical modes: past the last control the move comes round to the first.
    bool wrapAround = false;
    Handle<class Selectable> selectOnUp;
    Handle<class Selectable> selectOnDown;
    Handle<class Selectable> selectOnLeft;
    Handle<class Selectable> selectOnRight;
};

/// Base of every control: interactable switch, the state (normal, highlighted by a hovering pointer, pressed,
/// selected, disabled) and its transition on the target graphic, and navigation between controls.
///
/// A control is interactable when its own switch is on and every canvas group above lets it be; a control that
/// is not shows its disabled state and takes no pointer, navigation or submit input.
class Selectable : public UiBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler
{
public:
    enum class Transition
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
    };
    enum class SelectionState
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4,
    };

    Selectable() = default;
    Selectable(const Selectable& other);
    KV_COMPONENT_CLONE(Selectable)
    std::string TypeName() const override { return "Selectable"; }
    void RemapReferences(const CloneContext& context) override;

    /// Every running control, in the order they were enabled.
    static const std::vector<Selectable*>& AllSelectables();

    bool GetInteractableSetting() const { return mInteractable; }
    void SetInteractable(bool value);
    /// Own switch on and every canvas group above interactable.
    bool IsInteractable() const;

    Transition GetTransition() const { return mTransition; }
    void SetTransition(Transition transition);
    const ColorBlock& GetColors() const { return mColors; }
    void SetColors(const ColorBlock& colors);
    const SpriteState& GetSpriteState() const { return mSpriteState; }
    void SetSpriteState(const SpriteState& state) { mSpriteState = state; }
    /// The graphic the transition acts on (usually the control's background).
    Graphic* GetTargetGraphic() const { return mTargetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    const Navigation& GetNavigation() const { return mNavigation; }
    void SetNavigation(const Navigation& navigation) { mNavigation = navigation; }

    SelectionState GetSelectionState() const { return mState; }
    bool IsPressed() const { return mPointerDown && mPointerInside; }
    bool IsHighlighted() const { return mPointerInside; }
    /// Makes this the event system's selected object.
    void Select();

    /// The control a move in that direction goes to (explicit targets, or the best one found automatically), or
    /// null.
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    /// The interactable control whose centre lies best in `direction` (target pixels, y up) from this one:
    /// the largest projection over squared distance.
    Selectable* FindSelectable(const Vector2& direction);
    /// The next (or previous) interactable, navigable control in hierarchy order, coming round at the ends; null
    /// when there is none. With `from` null, the first (or last).
    static Selectable* FindNextInTabOrder(const Selectable* from, bool reverse);
    /// Whether keyboard and gamepad may land on this control (interactable and navigation not None).
    bool IsNavigable() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;
    void OnMove(AxisEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void UiAwake() override;

    /// Shows `state` on the target graphic (instantly: no fade). Subclasses add their own parts.
    virtual void DoStateTransition(SelectionState state, bool instant);
    /// The state the control is in now.
    SelectionState CurrentState() const;
    /// Re-evaluates the state and shows it when it changed.
    void EvaluateAndTransition(bool instant);
    /// Whether this control is the event system's selected object.
    bool IsSelected() const;

private:
    friend class UiComponentFields;
    Selectable* Navigate(const Handle<Selectable>& explicitTarget, const Vector2& direction, Navigation::Mode axis);

    bool mInteractable = true;
    Transition mTransition = Transition::ColorTint;
    ColorBlock mColors;
    SpriteState mSpriteState;
    Handle<Graphic> mTargetGraphic;
    Navigation mNavigation;
    SelectionState mState = SelectionState::Normal;
    /// The target image's sprite before any swap.
    std::shared_ptr<Sprite> mNormalSprite;
    bool mPointerDown = false;
    bool mPointerInside = false;
    bool mHasSelection = false;
    bool mStateShown = false;
};

} // namespace korveld::engine
