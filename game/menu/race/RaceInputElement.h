#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"

#include <functional>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Slider;
struct Touch;
} // namespace engine

/// The live inputs of a racer for one frame.
struct RaceControlInput
{
    /// -1..1: +1 the tuck, 0 the neutral pose, -1 upright.
    float Forward = 0.0f;
    /// -1..1, negative steers left.
    float Steering = 0.0f;
    /// A press-jump control is held.
    bool PressJump = false;
};

namespace raceinput
{
/// The pose filters of the control sets: the mean pose over this many seconds, in this many change points.
constexpr float POSE_FILTER_SECONDS = 0.1f;
constexpr int POSE_FILTER_SAMPLES = 100;
/// Where a full-range position (-1..1) reaches full steering; from there the pose rises from the tuck to upright.
constexpr float FULL_STEERING_AT = 0.3333f;

/// The screen rectangle (pixels, origin bottom-left) of an element from its world corners; empty without one.
engine::Rect ScreenRect(const engine::RectTransform* rect);
/// Only fingers that are down this frame steer or press: an ended or cancelled touch counts for nothing.
bool Counts(const engine::Touch& touch);
/// Shows or hides an object, writing only a change.
void SetShown(engine::GameObject* object, bool shown);
/// Steering of a full-range position `a` (-1..1): full at a third of the range.
float FullRangeSteering(float a);
/// Pose of a full-range position: the tuck up to a third, neutral at two thirds, upright at the end.
float FullRangeForward(float a);
/// Writes a slider's value only when it changes.
void SetSliderValue(engine::Slider* slider, float value);
} // namespace raceinput

/// One of the race page's on-screen control sets: turns fingers, the pointer or the device's tilt into a racer's
/// inputs. Built once with the page and shown or hidden; `Setup` must come before `SetActive(true)`, since the
/// activation uses the stored settings. Inert until `Setup`.
class RaceInputElement : public engine::Component
{
public:
    /// The lower restart button, shown only with the setting `LowerRestartButton`.
    engine::Button* ButtonObjRestart = nullptr;
    engine::Color ColorButtonPressed{1.0f, 0.78f, 0.25f, 0.95f};
    engine::Color ColorButtonReleased{1.0f, 1.0f, 1.0f, 0.35f};

    /// Stores the settings and the restart action and lays the set out (touch areas are taken here, once).
    virtual void Setup(const ConfigData& configData, std::function<void()> restartCallback);
    /// Whether the set's object is shown.
    bool IsActive() const;
    /// Shows or hides the set; the sets make their per-activation objects (filters, tilt reader) here.
    virtual void SetActive(bool active);
    /// This frame's inputs; allocates nothing.
    virtual RaceControlInput InputUpdate() = 0;
    /// The lower restart button: calls the restart action when there is one.
    virtual void OnRestartClick();

    const ConfigData& Config() const { return mConfigData; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    /// Colours a button's background for its new state, writing only a change.
    void SetPressed(engine::Image* background, bool& state, bool pressed) const;
    /// Seconds since the set was activated, unscaled: the pose filters' clock, which keeps its precision however
    /// long the game has run.
    float SinceActivation() const;
    void InvokeRestart();

    ConfigData mConfigData;
    std::function<void()> mRestartCallback;
    double mActivatedAt = 0.0;

private:
    bool mRestartBound = false;
};

} // namespace korveld
