#pragma once

#include "game/core/ConfigData.h"
#include "game/menu/MenuPopup.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Slider;
class Text;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
class MotionSteering;
}

namespace korveld::menu
{

/// The tilt panel of the settings' input tab: sensitivity (slider and two steps), smoothing, the steering mode,
/// the four action buttons, the lower restart button and a live preview of the tilt steering. It edits the
/// settings record it is given; the settings popup's Save and Cancel decide what is stored.
class ConfigSettingsMotion
{
public:
    static constexpr std::size_t SLOT_COUNT = 4;
    /// One step of the sensitivity buttons.
    static constexpr float SENSITIVITY_STEP = 0.01f;

    struct Widgets
    {
        engine::GameObject* Panel = nullptr;
        engine::Slider* SensitivitySlider = nullptr;
        engine::Text* SensitivityText = nullptr;
        engine::Button* SensitivityDown = nullptr;
        engine::Button* SensitivityUp = nullptr;
        engine::Slider* SmoothingSlider = nullptr;
        engine::Text* SmoothingText = nullptr;
        engine::Button* ModeButton = nullptr;
        engine::Text* ModeText = nullptr;
        std::array<engine::Button*, SLOT_COUNT> AssignmentButtons{};
        std::array<engine::Text*, SLOT_COUNT> AssignmentTexts{};
        /// The preview: the tilt steering, one bar per side.
        engine::Slider* FeedbackLeft = nullptr;
        engine::Slider* FeedbackRight = nullptr;
        engine::Toggle* LowerRestartToggle = nullptr;
    };

    ConfigSettingsMotion(Widgets widgets, ScreenHost* host);
    ~ConfigSettingsMotion();
    ConfigSettingsMotion(const ConfigSettingsMotion&) = delete;
    ConfigSettingsMotion& operator=(const ConfigSettingsMotion&) = delete;

    /// The record the panel edits (must outlive the panel's use of it).
    void Init(ConfigData* configData) { mConfig = configData; }
    /// Fills the controls, starts the tilt reader of the preview (the gyroscope switches on where there is one)
    /// and shows the panel.
    void Open();
    /// Releases the tilt reader (the gyroscope switches off) and hides the panel.
    void Close();
    bool IsOpen() const { return mOpen; }
    /// Whether the preview's tilt reader exists (only while the panel is open).
    bool HasPreview() const { return mPreview != nullptr; }

    void OnSliderChanged();
    /// The two step buttons beside the sensitivity slider (their names are kept from the layout they came from).
    void OnSmoothingDecrease();
    void OnSmoothingIncrease();
    void OnMotionModeButtonClick();
    /// Chooses the action of slot `nr` (0..3).
    void OnAssignmentClick(int nr);
    void OnLowerRestartToggleChanged();
    /// One frame of the preview; `deltaTime` is the unscaled frame time in seconds.
    void UpdatePreview(float deltaTime);

    /// Whole percent and "%": 0.5 -> "50%".
    static std::string PercentLabel(float value);
    /// Whether `action` does nothing in `mode` (its slot is then shown dimmed).
    static bool IsWithoutEffect(ConfigData::EActionButton action, ConfigData::EMotionMode mode);

private:
    /// Open and shown (the settings popup and its input tab open): the change handlers act only then.
    bool Active() const;
    void StepSensitivity(float step);
    void FillLabels();
    void UpdateButtonVisuals();

    Widgets mWidgets;
    ScreenHost* mHost = nullptr;
    ConfigData* mConfig = nullptr;
    bool mOpen = false;
    std::unique_ptr<MotionSteering> mPreview;
    ListenerSet mListeners;
};

/// The touch panel of the settings' input tab: the touch mode, the steering side, the classic mode's default
/// pose, the size and border of the touch areas and the lower restart button.
class ConfigSettingsTouch
{
public:
    struct Widgets
    {
        engine::GameObject* Panel = nullptr;
        engine::Button* ModeButton = nullptr;
        engine::Text* ModeText = nullptr;
        /// Shown only in the classic mode.
        std::vector<engine::GameObject*> ClassicModeObjects;
        engine::Button* SteeringSideButton = nullptr;
        engine::Text* SteeringSideText = nullptr;
        engine::Toggle* DefaultHockeToggle = nullptr;
        engine::Slider* SizeSlider = nullptr;
        engine::Text* SizeText = nullptr;
        engine::Slider* BorderSlider = nullptr;
        engine::Toggle* LowerRestartToggle = nullptr;
    };

    ConfigSettingsTouch(Widgets widgets, ScreenHost* host);
    ConfigSettingsTouch(const ConfigSettingsTouch&) = delete;
    ConfigSettingsTouch& operator=(const ConfigSettingsTouch&) = delete;

    void Init(ConfigData* configData) { mConfig = configData; }
    /// Fills the controls and shows the panel.
    void Open();
    void Close();
    bool IsOpen() const { return mOpen; }

    void OnSliderChanged();
    void OnModeButtonClick();
    void OnSteeringButtonClick();
    void OnLowerRestartToggleChanged();
    void OnDefaultHockeToggleChanged();

    /// The size as the player reads it: the whole percent of (value × 0.7 + 0.3), and "%": 1 -> "100%", 0 -> "30%".
    static std::string SizeLabel(float value);

private:
    bool Active() const;
    void ShowClassicObjects();

    Widgets mWidgets;
    ScreenHost* mHost = nullptr;
    ConfigData* mConfig = nullptr;
    bool mOpen = false;
    ListenerSet mListeners;
};

} // namespace korveld::menu
