/*
 * Connects interface components to scene files by pairing type names with functions that pass
 * named values to a SceneArchive. One function serves both directions: the archive either takes
 * the value it is handed or replaces it, and IsReading marks the spots where a value held in a
 * local has to be put back. RegisterUiComponents hands these functions to the ComponentRegistry.
 * Types whose accessors suffice use lambdas there, while UiComponentFields reaches private members
 * for the others. The key strings are the file format, so renaming one cuts off values stored
 * under the old name.
 */
#include "engine/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneArchive.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/DatePicker.h"
#include "engine/ui/FlexibleAspect.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollviewSelectable.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace korveld::engine
{

namespace
{
// Shared by Image, RawImage and Text, which call it before their own fields, so a value added here
// reaches all three.
void GraphicFields(Graphic& g, SceneArchive& a)
{
    KV_PROPERTY(a, "color", g.GetColor(), g.SetColor);
    KV_PROPERTY(a, "raycastTarget", g.IsRaycastTarget(), g.SetRaycastTarget);
}

// Shared by the linear groups and the grid. The four paddings travel as one Vector4 in the order
// left, right, top, bottom: left 4, right 8, top 2, bottom 6 is stored as (4, 8, 2, 6).
void PaddingField(SceneArchive& a, LayoutGroup& group)
{
    const RectOffset p = group.GetPadding();
    Vector4 v(p.left, p.right, p.top, p.bottom);
    a.Field("padding", v);
    // Saving stops before the setter, so writing a scene does not touch the group. The values must
    // go back in the order they were packed above.
    if (a.IsReading())
        group.SetPadding(RectOffset{v.x, v.y, v.z, v.w});
    KV_PROPERTY(a, "childAlignment", group.GetChildAlignment(), group.SetChildAlignment);
}

// Takes the common base of the horizontal and vertical groups, so both store the same keys. The
// grid calls PaddingField itself, because its spacing has accessors of its own.
void LinearGroupFields(HorizontalOrVerticalLayoutGroup& g, SceneArchive& a)
{
    PaddingField(a, g);
    KV_PROPERTY(a, "spacing", g.GetSpacing(), g.SetSpacing);
    KV_PROPERTY(a, "childControlWidth", g.GetChildControlWidth(), g.SetChildControlWidth);
    KV_PROPERTY(a, "childControlHeight", g.GetChildControlHeight(), g.SetChildControlHeight);
    KV_PROPERTY(a, "childForceExpandWidth", g.GetChildForceExpandWidth(), g.SetChildForceExpandWidth);
    KV_PROPERTY(a, "childForceExpandHeight", g.GetChildForceExpandHeight(), g.SetChildForceExpandHeight);
    KV_PROPERTY(a, "reverseArrangement", g.GetReverseArrangement(), g.SetReverseArrangement);
}
} // namespace

// Gives an entry of a dropdown's option list its two keys.
void Dropdown::OptionData::Serialize(SceneArchive& a)
{
    a.Field("text", text);
    a.Field("image", image);
}

/// Field functions of components whose references live in private members.
class UiComponentFields
{
public:
    // Selectable values come first, then those of the toggle. isOn goes straight into the member,
    // so no setter runs here and no other toggle of the group is switched while a scene is being
    // read.
    static void ToggleFields(Toggle& t, SceneArchive& a)
    {
        SelectableFields(t, a);
        a.Field("isOn", t.mIsOn);
        // Links to other components go through Ref and plain values through Field; keep that split
        // when adding a member.
        a.Ref("group", t.mGroup);
        a.Ref("graphic", t.mGraphic);
        a.Field("toggleTransition", t.mToggleTransition);
    }
    // Filling the members directly lets the range and the value load as stored, without the value
    // being adjusted against a range that is only half read.
    static void SliderFields(Slider& s, SceneArchive& a)
    {
        SelectableFields(s, a);
        a.Field("minValue", s.mMinValue);
        a.Field("maxValue", s.mMaxValue);
        a.Field("wholeNumbers", s.mWholeNumbers);
        a.Field("value", s.mValue);
        a.Field("direction", s.mDirection);
        a.Ref("fillRect", s.mFillRect);
        a.Ref("handleRect", s.mHandleRect);
    }
    // Follows the slider's pattern, but the handle is its one link, and its step count is stored
    // as a number instead of a whole-numbers switch.
    static void ScrollbarFields(Scrollbar& s, SceneArchive& a)
    {
        SelectableFields(s, a);
        a.Field("value", s.mValue);
        a.Field("size", s.mSize);
        a.Field("numberOfSteps", s.mNumberOfSteps);
        a.Field("direction", s.mDirection);
        a.Ref("handleRect", s.mHandleRect);
    }
    // Does not call SelectableFields, unlike the other controls in this class, so a scroll area
    // stores no transition, colours or navigation. Its scrollbars are separate components that
    // save their own state and are only linked from here.
    static void ScrollRectFields(ScrollRect& s, SceneArchive& a)
    {
        a.Ref("content", s.mContent);
        a.Ref("viewport", s.mViewport);
        a.Field("horizontal", s.mHorizontal);
        a.Field("vertical", s.mVertical);
        a.Field("movementType", s.mMovementType);
        a.Field("elasticity", s.mElasticity);
        a.Field("inertia", s.mInertia);
        a.Field("decelerationRate", s.mDecelerationRate);
        a.Field("scrollSensitivity", s.mScrollSensitivity);
        a.Ref("horizontalScrollbar", s.mHorizontalScrollbar);
        a.Ref("verticalScrollbar", s.mVerticalScrollbar);
    }
    // The option list and the chosen value are stored side by side, while the caption, template
    // and item parts are links to components stored elsewhere in the scene.
    static void DropdownFields(Dropdown& d, SceneArchive& a)
    {
        SelectableFields(d, a);
        a.Field("options", d.mOptions);
        a.Field("value", d.mValue);
        a.Ref("captionText", d.mCaptionText);
        a.Ref("captionImage", d.mCaptionImage);
        a.Ref("template", d.mTemplate);
        a.Ref("itemText", d.mItemText);
        a.Ref("itemImage", d.mItemImage);
    }
    // The field keeps its text in two forms, mText in UTF-8 and mChars decoded from it. Reading
    // has to set both, or editing and display would work from different texts.
    static void InputFieldFields(InputField& f, SceneArchive& a)
    {
        SelectableFields(f, a);
        // Works on a copy so that the decoding step below can follow the read.
        std::string text = f.mText;
        a.Field("text", text);
        if (a.IsReading())
        {
            f.mText = text;
            // Decoding turns bytes into characters: "é" takes two bytes in mText but is one
            // character here.
            f.mChars = Utf8::Decode(text);
        }
        a.Ref("textComponent", f.mTextComponent);
        a.Ref("placeholder", f.mPlaceholder);
        a.Field("characterLimit", f.mCharacterLimit);
        a.Field("contentType", f.mContentType);
        a.Field("lineType", f.mLineType);
        a.Field("inputType", f.mInputType);
        a.Field("characterValidation", f.mCharacterValidation);
        // The mask character travels as an integer code point, so '*' is stored as 42.
        int asterisk = static_cast<int>(f.mAsteriskChar);
        a.Field("asteriskChar", asterisk);
        // Accepts 1 to 0x10FFFF, the last Unicode code point. Zero, a negative number or 0x110000
        // falls back to '*', so there is a character to mask with whatever the file holds.
        if (a.IsReading())
            f.mAsteriskChar = asterisk > 0 && asterisk <= 0x10FFFF ? static_cast<char32_t>(asterisk) : U'*';
        a.Field("readOnly", f.mReadOnly);
        a.Field("caretBlinkRate", f.mCaretBlinkRate);
        a.Field("caretWidth", f.mCaretWidth);
        a.Field("caretColor", f.mCaretColor);
        a.Field("selectionColor", f.mSelectionColor);
    }
    // The stored state common to the selectable controls. Selectable, Button and
    // ScrollviewSelectable register it directly; toggles, sliders, scrollbars, dropdowns and input
    // fields call it before their own fields, so a key used here must not be used again there.
    static void SelectableFields(Selectable& s, SceneArchive& a)
    {
        // The one value here that goes through a setter; the rest are written into the members.
        KV_PROPERTY(a, "interactable", s.GetInteractableSetting(), s.SetInteractable);
        a.Field("transition", s.mTransition);
        // A reference, not a copy: reading fills the colours inside the component and needs no
        // write-back. The same holds for the sprite state and navigation below.
        ColorBlock& c = s.mColors;
        a.Field("normalColor", c.normalColor);
        a.Field("highlightedColor", c.highlightedColor);
        a.Field("pressedColor", c.pressedColor);
        a.Field("selectedColor", c.selectedColor);
        a.Field("disabledColor", c.disabledColor);
        a.Field("colorMultiplier", c.colorMultiplier);
        a.Field("fadeDuration", c.fadeDuration);
        SpriteState& sprites = s.mSpriteState;
        a.Field("highlightedSprite", sprites.highlightedSprite);
        a.Field("pressedSprite", sprites.pressedSprite);
        a.Field("selectedSprite", sprites.selectedSprite);
        a.Field("disabledSprite", sprites.disabledSprite);
        a.Ref("targetGraphic", s.mTargetGraphic);
        Navigation& n = s.mNavigation;
        // The nested structure is flattened, so the key "navigation" holds just the mode, and the
        // wrap flag and four neighbours sit beside it under keys of their own.
        a.Field("navigation", n.mode);
        a.Field("wrapAround", n.wrapAround);
        a.Ref("selectOnUp", n.selectOnUp);
        a.Ref("selectOnDown", n.selectOnDown);
        a.Ref("selectOnLeft", n.selectOnLeft);
        a.Ref("selectOnRight", n.selectOnRight);
    }
    // Mode, camera and sorting values are written into the members, while the scaling values go
    // through the canvas's accessors.
    static void CanvasFields(Canvas& c, SceneArchive& a)
    {
        a.Field("renderMode", c.mRenderMode);
        a.Ref("worldCamera", c.mWorldCamera);
        a.Field("sortingOrder", c.mSortingOrder);
        a.Field("overrideSorting", c.mOverrideSorting);
        a.Field("scaleMode", c.mScaleMode);
        // From here on reading calls setters, so whatever the canvas does on such a change also
        // happens on loading.
        KV_PROPERTY(a, "scaleFactor", c.GetScaleFactorSetting(), c.SetScaleFactor);
        KV_PROPERTY(a, "referenceResolution", c.GetReferenceResolution(), c.SetReferenceResolution);
        KV_PROPERTY(a, "matchWidthOrHeight", c.GetMatchWidthOrHeight(), c.SetMatchWidthOrHeight);
        KV_PROPERTY(a, "referenceDpi", c.GetReferenceDpi(), c.SetReferenceDpi);
        KV_PROPERTY(a, "fallbackDpi", c.GetFallbackDpi(), c.SetFallbackDpi);
    }
    // All values go straight into the members, with no setter called. firstSelected is the only
    // link; the others are thresholds, timings and a switch.
    static void EventSystemFields(EventSystem& e, SceneArchive& a)
    {
        a.Ref("firstSelected", e.mFirstSelected);
        a.Field("pixelDragThreshold", e.mPixelDragThreshold);
        a.Field("longPressDuration", e.mLongPressDuration);
        a.Field("doubleClickTime", e.mDoubleClickTime);
        a.Field("repeatDelay", e.mRepeatDelay);
        a.Field("repeatRate", e.mRepeatRate);
        a.Field("sendNavigationEvents", e.mSendNavigationEvents);
    }
};

// The string given to Register is the name under which a type is known in scene files, and it need
// not follow a renamed class. A type registered without a function stores no fields of its own.
void RegisterUiComponents()
{
    ComponentRegistry& registry = ComponentRegistry::Get();
    // Stores the five settings and not the resulting rectangle, since that is worked out again
    // from them and the parent's rectangle at each canvas update.
    registry.Register<RectTransform>("RectTransform", [](RectTransform& r, SceneArchive& a) {
        KV_PROPERTY(a, "anchorMin", r.GetAnchorMin(), r.SetAnchorMin);
        KV_PROPERTY(a, "anchorMax", r.GetAnchorMax(), r.SetAnchorMax);
        KV_PROPERTY(a, "pivot", r.GetPivot(), r.SetPivot);
        KV_PROPERTY(a, "anchoredPosition", r.GetAnchoredPosition(), r.SetAnchoredPosition);
        KV_PROPERTY(a, "sizeDelta", r.GetSizeDelta(), r.SetSizeDelta);
    });
    registry.Register<Canvas>("Canvas", &UiComponentFields::CanvasFields);
    // UiSystem::Geometry carries these values down the tree: alpha multiplies, the two switches
    // are combined with "and", and ignoreParentGroups starts afresh from this group.
    registry.Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, SceneArchive& a) {
        KV_PROPERTY(a, "alpha", g.GetAlpha(), g.SetAlpha);
        KV_PROPERTY(a, "interactable", g.IsInteractable(), g.SetInteractable);
        KV_PROPERTY(a, "blocksRaycasts", g.GetBlocksRaycasts(), g.SetBlocksRaycasts);
        KV_PROPERTY(a, "ignoreParentGroups", g.GetIgnoreParentGroups(), g.SetIgnoreParentGroups);
    });
    // Registered by name alone: its presence on an object is all that is stored. RectMask2D and
    // SafeArea below work the same way.
    registry.Register<GraphicRaycaster>("GraphicRaycaster");
    registry.Register<PhysicsRaycaster>("PhysicsRaycaster", [](PhysicsRaycaster& p, SceneArchive& a) {
        KV_PROPERTY(a, "eventMask", p.GetEventMask(), p.SetEventMask);
        KV_PROPERTY(a, "maxDistance", p.GetMaxDistance(), p.SetMaxDistance);
    });
    registry.Register<EventSystem>("EventSystem", &UiComponentFields::EventSystemFields);
    registry.Register<RectMask2D>("RectMask2D");
    registry.Register<Image>("Image", [](Image& i, SceneArchive& a) {
        GraphicFields(i, a);
        // The sprite is stored as a path string, so the file names the image and does not contain
        // it.
        KV_PROPERTY(a, "sprite", i.GetSpritePath(), i.SetSpritePath);
        KV_PROPERTY(a, "type", i.GetType(), i.SetType);
        KV_PROPERTY(a, "preserveAspect", i.GetPreserveAspect(), i.SetPreserveAspect);
        KV_PROPERTY(a, "fillCenter", i.GetFillCenter(), i.SetFillCenter);
        KV_PROPERTY(a, "fillMethod", i.GetFillMethod(), i.SetFillMethod);
        KV_PROPERTY(a, "fillOrigin", i.GetFillOrigin(), i.SetFillOrigin);
        KV_PROPERTY(a, "fillAmount", i.GetFillAmount(), i.SetFillAmount);
        KV_PROPERTY(a, "fillClockwise", i.GetFillClockwise(), i.SetFillClockwise);
        KV_PROPERTY(a, "pixelsPerUnitMultiplier", i.GetPixelsPerUnitMultiplier(), i.SetPixelsPerUnitMultiplier);
    });
    registry.Register<RawImage>("RawImage", [](RawImage& r, SceneArchive& a) {
        GraphicFields(r, a);
        const Rect uv = r.GetUvRect();
        // The rectangle travels as x, y, width, height. The right half of a texture is (0.5, 0,
        // 0.5, 1), where the last two numbers are sizes, not the far corner.
        Vector4 v(uv.x, uv.y, uv.width, uv.height);
        a.Field("uvRect", v);
        if (a.IsReading())
            r.SetUvRect(Rect(v.x, v.y, v.z, v.w));
    });
    registry.Register<Text>("Text", [](Text& t, SceneArchive& a) {
        GraphicFields(t, a);
        KV_PROPERTY(a, "text", t.GetText(), t.SetText);
        std::string font = t.GetFontName();
        a.Field("font", font);
        // An empty name in the file is ignored, and the text keeps the font it already has.
        if (a.IsReading() && !font.empty())
            t.SetFontName(font);
        KV_PROPERTY(a, "fontSize", t.GetFontSize(), t.SetFontSize);
        KV_PROPERTY(a, "alignment", t.GetAlignment(), t.SetAlignment);
        KV_PROPERTY(a, "horizontalOverflow", t.GetHorizontalOverflow(), t.SetHorizontalOverflow);
        KV_PROPERTY(a, "verticalOverflow", t.GetVerticalOverflow(), t.SetVerticalOverflow);
        KV_PROPERTY(a, "bestFit", t.GetBestFit(), t.SetBestFit);
        // Both limits are read into locals first because SetBestFitSizes takes them as a pair.
        int minSize = t.GetBestFitMinSize();
        int maxSize = t.GetBestFitMaxSize();
        a.Field("minSize", minSize);
        a.Field("maxSize", maxSize);
        if (a.IsReading())
            t.SetBestFitSizes(minSize, maxSize);
        KV_PROPERTY(a, "lineSpacing", t.GetLineSpacing(), t.SetLineSpacing);
        KV_PROPERTY(a, "richText", t.GetRichText(), t.SetRichText);
    });
    registry.Register<Selectable>("Selectable", &UiComponentFields::SelectableFields);
    // A button has no stored values beyond the selectable ones, so the base function is registered
    // as it is.
    registry.Register<Button>("Button", &UiComponentFields::SelectableFields);
    registry.Register<Toggle>("Toggle", &UiComponentFields::ToggleFields);
    // The group stores just its rule. Membership is saved from the other side, in each toggle's
    // "group" link.
    registry.Register<ToggleGroup>("ToggleGroup", [](ToggleGroup& g, SceneArchive& a) {
        KV_PROPERTY(a, "allowSwitchOff", g.GetAllowSwitchOff(), g.SetAllowSwitchOff);
    });
    registry.Register<Slider>("Slider", &UiComponentFields::SliderFields);
    registry.Register<Scrollbar>("Scrollbar", &UiComponentFields::ScrollbarFields);
    registry.Register<ScrollRect>("ScrollRect", &UiComponentFields::ScrollRectFields);
    registry.Register<Dropdown>("Dropdown", &UiComponentFields::DropdownFields);
    registry.Register<InputField>("InputField", &UiComponentFields::InputFieldFields);
    registry.Register<SafeArea>("SafeArea");
    registry.Register<ScrollviewSelectable>("ScrollviewSelectable", &UiComponentFields::SelectableFields);
    // Keys are built from the field's name: a field called X gives XText, XUp and XDown. Changing
    // what FieldName answers therefore changes the file format, and all three arrays need
    // FIELD_COUNT entries.
    registry.Register<DatePicker>("DatePicker", [](DatePicker& p, SceneArchive& a) {
        for (int i = 0; i < DatePicker::FIELD_COUNT; ++i)
        {
            const std::string name = DatePicker::FieldName(i);
            a.Ref(name + "Text", p.Texts[i]);
            a.Ref(name + "Up", p.UpButtons[i]);
            a.Ref(name + "Down", p.DownButtons[i]);
        }
    });
    // These keys match the member names, capitals included.
    registry.Register<FlexibleAspect>("FlexibleAspect", [](FlexibleAspect& f, SceneArchive& a) {
        a.Field("MinAspect", f.MinAspect);
        a.Field("MaxAspect", f.MaxAspect);
    });
    registry.Register<LayoutElement>("LayoutElement", [](LayoutElement& e, SceneArchive& a) {
        KV_PROPERTY(a, "ignoreLayout", e.GetIgnoreLayout(), e.SetIgnoreLayout);
        KV_PROPERTY(a, "minWidth", e.GetMinWidth(), e.SetMinWidth);
        KV_PROPERTY(a, "minHeight", e.GetMinHeight(), e.SetMinHeight);
        KV_PROPERTY(a, "preferredWidth", e.GetPreferredWidth(), e.SetPreferredWidth);
        KV_PROPERTY(a, "preferredHeight", e.GetPreferredHeight(), e.SetPreferredHeight);
        KV_PROPERTY(a, "flexibleWidth", e.GetFlexibleWidth(), e.SetFlexibleWidth);
        KV_PROPERTY(a, "flexibleHeight", e.GetFlexibleHeight(), e.SetFlexibleHeight);
        KV_PROPERTY(a, "layoutPriority", e.GetLayoutPriority(), e.SetLayoutPriority);
    });
    // The lambda only passes the group on as its base type. The row and the column differ in type,
    // not in what they store.
    registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup", [](HorizontalLayoutGroup& g, SceneArchive& a) {
        LinearGroupFields(g, a);
    });
    registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup", [](VerticalLayoutGroup& g, SceneArchive& a) {
        LinearGroupFields(g, a);
    });
    // Shares just padding and alignment with the linear groups. "spacing" is the same key as
    // theirs but goes through the grid's own accessors.
    registry.Register<GridLayoutGroup>("GridLayoutGroup", [](GridLayoutGroup& g, SceneArchive& a) {
        PaddingField(a, g);
        KV_PROPERTY(a, "cellSize", g.GetCellSize(), g.SetCellSize);
        KV_PROPERTY(a, "spacing", g.GetSpacing(), g.SetSpacing);
        KV_PROPERTY(a, "startCorner", g.GetStartCorner(), g.SetStartCorner);
        KV_PROPERTY(a, "startAxis", g.GetStartAxis(), g.SetStartAxis);
        KV_PROPERTY(a, "constraint", g.GetConstraint(), g.SetConstraint);
        KV_PROPERTY(a, "constraintCount", g.GetConstraintCount(), g.SetConstraintCount);
    });
    registry.Register<ContentSizeFitter>("ContentSizeFitter", [](ContentSizeFitter& f, SceneArchive& a) {
        KV_PROPERTY(a, "horizontalFit", f.GetHorizontalFit(), f.SetHorizontalFit);
        KV_PROPERTY(a, "verticalFit", f.GetVerticalFit(), f.SetVerticalFit);
    });
}

} // namespace korveld::engine
