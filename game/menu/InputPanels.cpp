/*
 * Connects a tilt panel and a touch panel to the ConfigData record handed over through Init. Open
 * copies the record into the controls without firing their listeners; after that, slider moves,
 * toggles and dialog answers are written straight back into the same record, and nothing here
 * saves it. Init has to come before Open, which returns without showing the panel when there is no
 * record. Dialogs answer with an index that is cast to an enumeration, so the text tables must
 * keep the enumerations' order. The tilt panel also owns a MotionSteering reader from Open to
 * Close, which UpdatePreview turns into two bars.
 */
#include "game/menu/InputPanels.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/TranslationDB.h"
#include "game/race/MotionSteering.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{

using EActionButton = ConfigData::EActionButton;
using EMotionMode = ConfigData::EMotionMode;

/// Option texts by enumeration value.
const std::vector<std::string>& MotionModeNames()
{
    // The position is the EMotionMode value: a dialog answer of 1 is cast straight to the
    // enumeration, so reordering this list would store a different mode than the one shown. The
    // English text doubles as the key given to TranslationDB.
    static const std::vector<std::string> names{"Neutral is default pose", "Hocke is default pose",
                                                "Pose controlled by steering"};
    return names;
}

const std::vector<std::string>& ActionNames()
{
    // Used in both directions: UpdateButtonVisuals looks up a stored action here and
    // OnAssignmentClick casts the chosen index back to EActionButton. A new action therefore
    // belongs at the position of its value.
    static const std::vector<std::string> names{"None", "Hocke", "Upright", "PressJump", "Neutral"};
    return names;
}

const std::vector<std::string>& TouchModeNames()
{
    // Position and ETouchMode value have to agree, since OnModeButtonClick casts the chosen index.
    static const std::vector<std::string> names{"Classic", "Continuous"};
    return names;
}

const std::vector<std::string>& SteeringSideNames()
{
    // Position and ETouchSteeringSide value have to agree, as for the other tables.
    static const std::vector<std::string> names{"Steering on the left", "Steering on the right"};
    return names;
}

/// The translated name of `value`, or its number when the table has none (a value read from damaged settings).
std::string Translated(const std::vector<std::string>& names, int value)
{
    return value >= 0 && static_cast<std::size_t>(value) < names.size()
               ? TranslationDB::Get(names[static_cast<std::size_t>(value)])
               : std::to_string(value);
}

// Keeps the order of `names`, so the index a dialog returns can be used on the untranslated table
// too. The texts are looked up anew on each call, not cached.
std::vector<std::string> TranslatedAll(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
    {
        out.push_back(TranslationDB::Get(name));
    }
    return out;
}

// Guards the casts from a dialog index to an enumeration. With the three tilt modes 0 to 2 pass,
// while -1 and 3 are refused.
bool IsChoice(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

/// Whole percent (truncated), with a small allowance so 0.3 reads 30 and not 29.
int WholePercent(float value)
{
    // The allowance is far smaller than one percent, so it only lifts products that rounding left
    // just under a whole number: 0.518 still gives 51.
    return static_cast<int>(value * 100.0f + 1e-4f);
}

} // namespace

// ---- Tilt ----

ConfigSettingsMotion::ConfigSettingsMotion(Widgets widgets, ScreenHost* host)
    : mWidgets(std::move(widgets)), mHost(host)
{
    // Both sliders share one handler that reads the two controls itself, so the value passed along
    // is ignored.
    mListeners.Add(mWidgets.SensitivitySlider->OnValueChanged(), [this](float) { OnSliderChanged(); });
    mListeners.Add(mWidgets.SmoothingSlider->OnValueChanged(), [this](float) { OnSliderChanged(); });
    mListeners.Add(mWidgets.SensitivityDown->OnClick(), [this] { OnSmoothingDecrease(); });
    mListeners.Add(mWidgets.SensitivityUp->OnClick(), [this] { OnSmoothingIncrease(); });
    mListeners.Add(mWidgets.ModeButton->OnClick(), [this] { OnMotionModeButtonClick(); });
    for (std::size_t i = 0; i < SLOT_COUNT; ++i)
    {
        // Captured by value, so each button keeps its own slot number after the loop has moved on.
        const int nr = static_cast<int>(i);
        mListeners.Add(mWidgets.AssignmentButtons[i]->OnClick(), [this, nr] { OnAssignmentClick(nr); });
    }
    mListeners.Add(mWidgets.LowerRestartToggle->OnValueChanged(), [this](bool) { OnLowerRestartToggleChanged(); });
}

// Covers a panel destroyed while still open. Close resets mPreview, so a reader it has already
// released is not released a second time here.
ConfigSettingsMotion::~ConfigSettingsMotion()
{
    if (mPreview != nullptr)
    {
        mPreview->Release();
    }
}

// Also proves mConfig non-null for the handlers that test it first. mOpen alone is not enough,
// because a hidden parent can take the panel off the screen without Close being called.
bool ConfigSettingsMotion::Active() const
{
    return mOpen && mConfig != nullptr && mWidgets.Panel->IsActiveInHierarchy();
}

std::string ConfigSettingsMotion::PercentLabel(float value)
{
    return std::to_string(WholePercent(value)) + "%";
}

// The button for the pose that is already the default changes nothing: under DefaultHocke a slot
// set to Hocke is without effect, while one set to Neutral still counts.
bool ConfigSettingsMotion::IsWithoutEffect(EActionButton action, EMotionMode mode)
{
    switch (mode)
    {
    case EMotionMode::FullRangeSteering:
        // Steering sets the pose: only the jump (and no action) keep a meaning.
        return action != EActionButton::PressJump && action != EActionButton::None;
    case EMotionMode::DefaultHocke:
        return action == EActionButton::Hocke;
    case EMotionMode::DefaultNeutral:
        return action == EActionButton::Neutral;
    }
    // Reached when the mode matches no case, for instance a number cast from damaged settings. No
    // slot is dimmed then.
    return false;
}

// Can be called again while already open: the controls are refilled and the preview reader is
// replaced.
void ConfigSettingsMotion::Open()
{
    if (mConfig == nullptr)
    {
        return;
    }
    // Set silently, because a notification would run OnSliderChanged while the other controls
    // still hold old values. The labels do not follow by themselves and are filled separately.
    mWidgets.SensitivitySlider->SetValueWithoutNotify(mConfig->MotionInputSensitivity);
    mWidgets.SmoothingSlider->SetValueWithoutNotify(mConfig->MotionInputSmoothing);
    mWidgets.LowerRestartToggle->SetIsOnWithoutNotify(mConfig->LowerRestartButton);
    FillLabels();
    mWidgets.ModeText->SetText(Translated(MotionModeNames(), static_cast<int>(mConfig->MotionMode)));
    // The previous reader is released before its pointer is overwritten, the same pairing that
    // Close and the destructor keep.
    if (mPreview != nullptr)
    {
        mPreview->Release();
    }
    mPreview = std::make_unique<MotionSteering>(*mConfig);
    UpdateButtonVisuals();
    // Set only once the controls match the record. Until then Active() is false on a first
    // opening, so a change handler could not write a half-filled panel back.
    mOpen = true;
    SetObjectActive(mWidgets.Panel, true);
}

void ConfigSettingsMotion::Close()
{
    // Release comes before reset, while the reader still exists. With the pointer empty, a second
    // Close skips this block and UpdatePreview does nothing.
    if (mPreview != nullptr)
    {
        mPreview->Release();
        mPreview.reset();
    }
    mOpen = false;
    SetObjectActive(mWidgets.Panel, false);
}

// Needs a non-null mConfig. Callers check it beforehand, either directly or through Active().
void ConfigSettingsMotion::FillLabels()
{
    mWidgets.SensitivityText->SetText(PercentLabel(mConfig->MotionInputSensitivity));
    mWidgets.SmoothingText->SetText(PercentLabel(mConfig->MotionInputSmoothing));
}

// Takes both values from the controls whichever slider moved, so the record and the labels always
// change together.
void ConfigSettingsMotion::OnSliderChanged()
{
    if (!Active())
    {
        return;
    }
    mConfig->MotionInputSensitivity = std::clamp(mWidgets.SensitivitySlider->GetValue(), 0.0f, 1.0f);
    mConfig->MotionInputSmoothing = mWidgets.SmoothingSlider->GetValue();
    FillLabels();
    // Puts the limited value back on the slider, silently, since a notification would enter this
    // handler again.
    mWidgets.SensitivitySlider->SetValueWithoutNotify(mConfig->MotionInputSensitivity);
}

void ConfigSettingsMotion::StepSensitivity(float step)
{
    if (!Active())
    {
        return;
    }
    mConfig->MotionInputSensitivity = std::clamp(mConfig->MotionInputSensitivity + step, 0.0f, 1.0f);
    FillLabels();
    mWidgets.SensitivitySlider->SetValueWithoutNotify(mConfig->MotionInputSensitivity);
}

void ConfigSettingsMotion::OnSmoothingDecrease()
{
    StepSensitivity(-SENSITIVITY_STEP);
}

void ConfigSettingsMotion::OnSmoothingIncrease()
{
    StepSensitivity(SENSITIVITY_STEP);
}

void ConfigSettingsMotion::OnMotionModeButtonClick()
{
    mHost->Play(EMenuSound::Click);
    mHost->ShowDialog(TranslationDB::Get(std::string("Tilt mode")), TranslatedAll(MotionModeNames()),
                      [this](int index)
                      {
                          // An answer outside the list leaves the mode as it was. The record is
                          // tested again because this runs later than the click.
                          if (!IsChoice(index, MotionModeNames().size()) || mConfig == nullptr)
                          {
                              return;
                          }
                          mConfig->MotionMode = static_cast<EMotionMode>(index);
                          mWidgets.ModeText->SetText(Translated(MotionModeNames(), index));
                          // Which actions are without effect depends on the mode, so all slots are
                          // coloured again although no assignment changed.
                          UpdateButtonVisuals();
                      });
}

void ConfigSettingsMotion::OnAssignmentClick(int nr)
{
    // The callback uses `nr` as an array index without testing it again, so a bad slot is stopped
    // here, before any sound or dialog.
    if (!IsChoice(nr, SLOT_COUNT))
    {
        return;
    }
    mHost->Play(EMenuSound::Click);
    mHost->ShowDialog(TranslationDB::Get(std::string("Action button")), TranslatedAll(ActionNames()),
                      [this, nr](int index)
                      {
                          if (!IsChoice(index, ActionNames().size()) || mConfig == nullptr)
                          {
                              return;
                          }
                          // Slots are independent: the same action may be assigned to several of
                          // them, and the other slots are left untouched.
                          mConfig->MotionInputButtons[static_cast<std::size_t>(nr)] = static_cast<EActionButton>(index);
                          UpdateButtonVisuals();
                      });
}

void ConfigSettingsMotion::OnLowerRestartToggleChanged()
{
    if (Active())
    {
        mConfig->LowerRestartButton = mWidgets.LowerRestartToggle->IsOn();
    }
}

// Rebuilds text and colour of all slots from the record, so it can follow any change of mode or
// assignment. It needs a non-null mConfig.
void ConfigSettingsMotion::UpdateButtonVisuals()
{
    const engine::Color bright = mHost->Colors().DefaultBright;
    for (std::size_t i = 0; i < SLOT_COUNT; ++i)
    {
        const EActionButton action = mConfig->MotionInputButtons[i];
        engine::Text* text = mWidgets.AssignmentTexts[i];
        text->SetText(Translated(ActionNames(), static_cast<int>(action)));
        // Dimmed in all four components, so the slot also fades.
        text->SetColor(IsWithoutEffect(action, mConfig->MotionMode) ? bright * 0.5f : bright);
    }
}

// Tests mOpen and the reader instead of Active(), so the reader keeps advancing while a hidden
// parent covers an open panel.
void ConfigSettingsMotion::UpdatePreview(float deltaTime)
{
    if (!mOpen || mPreview == nullptr)
    {
        return;
    }
    const float x = mPreview->ProcessSteering(deltaTime);
    // One signed value feeds two bars that each show only their own side: -0.4 sets the left bar
    // to 0.4 and the right to 0, and 0 empties both.
    mWidgets.FeedbackLeft->SetValueWithoutNotify(std::max(0.0f, -x));
    mWidgets.FeedbackRight->SetValueWithoutNotify(std::max(0.0f, x));
}

// ---- Touch ----

ConfigSettingsTouch::ConfigSettingsTouch(Widgets widgets, ScreenHost* host) : mWidgets(std::move(widgets)), mHost(host)
{
    // Size and border share one handler, as the two sliders of the tilt panel do.
    mListeners.Add(mWidgets.SizeSlider->OnValueChanged(), [this](float) { OnSliderChanged(); });
    mListeners.Add(mWidgets.BorderSlider->OnValueChanged(), [this](float) { OnSliderChanged(); });
    mListeners.Add(mWidgets.ModeButton->OnClick(), [this] { OnModeButtonClick(); });
    mListeners.Add(mWidgets.SteeringSideButton->OnClick(), [this] { OnSteeringButtonClick(); });
    mListeners.Add(mWidgets.LowerRestartToggle->OnValueChanged(), [this](bool) { OnLowerRestartToggleChanged(); });
    mListeners.Add(mWidgets.DefaultHockeToggle->OnValueChanged(), [this](bool) { OnDefaultHockeToggleChanged(); });
}

// Same rule as in the tilt panel: handlers that pass this test may use mConfig without checking
// it.
bool ConfigSettingsTouch::Active() const
{
    return mOpen && mConfig != nullptr && mWidgets.Panel->IsActiveInHierarchy();
}

std::string ConfigSettingsTouch::SizeLabel(float value)
{
    return std::to_string(WholePercent(value * 0.7f + 0.3f)) + "%";
}

void ConfigSettingsTouch::Open()
{
    if (mConfig == nullptr)
    {
        return;
    }
    mWidgets.SizeSlider->SetValueWithoutNotify(mConfig->TouchInputScaling);
    mWidgets.SizeText->SetText(SizeLabel(mConfig->TouchInputScaling));
    mWidgets.LowerRestartToggle->SetIsOnWithoutNotify(mConfig->LowerRestartButton);
    mWidgets.BorderSlider->SetValueWithoutNotify(mConfig->TouchInputBorder);
    // Done before the panel is shown, so the classic controls do not appear first and then vanish
    // in the other mode.
    ShowClassicObjects();
    mWidgets.ModeText->SetText(Translated(TouchModeNames(), static_cast<int>(mConfig->TouchMode)));
    mWidgets.SteeringSideText->SetText(Translated(SteeringSideNames(), static_cast<int>(mConfig->TouchSteeringSide)));
    mWidgets.DefaultHockeToggle->SetIsOnWithoutNotify(mConfig->TouchClassicDefaultHocke);
    // Comes after the silent fill, so on a first opening the handlers stay inactive until controls
    // and record agree.
    mOpen = true;
    SetObjectActive(mWidgets.Panel, true);
}

void ConfigSettingsTouch::Close()
{
    mOpen = false;
    SetObjectActive(mWidgets.Panel, false);
}

// Derives visibility from the record alone, so TouchMode has to be stored before this is called.
// Needs a non-null mConfig.
void ConfigSettingsTouch::ShowClassicObjects()
{
    const bool classic = mConfig->TouchMode == ConfigData::ETouchMode::Classic;
    for (engine::GameObject* object : mWidgets.ClassicModeObjects)
    {
        SetObjectActive(object, classic);
    }
}

void ConfigSettingsTouch::OnSliderChanged()
{
    if (!Active())
    {
        return;
    }
    mWidgets.SizeText->SetText(SizeLabel(mWidgets.SizeSlider->GetValue()));
    // The raw slider value is stored, not the percentage shown beside it; SizeLabel's scaling must
    // not be applied here as well.
    mConfig->TouchInputScaling = mWidgets.SizeSlider->GetValue();
    mConfig->TouchInputBorder = mWidgets.BorderSlider->GetValue();
}

void ConfigSettingsTouch::OnModeButtonClick()
{
    mHost->Play(EMenuSound::Click);
    mHost->ShowDialog(TranslationDB::Get(std::string("Touch mode")), TranslatedAll(TouchModeNames()),
                      [this](int index)
                      {
                          if (!IsChoice(index, TouchModeNames().size()) || mConfig == nullptr)
                          {
                              return;
                          }
                          mConfig->TouchMode = static_cast<ConfigData::ETouchMode>(index);
                          mWidgets.ModeText->SetText(Translated(TouchModeNames(), index));
                          // Runs after TouchMode has been written, because it reads the new mode
                          // from the record.
                          ShowClassicObjects();
                      });
}

void ConfigSettingsTouch::OnSteeringButtonClick()
{
    mHost->Play(EMenuSound::Click);
    mHost->ShowDialog(TranslationDB::Get(std::string("Steering side")), TranslatedAll(SteeringSideNames()),
                      [this](int index)
                      {
                          // An index outside the two sides keeps the current side and its text.
                          if (!IsChoice(index, SteeringSideNames().size()) || mConfig == nullptr)
                          {
                              return;
                          }
                          mConfig->TouchSteeringSide = static_cast<ConfigData::ETouchSteeringSide>(index);
                          mWidgets.SteeringSideText->SetText(Translated(SteeringSideNames(), index));
                      });
}

// Writes the same field as the tilt panel's toggle. Each Open reads it afresh, so panels that
// share a record show each other's change the next time they are opened.
void ConfigSettingsTouch::OnLowerRestartToggleChanged()
{
    if (Active())
    {
        mConfig->LowerRestartButton = mWidgets.LowerRestartToggle->IsOn();
    }
}

// The setting is stored whatever the touch mode is, so it survives a switch to the other mode and
// back.
void ConfigSettingsTouch::OnDefaultHockeToggleChanged()
{
    if (Active())
    {
        mConfig->TouchClassicDefaultHocke = mWidgets.DefaultHockeToggle->IsOn();
    }
}

} // namespace korveld::menu
