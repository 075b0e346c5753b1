#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"
#include "game/race/IRaceCamera.h"
#include "game/world/CameraManager.h"

#include <functional>
#include <optional>

namespace korveld
{

class CameraTower;
class ConfigData;
class Sequence;
class TrackRenderer;

/// The race views of the area's game camera: it lives on the camera object beside its `CameraManager`, whose mode
/// decides the view, and places the camera once per frame after every per-frame update. Views: the start (above
/// and behind the start pose), the course fly-through, the chase and first-person follow of the focused racer, the
/// tower view (finish area, replays, and a follow view while the racer crashes or has finished), the free camera
/// moved by input, and scripted sequences. Every view tells the course renderer where the camera stands, which
/// drives the course's level of detail.
///
/// Times come from the loop's clock (scaled, smoothed and unscaled frame times), never from the wall clock, and the
/// camera only reads the racers: whatever it does, a replay re-simulates bit for bit.
class RaceCamera final : public engine::Component, public IRaceCamera
{
public:
    KV_COMPONENT_CLONE(RaceCamera)
    std::string TypeName() const override { return "RaceCamera"; }

    /// Vertical field of view of every view but the tower's, degrees.
    static constexpr float FOV_STANDARD = 60.0f;
    /// Where the fly-through starts and restarts, metres along the course.
    static constexpr float SPLINE_START = 5.0f;
    /// Fly-through: how far ahead it looks, and how high above the course it flies, metres.
    static constexpr float SPLINE_LOOK_AHEAD = 15.0f;
    static constexpr float SPLINE_HEIGHT = 5.0f;
    /// Start view: metres above and behind the start pose.
    static constexpr float START_ABOVE = 10.0f;
    static constexpr float START_BEHIND = 5.0f;
    /// Tower zoom until the focused racer has finished, and the divisor of the distance to the racer.
    static constexpr float DEFAULT_FINISH_ZOOM = 10.0f;
    static constexpr float TOWER_ZOOM_DISTANCE = 10.0f;
    /// Free camera: metres per second and degrees per second per unit of input.
    static constexpr float FREE_MOVE_SPEED = 10.0f;
    static constexpr float FREE_ROTATE_SPEED = 30.0f;
    /// Camera distance setting at or below which the follow view is first person.
    static constexpr float FIRST_PERSON_DISTANCE = 0.2f;
    /// How far the free and sequence views look for what to focus on, metres.
    static constexpr float FOCUS_RAY_LENGTH = 500.0f;

    /// Speed of the course fly-through, m/s.
    float TrackSplineMoveSpeed = 15.0f;
    /// Brings the racers' interpolated state up to date before placing the camera. The skier models do this once
    /// they carry their presentation; until then the camera does it so that it follows the racers smoothly.
    bool UpdateRacerVisuals = true;

    // ---- IRaceCamera ----
    /// Stores the course (a TrackRenderer, or none) and the driver.
    void SetData(IRaceCourse* trackRenderer, GameplayBase* gamePlay) override;
    void SetPlayer(PlayerLogicBase* player) override { mPlayerTarget = player; }
    void SetFinishZoom(float finishZoom) override { mFinishZoom = finishZoom; }

    /// The user settings the follow view reads (camera distance); none: the chase view at 0.5.
    void SetConfig(const ConfigData* config) { mConfig = config; }

    /// The public mode as the race screens name it: PlayerFocused is FollowPlayer, PlayerReplay is ReplayPlayer;
    /// Preview changes nothing.
    void SetMode(CameraMode mode);
    /// StartPosition for every internal mode without a public name of its own.
    CameraMode GetMode() const;
    /// The sequence the Sequence view plays (none: nothing), from its start; `onEnded` fires once, on the frame
    /// the sequence's duration is crossed, unless the mode changes to anything but Sequence first.
    void SetPreviewSequence(Sequence* sequence, std::function<void()> onEnded);
    /// Free camera: moves by (right x, up y, forward z) x FREE_MOVE_SPEED x unscaled frame time along its own axes.
    void Move(const engine::Vector3& direction);
    /// Free camera: turns about its own axes by `angles` x FREE_ROTATE_SPEED x unscaled frame time (degrees).
    void Rotate(const engine::Vector3& angles);

    /// The tower the tower view uses now, or none.
    CameraTower* CurrentTower() const { return mCurrentCamTower; }
    PlayerLogicBase* Target() const { return mPlayerTarget; }
    Sequence* CurrentSequence() const { return mCurrentSequence; }
    float SequenceTime() const { return mSequenceTimer; }
    float PositionInterpolator() const { return mPositionInterpolator; }

    void LateUpdate() override;

protected:
    void OnDestroy() override;

private:
    CameraManager* Manager();
    /// What a change of the internal mode resets (fly-through position, finish zoom, the tower in use again, the
    /// sequence callback unless the new mode is Sequence).
    void OnModeChanged(CameraManager::Mode mode);
    void UpdateStartView();
    void UpdateSplineView(float smoothDeltaTime);
    void UpdateFollowView(float deltaTime, float unscaledDeltaTime);
    void UpdateTowerView(float unscaledDeltaTime);
    void UpdateFreeView();
    void UpdateSequenceView(float unscaledDeltaTime);
    void SetFieldOfView(float degrees);
    void ReleaseTower();
    /// The depth of field's focus (metres) and focal length (millimetres), when it is in effect.
    void Focus(float distance, float focalLength);
    /// Free and sequence views: focus on what the camera looks at within FOCUS_RAY_LENGTH (`fallback` metres
    /// when nothing is hit; none: the focus is left as it is).
    void FocusAlongView(std::optional<float> fallback);

    CameraManager* mManager = nullptr;
    TrackRenderer* mTrackRenderer = nullptr;
    GameplayBase* mGamePlay = nullptr;
    PlayerLogicBase* mPlayerTarget = nullptr;
    const ConfigData* mConfig = nullptr;
    CameraManager::Mode mSeenMode = CameraManager::Mode::Off;
    bool mModeSeen = false;
    float mPositionInterpolator = SPLINE_START;
    engine::Vector3 mDirection;
    CameraTower* mCurrentCamTower = nullptr;
    float mCurrentFov = FOV_STANDARD;
    float mFinishZoom = DEFAULT_FINISH_ZOOM;
    Sequence* mCurrentSequence = nullptr;
    float mSequenceTimer = 0.0f;
    std::function<void()> mOnSequenceEnded;
};

} // namespace korveld
