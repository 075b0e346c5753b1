/*
 * Places the game camera once per frame according to the camera manager's current mode. LateUpdate
 * first reacts to a mode change, then brings the racers' interpolated state up to date, and only
 * then runs the one view that fits the mode, so a view sees racer positions of the same frame. A
 * view sets the transform, the field of view and the depth of field, and tells the course renderer
 * where to show detail. The follow view hands over to the tower view while its racer crashes or is
 * in the finish phase. SetData and SetPlayer supply the course, driver and racer; a view that
 * lacks what it needs leaves the camera where it is.
 */
#include "game/controllers/RaceCamera.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/course/TrackRenderer.h"
#include "game/model/WeatherSetting.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/world/CameraTower.h"
#include "game/world/ISegmentManager.h"
#include "game/world/Sequence.h"

#include <algorithm>

namespace korveld
{

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

namespace
{
/// Seconds of race time over which the follow view moves from its start framing to its race framing.
constexpr float FOLLOW_BLEND_FROM = 1.0f;
// A race time of 1.5 s gives a blend of 0.5, halfway between the start framing and the player's
// own setting.
constexpr float FOLLOW_BLEND_TO = 2.0f;
/// How fast the follow view's heading turns towards the racer's (per second).
constexpr float HEADING_RATE = 5.0f;
/// Below this speed (m/s) the heading is the skier's forward vector.
constexpr float HEADING_MIN_SPEED = 1.0f;
/// Framing of the follow view before the race blend is done (the camera distance it starts from).
constexpr float FOLLOW_START_DISTANCE = 0.45f;
/// Chase: metres behind and above the target at the two ends of the framing.
constexpr float CHASE_BEHIND_NEAR = 1.0f;
constexpr float CHASE_BEHIND_FAR = 6.0f;
constexpr float CHASE_ABOVE_NEAR = 0.5f;
constexpr float CHASE_ABOVE_FAR = 3.0f;
/// First person: the held point behind and above the skier, and the head's pitch and roll, degrees.
constexpr float FIRST_PERSON_BEHIND = 2.0f;
constexpr float FIRST_PERSON_ABOVE = 2.0f;
constexpr float FIRST_PERSON_PITCH = 12.0f;
constexpr float FIRST_PERSON_ROLL = -10.0f;
/// Tower view: how fast the field of view follows the zoom before and after the focused racer's finish.
constexpr float TOWER_FOV_RATE = 1.0f;
// At the same frame time, the view after the finish closes one twentieth of the gap that it closes
// during the race, which makes a slow zoom onto the finished racer.
constexpr float TOWER_FOV_RATE_FINISHED = 0.05f;
/// The default camera distance when no settings are known.
constexpr float DEFAULT_CAMERA_DISTANCE = 0.5f;
/// Depth of field: the start view's focus and focal length, the fly-through's focus, the first-person and the
/// follow views' focus before the race blend, the chase view's nearest focus, the tower distances over which the
/// focal length runs from the weather's replay minimum to its maximum, and the free views' focal lengths over
/// their focus range.
constexpr float START_FOCUS = 3.0f;
constexpr float START_FOCAL_LENGTH = 22.0f;
constexpr float SPLINE_FOCUS = 20.0f;
constexpr float FIRST_PERSON_FOCUS = 7.0f;
constexpr float FOLLOW_START_FOCUS = 3.0f;
constexpr float CHASE_MIN_FOCUS = 5.0f;
constexpr float TOWER_FOCAL_NEAR = 20.0f;
constexpr float TOWER_FOCAL_FAR = 80.0f;
constexpr float FREE_FOCUS_NEAR = 2.0f;
constexpr float FREE_FOCUS_FAR = 60.0f;
constexpr float FREE_FOCAL_NEAR = 50.0f;
constexpr float FREE_FOCAL_FAR = 190.0f;

/// The weather's focal lengths, or all 0 without a weather.
const WeatherSetting& Lenses(const CameraManager& manager)
{
    // Static because the function returns a reference, which has to stay valid after the call.
    // Views can then read focal lengths without testing for a missing weather.
    static const WeatherSetting none;
    return manager.GetWeatherSettings() != nullptr ? *manager.GetWeatherSettings() : none;
}
} // namespace

// Looks the manager up on first need and keeps the pointer; both components sit on the same game
// object. While none is found, the search is repeated on the next call.
CameraManager* RaceCamera::Manager()
{
    if (mManager == nullptr)
    {
        mManager = GetGameObject()->GetComponent<CameraManager>();
    }
    return mManager;
}

// A course that is not a TrackRenderer ends up as null, the same as no course. The camera holds
// plain pointers to both, so whoever destroys the course or the driver has to call this again with
// nulls; DestroyDriver in the race controller does so.
void RaceCamera::SetData(IRaceCourse* trackRenderer, GameplayBase* gamePlay)
{
    mTrackRenderer = dynamic_cast<TrackRenderer*>(trackRenderer);
    mGamePlay = gamePlay;
}

// Translates the public mode and applies the resets at once. Asking for the mode that is already
// active does nothing, so a running fly-through or finish zoom is not reset by repeated calls.
void RaceCamera::SetMode(CameraMode mode)
{
    CameraManager* manager = Manager();
    if (manager == nullptr)
    {
        return;
    }
    using M = CameraManager::Mode;
    M internal;
    switch (mode)
    {
    case CameraMode::StartPosition:
        internal = M::StartPosition;
        break;
    case CameraMode::FinishArea:
        internal = M::FinishArea;
        break;
    case CameraMode::TrackSpline:
        internal = M::TrackSpline;
        break;
    case CameraMode::PlayerFocused:
        internal = M::FollowPlayer;
        break;
    case CameraMode::PlayerReplay:
        internal = M::ReplayPlayer;
        break;
    case CameraMode::Free:
        internal = M::Free;
        break;
    case CameraMode::Sequence:
        internal = M::Sequence;
        break;
    default:
        return;
    }
    if (manager->GetCurrentMode() == internal)
    {
        return;
    }
    manager->SetMode(internal);
    // Records the new mode as seen, so the next LateUpdate does not take it for an outside change
    // and run the resets a second time.
    OnModeChanged(internal);
}

CameraMode RaceCamera::GetMode() const
{
    // A const method cannot fill the cached pointer through Manager(), so it searches for itself
    // while the cache is empty.
    const CameraManager* manager = mManager != nullptr ? mManager : GetGameObject()->GetComponent<CameraManager>();
    if (manager == nullptr)
    {
        return CameraMode::StartPosition;
    }
    switch (manager->GetCurrentMode())
    {
    case CameraManager::Mode::FollowPlayer:
        return CameraMode::PlayerFocused;
    case CameraManager::Mode::ReplayPlayer:
        return CameraMode::PlayerReplay;
    case CameraManager::Mode::Free:
        return CameraMode::Free;
    case CameraManager::Mode::Sequence:
        return CameraMode::Sequence;
    default:
        return CameraMode::StartPosition;
    }
}

// Runs for changes made through SetMode and for those LateUpdate notices later. A finish zoom set
// before a switch to one of the race views is lost here, so SetFinishZoom belongs after the mode
// change. Editor, Preview and Off keep the zoom, field of view and tower as they are.
void RaceCamera::OnModeChanged(CameraManager::Mode mode)
{
    mSeenMode = mode;
    mModeSeen = true;
    mPositionInterpolator = SPLINE_START;
    using M = CameraManager::Mode;
    if (mode != M::Editor && mode != M::Preview && mode != M::Off)
    {
        mFinishZoom = DEFAULT_FINISH_ZOOM;
        SetFieldOfView(FOV_STANDARD);
        ReleaseTower();
    }
    if (mode != M::Sequence)
    {
        // Dropped without being called: a flight that is broken off by another mode does not
        // report its end.
        mOnSequenceEnded = nullptr;
    }
}

// Restarts the timer even when the same sequence is given again. The mode is not touched, so the
// flight shows only once the camera is in Sequence mode. Switching to that mode afterwards keeps
// the callback.
void RaceCamera::SetPreviewSequence(Sequence* sequence, std::function<void()> onEnded)
{
    mCurrentSequence = sequence;
    mSequenceTimer = 0.0f;
    mOnSequenceEnded = std::move(onEnded);
}

// With input (0, 0, 1) and a frame of 0.02 s the camera goes 10 x 0.02 = 0.2 m forward. Unscaled
// time keeps it movable while the game's time is slowed or stopped.
void RaceCamera::Move(const Vector3& direction)
{
    engine::Transform* transform = GetTransform();
    const float step = FREE_MOVE_SPEED * engine::Time::Current().UnscaledDeltaTime();
    transform->SetPosition(
        transform->GetPosition() +
        (transform->Right() * direction.x + transform->Up() * direction.y + transform->Forward() * direction.z) * step);
}

void RaceCamera::Rotate(const Vector3& angles)
{
    engine::Transform* transform = GetTransform();
    const float step = FREE_ROTATE_SPEED * engine::Time::Current().UnscaledDeltaTime();
    // Multiplying on the right applies the turn in the camera's own axes; on the left it would
    // turn about the world's axes.
    transform->SetRotation(transform->GetRotation() * Quaternion::Euler(angles * step));
}

void RaceCamera::SetFieldOfView(float degrees)
{
    if (engine::Camera* camera = GetGameObject()->GetComponent<engine::Camera>())
    {
        camera->SetFieldOfView(degrees);
    }
}

// Hands the tower back before the pointer is dropped. Every switch to another tower goes through
// here first, so at most one tower is held at a time.
void RaceCamera::ReleaseTower()
{
    if (mCurrentCamTower != nullptr)
    {
        mCurrentCamTower->SetInUse(true);
        mCurrentCamTower = nullptr;
    }
}

void RaceCamera::OnDestroy()
{
    // The tower belongs to the area's scene, which may already be going: only forget it.
    mCurrentCamTower = nullptr;
}

void RaceCamera::LateUpdate()
{
    CameraManager* manager = Manager();
    if (manager == nullptr)
    {
        return;
    }
    const CameraManager::Mode mode = manager->GetCurrentMode();
    // The flag makes the resets run on the first frame too, even if the manager then stands in
    // Off, which is also the initial value of mSeenMode.
    if (!mModeSeen || mode != mSeenMode)
    {
        // Somebody switched the camera manager directly (the course list, the editor).
        OnModeChanged(mode);
    }
    if (UpdateRacerVisuals && mGamePlay != nullptr)
    {
        // The racers' interpolated state between fixed steps, which the views follow. Presentation only: the
        // simulation never reads it.
        for (const auto& player : mGamePlay->GetPlayers())
        {
            if (SkierPhysicsBase* physics = player->Physics())
            {
                physics->RenderUpdate(true);
                if (ISkierBalancer* balancer = physics->GetSkierBalancer())
                {
                    balancer->RenderUpdate(true);
                }
            }
        }
    }
    const engine::Time& time = engine::Time::Current();
    switch (mode)
    {
    case CameraManager::Mode::StartPosition:
        UpdateStartView();
        break;
    case CameraManager::Mode::TrackSpline:
        UpdateSplineView(time.SmoothDeltaTime());
        break;
    case CameraManager::Mode::FollowPlayer:
        UpdateFollowView(time.DeltaTime(), time.UnscaledDeltaTime());
        break;
    case CameraManager::Mode::FinishArea:
    case CameraManager::Mode::ReplayPlayer:
        UpdateTowerView(time.UnscaledDeltaTime());
        break;
    case CameraManager::Mode::Free:
        UpdateFreeView();
        break;
    case CameraManager::Mode::Sequence:
        UpdateSequenceView(time.UnscaledDeltaTime());
        break;
    default:
        break;
    }
}

void RaceCamera::UpdateStartView()
{
    if (mTrackRenderer == nullptr)
    {
        return;
    }
    Vector3 position;
    Vector3 direction;
    mTrackRenderer->GetStartPosition(position, direction);
    engine::Transform* transform = GetTransform();
    const Vector3 camera = position + Vector3::Up() * START_ABOVE - direction * START_BEHIND;
    transform->SetPosition(camera);
    // The aim point lies 2 units along the start direction and 1 unit down, so for a level
    // direction of length 1 the camera looks about 27 degrees below the horizon.
    transform->LookAt(camera + direction * 2.0f - Vector3::Up());
    mTrackRenderer->UpdateVisibility(camera, transform->Forward());
    Focus(START_FOCUS, START_FOCAL_LENGTH);
}

void RaceCamera::UpdateSplineView(float smoothDeltaTime)
{
    if (mTrackRenderer == nullptr)
    {
        return;
    }
    const float length = mTrackRenderer->Length();
    mPositionInterpolator += smoothDeltaTime * TrackSplineMoveSpeed;
    // Restarting as soon as the end is reached keeps the camera's point short of the course end.
    // The look-ahead point is capped at the end, so over the last 15 m it comes closer but does
    // not fall onto the camera's point, which would leave LookAt without a direction.
    if (mPositionInterpolator >= length)
    {
        mPositionInterpolator = SPLINE_START;
    }
    const Vector3 here = mTrackRenderer->GetTrackSplinePos(mPositionInterpolator);
    const Vector3 ahead =
        mTrackRenderer->GetTrackSplinePos(std::min(mPositionInterpolator + SPLINE_LOOK_AHEAD, length));
    engine::Transform* transform = GetTransform();
    transform->SetPosition(here + Vector3::Up() * SPLINE_HEIGHT);
    transform->LookAt(ahead + Vector3::Up() * SPLINE_HEIGHT);
    SetFieldOfView(FOV_STANDARD);
    mTrackRenderer->UpdateVisibility(ahead, transform->Forward());
    Focus(SPLINE_FOCUS, Lenses(*Manager()).CamFlSpline);
}

// Builds both follow views from one number, the framing, which runs from 0.45 to the player's
// camera distance during the blend. A setting of 0.2 or less counts as 0 and selects first person;
// larger ones select the chase view. The same blend leads the focus from the start values to those
// of the chosen view.
void RaceCamera::UpdateFollowView(float deltaTime, float unscaledDeltaTime)
{
    SkierPhysicsBase* physics = mPlayerTarget != nullptr ? mPlayerTarget->Physics() : nullptr;
    if (physics == nullptr)
    {
        return;
    }
    if (physics->IsCrashing() || physics->GetSimulationPhase() == SkierPhysicsBase::ESimulationPhase::Finish)
    {
        UpdateTowerView(unscaledDeltaTime);
        return;
    }
    if (mTrackRenderer == nullptr)
    {
        return;
    }
    const Vector3 target = physics->GetCameraTargetPosition();
    // Near standstill the velocity has no dependable direction, and at zero it has none to
    // normalise, so the skier's own forward vector takes over.
    const Vector3 heading =
        physics->GetSpeedMps() < HEADING_MIN_SPEED ? physics->ForwardVector() : physics->GetVelocity().Normalized();
    // Counted in simulation steps, so the blend follows race time and holds still while the
    // driver's frame count does.
    const float raceTime =
        mGamePlay != nullptr ? static_cast<float>(mGamePlay->Frame()) * GameplayBase::FIXED_STEP : 0.0f;
    const float blend = Mathf::InverseLerp(FOLLOW_BLEND_FROM, FOLLOW_BLEND_TO, raceTime);
    // The result is not normalised again. In a quick turn the blend of two directions is shorter
    // than 1, which draws the camera somewhat closer to the racer.
    mDirection = Vector3::Lerp(mDirection, heading, deltaTime * HEADING_RATE);
    const float setting = mConfig != nullptr ? mConfig->CameraDistance : DEFAULT_CAMERA_DISTANCE;
    const float distance = setting > FIRST_PERSON_DISTANCE ? setting : 0.0f;
    const float framing = Mathf::Lerp(FOLLOW_START_DISTANCE, distance, blend);
    engine::Transform* transform = GetTransform();
    const WeatherSetting& lenses = Lenses(*Manager());
    float focusEnd = 0.0f;
    float focalEnd = 0.0f;
    // An exact comparison is enough, since distance was given the literal 0 above whenever first
    // person is chosen.
    if (distance == 0.0f)
    {
        const Vector3 held = target - mDirection * FIRST_PERSON_BEHIND + Vector3::Up() * FIRST_PERSON_ABOVE;
        Quaternion body = transform->GetRotation();
        float pose = 0.0f;
        if (ISkierBalancer* balancer = physics->GetSkierBalancer())
        {
            body = balancer->GetInterpolatedRotation();
            pose = balancer->ForwardPose();
        }
        const float lean =
            physics->GetSkierVisuals() != nullptr ? physics->GetSkierVisuals()->GetBodyLeanFactor() : 0.0f;
        // Pose -1, 0 and 1 add 0, 6 and 12 degrees of pitch; a lean of 1 adds -10 degrees of roll.
        // Both are applied after the body's rotation, so they act in the head's own axes.
        body = body * Quaternion::Euler(Mathf::Clamp01((pose + 1.0f) * 0.5f) * FIRST_PERSON_PITCH, 0.0f, 0.0f) *
               Quaternion::Euler(0.0f, 0.0f, lean * FIRST_PERSON_ROLL);
        const Quaternion look = Quaternion::LookRotation((target + Vector3::Up() - held).Normalized());
        // The weight starts at 5 x 0.45 = 2.25, falls to 1 when the framing reaches 0.2 and ends
        // at 0, where the camera sits at the eye with the body's rotation. Position and rotation
        // share the weight so that they arrive together.
        transform->SetPosition(Vector3::Lerp(physics->GetEyePosition(), held, 5.0f * framing));
        transform->SetRotation(Quaternion::Lerp(body, look, 5.0f * framing));
        focusEnd = FIRST_PERSON_FOCUS;
        focalEnd = lenses.CamFlFpv;
    }
    else
    {
        // Maps a framing of 0.2 to 1 onto 0 to 1, as 1.25 is 1 / (1 - 0.2). The default distance
        // of 0.5 gives s = 0.375, which puts the camera 2.875 m behind and 1.4375 m above the
        // target.
        const float s = (framing - FIRST_PERSON_DISTANCE) * 1.25f;
        const Vector3 position = target - mDirection * Mathf::Lerp(CHASE_BEHIND_NEAR, CHASE_BEHIND_FAR, s) +
                                 Vector3::Up() * Mathf::Lerp(CHASE_ABOVE_NEAR, CHASE_ABOVE_FAR, s);
        transform->SetPosition(position);
        transform->SetRotation(Quaternion::LookRotation((target + Vector3::Up() * distance - position).Normalized()));
        focusEnd = std::max(CHASE_MIN_FOCUS, (target - position).Magnitude());
        focalEnd = Mathf::Lerp(lenses.CamFlNear, lenses.CamFlFar, s);
    }
    Focus(Mathf::Lerp(FOLLOW_START_FOCUS, focusEnd, blend), Mathf::Lerp(lenses.CamFlStart, focalEnd, blend));
    SetFieldOfView(FOV_STANDARD);
    mTrackRenderer->UpdateVisibility(target, transform->Forward());
}

// Picks a tower near the racer, stands in it and turns towards the racer. When the search finds
// none, the current tower stays in use, so gaps between towers cause no jump. The area-wide search
// runs only while no tower is held at all.
void RaceCamera::UpdateTowerView(float unscaledDeltaTime)
{
    SkierPhysicsBase* physics = mPlayerTarget != nullptr ? mPlayerTarget->Physics() : nullptr;
    ISegmentManager* segments = mTrackRenderer != nullptr ? mTrackRenderer->SegmentManager() : nullptr;
    if (segments == nullptr || physics == nullptr)
    {
        return;
    }
    const Vector3 target = physics->GetCameraTargetPosition();
    const Vector2 ground(target.x, target.z);
    PlayerLogicBase* focused = mGamePlay != nullptr ? mGamePlay->FocusedPlayer() : nullptr;
    CameraTower* tower = segments->GetCameraTower(ground, focused != nullptr ? focused->LastSegmentId : -1);
    if (tower == nullptr && mCurrentCamTower == nullptr)
    {
        tower = segments->GetCameraTowerGlobal(ground);
    }
    bool changed = false;
    if (tower != nullptr && tower != mCurrentCamTower)
    {
        ReleaseTower();
        mCurrentCamTower = tower;
        // The tower the camera stands in is hidden while it is used.
        tower->SetInUse(false);
        changed = true;
    }
    engine::Transform* transform = GetTransform();
    if (mCurrentCamTower != nullptr)
    {
        const Vector3 pivot = mCurrentCamTower->CamPivot();
        transform->SetPosition(pivot);
        transform->LookAt(target);
        const float distance = (pivot - target).Magnitude();
        const bool finished = focused != nullptr && focused->HasFinished;
        // During the race the zoom grows with distance: at 30 m it is 3, which gives a field of
        // view of 60 / 3 = 20 degrees. After the finish the set finish zoom replaces it. The
        // tower's own limits apply to both.
        float zoom = finished ? mFinishZoom : distance / TOWER_ZOOM_DISTANCE;
        zoom = Mathf::Clamp(zoom, mCurrentCamTower->ZoomMin, mCurrentCamTower->ZoomMax);
        const float fov = zoom > 0.0f ? FOV_STANDARD / zoom : FOV_STANDARD;
        // A new tower takes its field of view at once, as easing in from the previous tower's
        // value would show a wrong zoom after the cut. Within one tower the value is eased.
        mCurrentFov = changed ? fov
                              : Mathf::Lerp(mCurrentFov, fov,
                                            unscaledDeltaTime * (finished ? TOWER_FOV_RATE_FINISHED : TOWER_FOV_RATE));
        SetFieldOfView(mCurrentFov);
        const WeatherSetting& lenses = Lenses(*Manager());
        Focus(distance, Mathf::Lerp(lenses.CamFlReplayMin, lenses.CamFlReplayMax,
                                    Mathf::InverseLerp(TOWER_FOCAL_NEAR, TOWER_FOCAL_FAR, distance)));
    }
    else
    {
        engine::Log::Error("current camera tower is null");
    }
    mTrackRenderer->UpdateVisibility(target, transform->Forward());
}

void RaceCamera::UpdateFreeView()
{
    SetFieldOfView(FOV_STANDARD);
    if (mTrackRenderer != nullptr)
    {
        engine::Transform* transform = GetTransform();
        mTrackRenderer->UpdateVisibility(transform->GetPosition(), transform->Forward());
    }
    FocusAlongView(std::nullopt);
}

void RaceCamera::UpdateSequenceView(float unscaledDeltaTime)
{
    if (mCurrentSequence == nullptr)
    {
        return;
    }
    Vector3 position;
    Vector3 target;
    // When the sequence gives no pose for this time, the camera keeps its last one, while the
    // timer and the end callback go on as usual.
    if (mCurrentSequence->GetLocationTarget(mSequenceTimer, position, target))
    {
        engine::Transform* transform = GetTransform();
        transform->SetPosition(position);
        transform->LookAt(target);
        if (mTrackRenderer != nullptr)
        {
            mTrackRenderer->UpdateVisibility(target, transform->Forward());
        }
    }
    SetFieldOfView(FOV_STANDARD);
    FocusAlongView(FOCUS_RAY_LENGTH);
    const float duration = mCurrentSequence->Duration();
    const float before = mSequenceTimer;
    mSequenceTimer += unscaledDeltaTime;
    // The pose is taken before the timer moves, so a flight's first frame shows time 0. Comparing
    // the time before and after the step finds the one frame in which the end is crossed: with a
    // duration of 10 s, the step from 9.99 to 10.01 fires and later ones do not.
    if (before < duration && mSequenceTimer >= duration && mOnSequenceEnded)
    {
        // Taken out first: the callback may start the next flight, which sets a new one.
        auto ended = std::move(mOnSequenceEnded);
        mOnSequenceEnded = nullptr;
        ended();
    }
}

void RaceCamera::Focus(float distance, float focalLength)
{
    if (CameraManager* manager = Manager())
    {
        manager->UpdateDofEffect(distance, focalLength);
    }
}

void RaceCamera::FocusAlongView(std::optional<float> fallback)
{
    CameraManager* manager = Manager();
    if (manager == nullptr || !manager->DepthOfFieldActive())
    {
        // Nothing would be focused: the ray is not cast.
        return;
    }
    const engine::Transform* transform = GetTransform();
    // A query of the physics world that changes nothing in it, so a replay watched this way stays exact.
    const std::optional<engine::RaycastHit> hit =
        engine::Physics::Raycast(transform->GetPosition(), transform->Forward(), FOCUS_RAY_LENGTH);
    if (!hit && !fallback)
    {
        return;
    }
    // The first test has already returned if both are missing, so the fallback holds a value
    // whenever it is read here.
    const float distance = hit ? hit->distance : *fallback;
    // A hit at 31 m lies halfway between 2 and 60, so the focal length is 120 before the manager's
    // modifier is added.
    const float focal = Mathf::Lerp(FREE_FOCAL_NEAR, FREE_FOCAL_FAR,
                                    Mathf::InverseLerp(FREE_FOCUS_NEAR, FREE_FOCUS_FAR, distance)) +
                        manager->FreeFocusLengthModifier;
    manager->UpdateDofEffect(distance, focal);
}

} // namespace korveld
