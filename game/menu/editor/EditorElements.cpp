/*
 * Drives the editor's three display elements: the control-point panel, the help line and the
 * finish panel. The editor page pushes values in, and the elements switch symbols, texts, sliders
 * and transitions to match. For width and ice the data also flows back, since the page can read
 * the slider positions as metres and as a 0..1 share. The width slider holds only a fraction, so
 * its meaning depends on the range that the editor controller gives for the current discipline.
 * Texts pass through the translation lookup before they are shown.
 */
#include "game/menu/editor/EditorElements.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/TranslationDB.h"
#include "game/core/UiTransitionBase.h"
#include "game/editor/ITrackEditorController.h"
#include "game/menu/editor/EditorText.h"

#include <algorithm>
#include <cmath>

namespace korveld::menu
{

namespace
{
// Skips a null object, so an element still works when its scene leaves a symbol unassigned.
void Show(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

// Like Show, does nothing when the scene has no text assigned.
void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

/// The width range of the edited course's discipline, asked anew each time.
void WidthRange(float& minWidth, float& maxWidth)
{
    // Without a controller the range stays 0..0, which SetWidthMeters must handle because it
    // divides by the span.
    minWidth = 0.0f;
    maxWidth = 0.0f;
    if (const auto* controller = ControllerManager::GetController<ITrackEditorController>())
    {
        const RaceTypeParams limits = controller->GetRaceTypeParams();
        minWidth = limits.MinWidth;
        maxWidth = limits.MaxWidth;
    }
}

// Counts a panel as open from the moment it starts moving in until it starts moving out. A panel
// still sliding away is therefore already closed for callers, and a missing transition is never
// open.
bool TransitionOpen(const UiTransitionBase* transition)
{
    return transition != nullptr && (transition->IsTransitioningIn() ||
                                     (transition->IsIn() && !transition->IsTransitioningOut()));
}
} // namespace

// ---- Control-point panel ----

void EditorPanelElement::Open()
{
    if (Transition != nullptr)
    {
        Transition->TransitionIn(nullptr);
    }
}

void EditorPanelElement::Close()
{
    if (Transition != nullptr)
    {
        Transition->TransitionOut(nullptr);
    }
}

void EditorPanelElement::SetClosed()
{
    if (Transition != nullptr)
    {
        Transition->SetToOut();
    }
}

bool EditorPanelElement::IsOpen() const
{
    return TransitionOpen(Transition);
}

// At most one sub-panel is visible, because each one is compared with the same value. None matches
// none of them and hides all three.
void EditorPanelElement::SetActivePanel(EActivePanel panel)
{
    Show(PanelWidth, panel == EActivePanel::Width);
    Show(PanelIce, panel == EActivePanel::Ice);
    Show(PanelStamps, panel == EActivePanel::Stamps);
    mActivePanel = panel;
}

// The six symbols exclude each other: the one for the new state is switched on and the other five
// off. The state is also stored, so FlagButtonState can answer without looking at the scene.
void EditorPanelElement::SetFlagButtonState(EFlagButtonState state)
{
    mFlagState = state;
    Show(FlagEnabled, state == EFlagButtonState::Enabled);
    Show(FlagDisabled, state == EFlagButtonState::Disabled);
    Show(FlagCannotDisable, state == EFlagButtonState::CannotDisable);
    Show(FlagSlalomInner, state == EFlagButtonState::SlalomInner);
    Show(FlagSlalomBoth, state == EFlagButtonState::SlalomBoth);
    Show(FlagSlalomVertical, state == EFlagButtonState::SlalomVertical);
}

// Works like SetFlagButtonState, with three symbols for the split time.
void EditorPanelElement::SetSplittimeButtonState(ESplittimeButtonState state)
{
    mSplittimeState = state;
    Show(SplittimeEnabled, state == ESplittimeButtonState::Enabled);
    Show(SplittimeDisabled, state == ESplittimeButtonState::Disabled);
    Show(SplittimeCannotEnable, state == ESplittimeButtonState::CannotEnable);
}

// The text shows the width as given, while the slider is held within the range. With a range of 4
// to 12 m, a width of 6 gives (6 - 4) / 8 = 0.25; a width of 15 reads "15.0" but puts the slider
// at 1.
void EditorPanelElement::SetWidthMeters(float width)
{
    SetText(TextWidth, FillFormat(TranslationDB::Get(std::string("Width: {0}m")), FormatOneDecimal(width)));
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    WidthRange(minWidth, maxWidth);
    if (SliderWidth != nullptr)
    {
        const float span = maxWidth - minWidth;
        // An empty range would divide by zero, so the slider goes to 0 instead.
        const float t = span != 0.0f ? std::clamp((width - minWidth) / span, 0.0f, 1.0f) : 0.0f;
        // Set without notifying, so that showing a value is not taken for the player moving the
        // slider.
        SliderWidth->SetValueWithoutNotify(t);
    }
}

// Reverses the mapping in SetWidthMeters: with a range of 4 to 12 m, a slider at 0.25 gives 4 + 8
// * 0.25 = 6. A missing slider counts as 0 and yields the minimum width.
float EditorPanelElement::WidthMeters() const
{
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    WidthRange(minWidth, maxWidth);
    const float t = SliderWidth != nullptr ? SliderWidth->GetValue() : 0.0f;
    return minWidth + (maxWidth - minWidth) * t;
}

void EditorPanelElement::SetIce(float ice)
{
    // The cast drops the fraction instead of rounding, so 0.456 is shown as 45.
    SetText(TextIce, FillFormat(TranslationDB::Get(std::string("Ice: {0}%")),
                                std::to_string(static_cast<int>(ice * 100.0f))));
    if (SliderIce != nullptr)
    {
        SliderIce->SetValueWithoutNotify(ice);
    }
}

float EditorPanelElement::Ice() const
{
    return std::clamp(SliderIce != nullptr ? SliderIce->GetValue() : 0.0f, 0.0f, 1.0f);
}

// Points a cloned panel at the clone's own objects. A new reference member needs a line here as
// well as in the component's registration.
void EditorPanelElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SliderWidth);
    context.Remap(SliderIce);
    context.Remap(TextWidth);
    context.Remap(TextIce);
    context.Remap(FlagEnabled);
    context.Remap(FlagDisabled);
    context.Remap(FlagCannotDisable);
    context.Remap(FlagSlalomInner);
    context.Remap(FlagSlalomBoth);
    context.Remap(FlagSlalomVertical);
    context.Remap(SplittimeEnabled);
    context.Remap(SplittimeDisabled);
    context.Remap(SplittimeCannotEnable);
    context.Remap(PanelWidth);
    context.Remap(PanelIce);
    context.Remap(PanelStamps);
    context.Remap(Transition);
    context.Remap(Remove);
    context.Remap(ButtonFlags);
    context.Remap(ButtonSplittime);
    context.Remap(ButtonWidth);
    context.Remap(ButtonIce);
    context.Remap(ButtonStamps);
    context.Remap(ButtonRemove);
}

// ---- Help line ----

void TrackEditorInfoElement::Setup(MenuManager* menuManager)
{
    mMenuManager = menuManager;
    if (ButtonHelp != nullptr)
    {
        // Adds a listener on each call, so Setup should run once per element.
        ButtonHelp->OnClick().AddListener([this] { OnHelpClick(); });
    }
}

std::string TrackEditorInfoElement::ShortText(EHelpPage page)
{
    switch (page)
    {
    case EHelpPage::SelectStarthut:
        return "Select a starthut.";
    case EHelpPage::CreatePoints:
        return "Tap on the green area to create a new section of the track.";
    case EHelpPage::BuildToFinish:
        return "Build the track towards the finish area. Click on the finish flag to complete your track.";
    case EHelpPage::Edit:
        return "Tap a circle to change its properties. Drag to move it around.";
    case EHelpPage::SelectFinish:
        return "Select a finish area.";
    default:
        return "";
    }
}

// Two steps share one entry: placing points and building to the finish both lead to "building".
std::string TrackEditorInfoElement::HelpEntry(EHelpPage page)
{
    switch (page)
    {
    case EHelpPage::SelectStarthut:
        return "starthut";
    case EHelpPage::CreatePoints:
    case EHelpPage::BuildToFinish:
        return "building";
    case EHelpPage::Edit:
        return "modify";
    case EHelpPage::SelectFinish:
        return "finisharea";
    default:
        return "";
    }
}

void TrackEditorInfoElement::ShowHelp(EHelpPage helpPage)
{
    // Stored before the early return, so SelectedHelpPage also answers None while the line is
    // hidden.
    mSelectedHelpPage = helpPage;
    if (helpPage == EHelpPage::None)
    {
        GetGameObject()->SetActive(false);
        return;
    }
    GetGameObject()->SetActive(true);
    // A page without a text leaves the previous one standing. The English sentence itself serves
    // as the key for the translation.
    if (const std::string text = ShortText(helpPage); !text.empty())
    {
        SetText(ShortInfoText, TranslationDB::Get(text));
    }
}

void TrackEditorInfoElement::OnHelpClick()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->OpenPopup(typeid(HelpPopup),
                                std::make_shared<HelpPopup::Parameters>(HELP_CATEGORY, HelpEntry(mSelectedHelpPage)));
    }
}

// The menu manager is left out because it comes from Setup and is not a scene reference.
void TrackEditorInfoElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ShortInfoText);
    context.Remap(ButtonHelp);
}

// ---- Finish panel ----

void TrackEditorFinishElement::Set(const std::string& status, bool trackOk, bool canSave)
{
    SetText(StatusText, status);
    Show(IconOk, trackOk);
    Show(IconWarning, !trackOk);
    if (ButtonSave != nullptr)
    {
        // Independent of the icons: a course can show the warning and still be savable if the
        // caller passes it so.
        ButtonSave->SetInteractable(canSave);
    }
}

void TrackEditorFinishElement::Open()
{
    if (Background != nullptr)
    {
        Background->SetEnabled(true);
    }
    if (PanelTransition != nullptr)
    {
        PanelTransition->TransitionOutToIn(nullptr);
    }
}

// The background goes off at once, while the panel may still be moving out.
void TrackEditorFinishElement::Close()
{
    if (Background != nullptr)
    {
        Background->SetEnabled(false);
    }
    if (PanelTransition != nullptr)
    {
        PanelTransition->TransitionOut(nullptr);
    }
}

// Reaches the same end state as Close without the movement, for putting the panel away before it
// is seen.
void TrackEditorFinishElement::SetClosed()
{
    if (Background != nullptr)
    {
        Background->SetEnabled(false);
    }
    if (PanelTransition != nullptr)
    {
        PanelTransition->SetToOut();
    }
}

bool TrackEditorFinishElement::IsOpen() const
{
    return TransitionOpen(PanelTransition);
}

void TrackEditorFinishElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(StatusText);
    context.Remap(IconOk);
    context.Remap(IconWarning);
    context.Remap(ButtonSave);
    context.Remap(ButtonDelete);
    context.Remap(ButtonDiscard);
    context.Remap(ButtonCancel);
    context.Remap(PanelTransition);
    context.Remap(Background);
}

} // namespace korveld::menu
