#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"
#include "game/menu/race/RaceInputElement.h"

#include <array>

namespace korveld
{
namespace engine
{
class Image;
class RectTransform;
class Slider;
} // namespace engine

/// One side's panel of the classic touch controls: a steering strip plus the tuck, neutral, upright and
/// press-jump buttons. Its two halves (`LeftSide` at the screen's lower left, `RightSide` at its lower right) are
/// moved in from the screen's edges and scaled together by the touch settings.
class SteeringPanelElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SteeringPanelElement)
    std::string TypeName() const override { return "SteeringPanelElement"; }

    static constexpr int BUTTON_COUNT = 4;
    /// The strip's gain: a finger at 95.5 % of its width already steers fully.
    static constexpr float STEERING_GAIN = 1.1f;

    engine::RectTransform* LeftSide = nullptr;
    engine::RectTransform* RightSide = nullptr;
    engine::RectTransform* SteeringRect = nullptr;
    engine::Slider* SteeringSlider = nullptr;
    engine::Image* ButtonHocke = nullptr;
    engine::Image* ButtonNeutral = nullptr;
    engine::Image* ButtonUpright = nullptr;
    engine::Image* ButtonPressJump = nullptr;
    engine::Color ColorButtonPressed{1.0f, 0.78f, 0.25f, 0.95f};
    engine::Color ColorButtonReleased{1.0f, 1.0f, 1.0f, 0.35f};
    /// The panel for the screen's right-hand side; the left-hand panel mirrors its indicator.
    bool RightHandSide = false;

    /// Places and scales the halves from the touch settings and takes the strip's and the buttons' screen
    /// rectangles; all buttons released, the indicator hidden, no finger steering. Only the default pose's
    /// opposite shows: `ButtonNeutral` with `TouchClassicDefaultHocke`, `ButtonHocke` without it.
    void Setup(const ConfigData& configData);
    void SetActive(bool active);
    /// This frame's inputs from the touches.
    RaceControlInput TouchSteerUpdate();
    /// This frame's inputs from the pointer while the left mouse button is held (screens without touch).
    RaceControlInput MouseSimUpdate();
    /// `side` and `bottom` in UI units in from the screen's edges, `scale` uniform.
    void SlideAndScale(float side, float bottom, float scale);
    /// Shows the indicator at `steering`, or hides it; shows and hides are written only on a change.
    void SetSteeringIndicator(bool active, float steering);
    /// Colours button `idx` (see ActionToIdx) for its state, writing only a change.
    void SetButtonState(int idx, bool pressed);
    /// Whether `touchPosition` lies on the button of `actionButton`; the hidden one of tuck and neutral never
    /// reports a press.
    bool IsButtonPressed(ConfigData::EActionButton actionButton, const engine::Vector2& touchPosition) const;

    /// Button index of an action: 0 tuck, 1 upright, 2 press-jump, 3 neutral; -1 for none or unknown values.
    static int ActionToIdx(ConfigData::EActionButton action);
    engine::Image* GetButtonImage(int idx) const;
    engine::Image* GetButtonImage(ConfigData::EActionButton action) const
    {
        return GetButtonImage(ActionToIdx(action));
    }

    bool ButtonState(int idx) const { return idx >= 0 && idx < BUTTON_COUNT && mButtonState[idx]; }
    bool SteeringSliderState() const { return mSteeringSliderState; }
    int LastSteeringFingerId() const { return mLastSteeringFingerId; }
    const engine::Rect& SteeringTouchRect() const { return mSteeringTouchRect; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    /// Steering of a pointer at `x`: 2 * clamp01(position across the strip) - 1.
    float StripPosition(float x) const;
    float DefaultForward() const { return mConfigData.TouchClassicDefaultHocke ? 1.0f : 0.0f; }
    /// Tests the four buttons at `position` into `pressed` and the pose and jump of `input`.
    void TestButtons(const engine::Vector2& position, RaceControlInput& input,
                     std::array<bool, BUTTON_COUNT>& pressed) const;
    void ApplyButtonStates(const std::array<bool, BUTTON_COUNT>& pressed);

    engine::Rect mSteeringTouchRect;
    bool mSteeringSliderState = false;
    std::array<engine::Rect, BUTTON_COUNT> mButtonRects{};
    std::array<bool, BUTTON_COUNT> mButtonState{};
    ConfigData mConfigData;
    int mLastSteeringFingerId = -1;
};

} // namespace korveld
