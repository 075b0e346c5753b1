#pragma once

#include "game/menu/race/RaceInputElement.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class Filter;
class MotionSteering;

/// The tilt controls: steering from the device's tilt, pose and press-jump from up to six touch buttons laid out
/// from the four configured action slots (two per side: two small buttons, or one large one).
class RaceInputMotion : public RaceInputElement
{
public:
    KV_COMPONENT_CLONE(RaceInputMotion)
    std::string TypeName() const override { return "RaceInputMotion"; }

    static constexpr std::size_t BUTTON_COUNT = 6;
    using EActionButton = ConfigData::EActionButton;
    using ButtonFunctions = std::array<EActionButton, BUTTON_COUNT>;

    /// Small 0 and 1 and large 4 on the first side, small 2 and 3 and large 5 on the second.
    std::vector<engine::GameObject*> ButtonObjects;
    /// The icon of each button.
    std::vector<engine::Image*> ButtonImages;
    std::vector<engine::Image*> BackgroundImages;
    /// Sprite paths of the actions' icons.
    std::string ImageHocke;
    std::string ImageUpright;
    std::string ImagePressJump;
    std::string ImageNeutral;
    /// The tilt indicators; either may be absent.
    engine::Slider* SliderSteeringLeft = nullptr;
    engine::Slider* SliderSteeringRight = nullptr;

    /// The action a slot carries in `mode`: under `FullRangeSteering` the tilt sets the pose, so only press-jump
    /// remains.
    static EActionButton GetButtonAssignment(EActionButton configured, ConfigData::EMotionMode mode);
    /// The action of each of the six buttons for the settings' slots (`None` = hidden).
    static ButtonFunctions SetupButtons(const ConfigData& configData);

    /// Lays out the buttons (shown only with an action, the action's icon, released) and takes their screen
    /// rectangles; the tilt reader and the pose filter are dropped.
    void Setup(const ConfigData& configData, std::function<void()> restartCallback) override;
    /// Showing makes the tilt reader (the gyroscope switches on) and an empty pose filter; hiding releases both.
    void SetActive(bool active) override;
    RaceControlInput InputUpdate() override;

    const ButtonFunctions& Functions() const { return mButtonFunctions; }
    bool ButtonState(std::size_t index) const { return index < BUTTON_COUNT && mButtonState[index]; }
    bool HasTiltReader() const { return mMotionSteering != nullptr; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    static void SetupButtonSide(const ConfigData& configData, std::size_t slot, std::size_t small, std::size_t large,
                                ButtonFunctions& functions);
    const std::string& IconOf(EActionButton action) const;
    void ReleaseTiltReader();
    float DefaultForward() const;
    /// Applies button `index`'s action to `input`.
    void Apply(std::size_t index, RaceControlInput& input) const;
    void TouchRoutine(RaceControlInput& input);
    void MouseRoutine(RaceControlInput& input);
    engine::Image* Background(std::size_t index) const;

    std::array<engine::Rect, BUTTON_COUNT> mButtonRects{};
    std::array<bool, BUTTON_COUNT> mButtonState{};
    std::array<bool, BUTTON_COUNT> mButtonHover{};
    ButtonFunctions mButtonFunctions{};
    // Shared so the component stays copyable; both exist only while the set is shown.
    std::shared_ptr<MotionSteering> mMotionSteering;
    std::shared_ptr<Filter> mPoseFilter;
};

} // namespace korveld
