#pragma once

#include "game/core/MenuPage.h"

#include <functional>

namespace korveld
{
namespace engine
{
class Button;
class Image;
class Slider;
class Text;
} // namespace engine

class IRaceScreenController;

/// The power start: a bar runs on its own, a marker shows the target, and the closer the bar is to the marker
/// when the player starts, the larger the live racer's start factor (0.35..1).
class RaceMenuPreRace : public MenuPage
{
public:
    KV_COMPONENT_CLONE(RaceMenuPreRace)
    std::string TypeName() const override { return "RaceMenuPreRace"; }

    /// Seconds the bar rests after a restart before it runs again (the last of them blends it back).
    static constexpr float RESTART_DELAY = 3.0f;

    engine::Slider* PowerSlider = nullptr;
    engine::Slider* MarkerSlider = nullptr;
    engine::Image* DelayImage = nullptr;
    engine::Text* TrackNameText = nullptr;
    engine::Button* StartButton = nullptr;
    engine::Button* BackButton = nullptr;

    /// Draws a number in [0, 1] for the target (a seeded generator by default; tests replace it).
    std::function<float()> RandomSource;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    void OnBackClick() override;
    void OnStartButtonClick();

    float TargetValue() const { return mTargetValue; }
    float CurrentValue() const { return mCurrentValue; }
    float Delay() const { return mDelay; }
    bool PowerIsSet() const { return mPowerIsSet; }
    /// The factor of the last start taken.
    float LastStartFactor() const { return mLastStartFactor; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    bool StartKeyWentDown() const;

    IRaceScreenController* mRaceController = nullptr;
    float mTargetValue = 0.5f;
    float mCurrentValue = 0.0f;
    float mLastStartValue = 0.0f;
    float mDelay = 0.0f;
    bool mPowerIsSet = false;
    float mLastStartFactor = 0.0f;
    std::uint32_t mRandomState = 0x2545F491u;
};

} // namespace korveld
