#pragma once

#include "game/menu/race/RaceInputElement.h"

#include <vector>

namespace korveld
{

/// The continuous touch controls: two touch bars at the screen's lower corners, where a finger's position gives
/// steering and pose together (the inner third of a bar steers with the tuck held, further out the pose rises to
/// upright at the outer edge), plus touch buttons: 0 and 1 press-jump, 2 and any further ones restart.
class RaceInputTouch : public RaceInputElement
{
public:
    KV_COMPONENT_CLONE(RaceInputTouch)
    std::string TypeName() const override { return "RaceInputTouch"; }

    engine::RectTransform* TouchBarLeft = nullptr;
    engine::RectTransform* TouchBarRight = nullptr;
    std::vector<engine::GameObject*> ButtonObjects;
    /// One background per button.
    std::vector<engine::Image*> Backgrounds;
    engine::Slider* SliderLeft = nullptr;
    engine::Slider* SliderRight = nullptr;

    /// Scales both bars by the touch size and takes the bars' and buttons' screen rectangles; the sliders hidden;
    /// the restart buttons shown only with `LowerRestartButton`.
    void Setup(const ConfigData& configData, std::function<void()> restartCallback) override;
    RaceControlInput InputUpdate() override;

    bool SliderLeftState() const { return mSliderLeftState; }
    bool SliderRightState() const { return mSliderRightState; }
    bool ButtonState(std::size_t index) const { return index < mButtonState.size() && mButtonState[index] != 0; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    RaceControlInput TouchRoutine();
    RaceControlInput MouseRoutine();
    /// Press-jump from buttons 0 and 1; the others restart. Hidden buttons do not react.
    void TestButtons(const engine::Vector2& position, RaceControlInput& input);
    /// Position across the bars: -1 (left bar's outer edge) .. 0 (either inner edge) .. 1 (right bar's outer edge).
    /// `inBars` counts the bars that hold the position; the right bar wins where both do.
    float BarPosition(const engine::Vector2& position, int& inBars) const;
    void UpdateIndicators(const RaceControlInput& input);
    void ShowSlider(engine::Slider* slider, bool& state, bool shown);

    engine::Rect mTouchRectLeft;
    engine::Rect mTouchRectRight;
    std::vector<engine::Rect> mButtonRects;
    // char, not bool: a vector<bool> cannot hand out the references SetPressed takes.
    std::vector<char> mButtonState;
    bool mSliderLeftState = false;
    bool mSliderRightState = false;
};

} // namespace korveld
