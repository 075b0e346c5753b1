/*
 * Steps a skier by putting forces and a torque on an engine rigid body. PhysicsUpdate picks the
 * race frame, reads steering and forward input from the stream or the device, applies grip, glide
 * resistance and drag in body axes, and at keyframe frames either stores the body's state in the
 * stream or takes the stored one over. The collision callbacks record the ground normal and the
 * step of the last contact, from which OnGround chooses between ground and air forces. Init has to
 * run before any step: it finds the rigid body and the world that the other methods rely on.
 */
#include "game/physics/SkierPhysicsV1.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/course/IRaceCourse.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/AttachedSDM.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkierWorld.h"
#include "game/race/input/InputStream.h"

#include <cstring>

namespace korveld
{

using engine::Vector3;
using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;
using engine::Mathf::Lerp;

namespace
{

// Compares bytes, not values: 0.0 and -0.0 count as different, and a NaN equals the same NaN
// pattern. ApplyKeyframe needs this strictness to count any departure from the recorded run.
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

void SetShown(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

} // namespace

// Copies only what the template sets. The rigid body, stream, race context and counters start from
// their member defaults, so a clone does nothing in PhysicsUpdate until its own Init. The four
// object pointers still name the source's objects until RemapReferences has run.
SkierPhysicsV1::SkierPhysicsV1(const SkierPhysicsV1& other)
    : SkierPhysicsBase(other), engine::ICollisionListener(other), PlayerSettings(other.PlayerSettings),
      SkiLeft(other.SkiLeft), SkiRight(other.SkiRight), SkistickLeft(other.SkistickLeft),
      SkistickRight(other.SkistickRight)
{
}

void SkierPhysicsV1::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkiLeft);
    context.Remap(SkiRight);
    context.Remap(SkistickLeft);
    context.Remap(SkistickRight);
}

void SkierPhysicsV1::DeviceAxes(const DeviceInput& input, float& x, float& y)
{
    // Only the tilt is clamped; the keys are added afterwards, so x can leave -1..1. Gravity 0.6
    // gives 1.0, the right key makes it 2.0, and with the down key it ends at 3.2.
    x = Clamp(2.0f * input.GravityX, -1.0f, 1.0f);
    y = 0.0f;
    if (input.Up)
    {
        y = 1.0f;
    }
    // Tested after Up, so Down wins when both are held.
    if (input.Down)
    {
        y = -1.0f;
    }
    if (input.Left)
    {
        x -= 1.0f;
    }
    if (input.Right)
    {
        x += 1.0f;
    }
    if (y < -0.5f)
    {
        x *= 1.6f;
    }
    else if (y > 0.5f)
    {
        x *= 0.5f;
    }
}

void SkierPhysicsV1::Init(ISkierRaceContext* gamePlay, ISkierRacer* /*playerLogic*/, InputStream* inputStream)
{
    // The racer logic is not kept: nothing of this version asks for it.
    mGamePlay = gamePlay;
    // Without a race context the unbound world stands in, so mWorld is not null once Init has run.
    mWorld = gamePlay != nullptr ? &gamePlay->World() : &SkierWorld::Unbound();
    mInputStream = inputStream;
    mRigidBody = GetComponent<engine::Rigidbody>();
    if (mRigidBody == nullptr)
    {
        engine::Log::Error("skier physics " + GetName() + " (code version 1) has no rigid body");
    }
    mCurrentStep = 0;
    mLastGroundCollisionStep = 0;
    mIsCrashing = false;
    mIsReplay = false;
    mCorrectedKeyframes = 0;
    ResetAfterCrash();
}

void SkierPhysicsV1::PlaceBody(const Vector3& position, const Vector3& direction)
{
    // Init sets mRigidBody and mWorld in the same call, so this return also covers the use of
    // mWorld further down, which has no check of its own.
    if (mRigidBody == nullptr)
    {
        return;
    }
    GetTransform()->SetPositionAndRotation(position + Vector3(0.0f, START_LIFT, 0.0f),
                                           engine::Quaternion::LookRotation(direction, Vector3::Up()));
    mRigidBody->SetVelocity(Vector3::Zero());
    mRigidBody->SetAngularVelocity(Vector3::Zero());
    mIsCrashing = false;
    mAnimForward = 0.0f;
    mAnimDirection = 0.0f;
    if (AttachedSDM* spring = GetComponent<AttachedSDM>())
    {
        spring->FixedStep = mWorld->FixedStep;
        spring->ResetSimulation();
    }
}

void SkierPhysicsV1::SetToStart()
{
    Vector3 position;
    Vector3 direction = Vector3::Forward();
    if (IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr)
    {
        course->GetStartPosition(position, direction);
    }
    else
    {
        engine::Log::Warning("skier physics without a course: placed at the origin");
    }
    ResetAfterCrash();
    PlaceBody(position, direction);
    // Without a race the step count is also the stream's frame, so the input is read from frame 0
    // again. It also puts OnGround back into the first 50 steps, in which it answers false.
    mCurrentStep = 0;
}

void SkierPhysicsV1::SetToFlag(std::int32_t flagIdx, const Vector3& /*velocity*/)
{
    // At rest on the course's centre line at the gate, whatever velocity is asked for; the step count goes on.
    IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    engine::Result<CoursePose> pose =
        course != nullptr ? course->GetGatePose(flagIdx) : engine::Result<CoursePose>::Fail("no such gate");
    if (!pose)
    {
        engine::Log::Warning("cannot place the skier at gate " + std::to_string(flagIdx) + ": " + pose.Error());
        return;
    }
    ResetAfterCrash();
    PlaceBody(pose.Value().Position, pose.Value().Tangent);
}

// A contact at step 120 counts up to step 169, since 120 > 119, and no longer at step 170, since
// 120 > 120 fails. During steps 0 to 49 the answer is false even with a fresh contact.
bool SkierPhysicsV1::OnGround() const
{
    // Unsigned on purpose: within the first steps the difference wraps and the skier counts as airborne.
    return mLastGroundCollisionStep > mCurrentStep - GROUND_CONTACT_STEPS;
}

void SkierPhysicsV1::PhysicsUpdate()
{
    // A paused step returns before the step count rises, so the age of the last contact stands
    // still during a pause.
    if (IsPaused() || mRigidBody == nullptr)
    {
        return;
    }
    // The stream is read and written at the race driver's frame, the index the recorder stores the live input
    // under, never at this body's own step count: the two prewarm steps (and a live racer's steps while it settles
    // before the start) all see frame 0, so the step count runs ahead of the frames, and by a number of steps that
    // differs between a live racer and its ghost. Keyframes are taken only once the race runs, at the one step of
    // each frame; without a race the step count is the frame.
    const std::uint32_t frame = mGamePlay != nullptr ? mGamePlay->Frame() : mCurrentStep;
    const bool keyframeStep = mInputStream != nullptr && frame % KEYFRAME_STEPS == 0u &&
                              (mGamePlay == nullptr || mGamePlay->RaceStarted());
    float x = 0.0f;
    float y = 0.0f;
    bool hasKeyframe = false;
    // While crashed, x and y stay 0 and the body goes on under the remaining forces.
    // mCurrentForward and mCurrentDirection keep their values from before the crash.
    if (!mIsCrashing)
    {
        if (mInputStream != nullptr)
        {
            bool jump = false; // not used by this version
            mInputStream->GetInput(frame, x, y, jump);
            InputStream::SimData keyframe;
            hasKeyframe = keyframeStep && mInputStream->GetSimData(frame, keyframe);
        }
        else
        {
            DeviceAxes(mDeviceInput, x, y);
        }
        mCurrentForward = y;
        mCurrentDirection = x;
    }

    engine::Transform* transform = GetTransform();
    const Vector3 w = transform->InverseTransformDirection(mRigidBody->GetVelocity());
    const float s = w.Magnitude();
    // The drag factor falls as the skier tucks: 2.5 at y = -1, 1.5 at y = 0 and 0.5 at y = 1.
    const float k = 1.0f - y + 0.5f;
    Vector3 force;
    float drag = AIRFRICTION_JUMP / 10000.0f;
    if (OnGround())
    {
        const float mass = mRigidBody->GetMass();
        if (s < 1.0f && y > 0.0f)
        {
            mRigidBody->AddRelativeForce(Vector3::Forward() * STANDSTILL_PUSH);
        }
        ReadGroundProperty();
        // The torque turns the body and the limit set from |x| caps how fast. With x = 0 the limit
        // is 0, so releasing the steering ends the turn.
        mRigidBody->AddRelativeTorque(Vector3::Up() * (STEERING_TORQUE * x));
        // The body may turn only as fast as it is steered, either way (a negative limit would stop left turns).
        mRigidBody->SetMaxAngularVelocity(Abs(x));
        // Grip pushes against the sideways speed w.x. The mass cancels out in the acceleration:
        // with Edges 0.5 and 2 m/s of sideways slip it is 2 x 0.5 x 20 x 0.5 = 10 m/s^2.
        force = Vector3(-1.0f, 0.0f, 0.0f) * (w.x * 0.5f * mass * GRIP_FACTOR * PlayerSettings.Edges);
        // Steering costs more with weak edges, and snow with a higher ground property costs less.
        // With x = 1, Edges 0.5 and Glide 0.9 the result is 0.6 at ground property 1, 0.78 at 0
        // and 0.96 at -1, the value for no mesh below.
        const float resistance = Clamp01(Abs(x) * (1.0f - PlayerSettings.Edges)) + 1.0f -
                                 (0.2f * mGroundProperty + 0.8f) * PlayerSettings.Glide;
        force -= Vector3::Forward() * resistance;
        drag = AIRFRICTION_GROUND / 10000.0f;
    }
    force -= w * (k * s * s * drag);
    mRigidBody->AddRelativeForce(force);

    // Storing and applying happen at the same point of the step, so a replayed keyframe is
    // compared with the state the recording had at that same point.
    if (keyframeStep)
    {
        if (hasKeyframe)
        {
            ApplyKeyframe(frame);
        }
        else
        {
            mInputStream->SetSimData(frame, GetPosition(), mRigidBody->GetVelocity(), Vector3::Zero());
        }
    }
    ++mCurrentStep;
}

// Counts a correction before overwriting the body, or the comparison would always match. The first
// keyframe applied marks the run as a replay, even if it changed nothing, and from then on
// OnCollisionEnter no longer crashes the skier. Only Init clears that mark.
void SkierPhysicsV1::ApplyKeyframe(std::uint32_t frame)
{
    InputStream::SimData keyframe;
    if (!mInputStream->GetSimData(frame, keyframe))
    {
        return;
    }
    const Vector3 position = GetPosition();
    const Vector3 velocity = mRigidBody->GetVelocity();
    if (!SameBits(keyframe.Position, position) || (keyframe.HasVelocity() && !SameBits(keyframe.Velocity, velocity)))
    {
        ++mCorrectedKeyframes;
    }
    GetTransform()->SetPosition(keyframe.Position);
    if (keyframe.HasVelocity())
    {
        mRigidBody->SetVelocity(keyframe.Velocity);
    }
    mIsReplay = true;
}

void SkierPhysicsV1::ReadGroundProperty()
{
    mGroundProperty = -1.0f;
    if (mWorld == nullptr || mWorld->Physics == nullptr)
    {
        return;
    }
    const std::optional<engine::RaycastHit> hit =
        mWorld->Physics->Raycast(GetPosition(), Vector3::Down(), GROUND_RAY_LENGTH, ~0u);
    auto* mesh = hit ? dynamic_cast<engine::MeshCollider*>(hit->GetCollider()) : nullptr;
    if (mesh == nullptr || !mesh->GetSharedMesh())
    {
        return;
    }
    // The hit triangle's vertex alphas, weighted by the hit's barycentric coordinates (-1 for a mesh without
    // colours or a hit outside its lists).
    const std::vector<int>& triangles = mesh->GetSharedMesh()->GetTriangles();
    const std::vector<engine::Color>& colors = mesh->GetSharedMesh()->GetColors();
    // A negative index wraps to a huge unsigned value here, which is harmless because the sign
    // test on the next line refuses it before any lookup.
    const std::size_t base = static_cast<std::size_t>(hit->triangleIndex) * 3u;
    if (hit->triangleIndex < 0 || base + 2u >= triangles.size())
    {
        return;
    }
    const int i0 = triangles[base];
    const int i1 = triangles[base + 1u];
    const int i2 = triangles[base + 2u];
    const auto count = static_cast<int>(colors.size());
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count)
    {
        return;
    }
    const Vector3& b = hit->barycentricCoordinate;
    // Alphas 0, 0.5 and 1 with weights 0.2, 0.3 and 0.5 give 0.65.
    mGroundProperty = b.x * colors[static_cast<std::size_t>(i0)].a + b.y * colors[static_cast<std::size_t>(i1)].a +
                      b.z * colors[static_cast<std::size_t>(i2)].a;
}

// Looks at the layer of each contact and crashes on one the course does not count as ground;
// without a course nothing crashes. The normal and the contact step are updated in either case.
void SkierPhysicsV1::OnCollisionEnter(const engine::Collision& collision)
{
    Vector3 sum;
    const IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    for (const engine::ContactPoint& contact : collision.contacts)
    {
        sum += contact.normal;
        const engine::Collider* other = contact.otherCollider != nullptr ? contact.otherCollider : collision.collider;
        const int layer = other != nullptr ? other->GetLayer() : 0;
        if (course != nullptr && !course->IsGroundLayer(layer))
        {
            engine::Log::Info("non-terrain collision -> crash, layer = " + std::to_string(layer));
            if (!mIsReplay)
            {
                Crash();
            }
        }
    }
    mGroundNormal = sum.Normalized();
    mLastGroundCollisionStep = mCurrentStep;
}

// Blends where OnCollisionEnter replaces: the new normal is the direction halfway between the old
// one and this contact's, which evens out jumps from one triangle to the next. Crashes are not
// decided here.
void SkierPhysicsV1::OnCollisionStay(const engine::Collision& collision)
{
    Vector3 sum;
    for (const engine::ContactPoint& contact : collision.contacts)
    {
        sum += contact.normal;
    }
    mGroundNormal = (mGroundNormal + sum.Normalized()).Normalized();
    mLastGroundCollisionStep = mCurrentStep;
}

void SkierPhysicsV1::Update()
{
    // Presentation only: the animation's inputs follow the simulated ones at 5 per second.
    const float dt = mWorld != nullptr && mWorld->FrameClock != nullptr ? mWorld->FrameClock->DeltaTime() : 0.0f;
    // With a frame time of 0.02 s a tenth of the gap closes per frame: from 0 towards 1 the value
    // goes to 0.1, then 0.19. Without a frame clock it stands still.
    mAnimForward = Lerp(mAnimForward, mCurrentForward, 5.0f * dt);
    mAnimDirection = Lerp(mAnimDirection, mCurrentDirection, 5.0f * dt);
}

// Sets the flag that makes PhysicsUpdate ignore input and hides skis and poles. Both last until
// ResetAfterCrash or, for the flag alone, PlaceBody.
void SkierPhysicsV1::Crash()
{
    mIsCrashing = true;
    if (mRigidBody != nullptr)
    {
        // Kinematic and at once simulated again: the solver drops its contact state, as a crash wants.
        mRigidBody->SetKinematic(true);
        mRigidBody->SetKinematic(false);
    }
    for (engine::GameObject* object : {SkiLeft, SkiRight, SkistickLeft, SkistickRight})
    {
        SetShown(object, false);
    }
}

// Undoes only the flag and the hidden parts. The body keeps its place and velocity, so SetToStart
// and SetToFlag call PlaceBody afterwards.
void SkierPhysicsV1::ResetAfterCrash()
{
    mIsCrashing = false;
    for (engine::GameObject* object : {SkiLeft, SkiRight, SkistickLeft, SkistickRight})
    {
        SetShown(object, true);
    }
}

float SkierPhysicsV1::GetSpeedMps() const
{
    return mRigidBody != nullptr ? mRigidBody->GetVelocity().Magnitude() : 0.0f;
}

Vector3 SkierPhysicsV1::GetPosition() const
{
    return GetTransform()->GetPosition();
}

Vector3 SkierPhysicsV1::GetVelocity() const
{
    return mRigidBody != nullptr ? mRigidBody->GetVelocity() : Vector3::Zero();
}

Vector3 SkierPhysicsV1::GetForward() const
{
    return GetTransform()->Forward();
}

Vector3 SkierPhysicsV1::GetRight() const
{
    return GetTransform()->Right();
}

bool SkierPhysicsV1::IsPaused() const
{
    return mGamePlay != nullptr && mGamePlay->Paused();
}

void SkierPhysicsV1::SetPlayerSettings(const TrackPlayerSettings& settings)
{
    PlayerSettings.Edges = settings.SkiSettings.Edges;
    PlayerSettings.Turning = settings.SkiSettings.Turning;
    PlayerSettings.Glide = settings.SkiSettings.Glide;
}

// Logs on each call, so a caller that polls one of the methods below every frame fills the log.
void SkierPhysicsV1::NotImplemented(const char* operation) const
{
    engine::Log::Error(std::string(operation) + " is not implemented by skier physics code version 1");
}

float SkierPhysicsV1::GetCurrentBalance() const
{
    NotImplemented("GetCurrentBalance");
    return 0.0f;
}

float SkierPhysicsV1::GetCurrentForward() const
{
    NotImplemented("GetCurrentForward");
    return 0.0f;
}

Vector3 SkierPhysicsV1::GetEyePosition() const
{
    NotImplemented("GetEyePosition");
    return GetPosition();
}

ISkierVisuals* SkierPhysicsV1::GetSkierVisuals() const
{
    NotImplemented("GetSkierVisuals");
    return nullptr;
}

ISkierRacer* SkierPhysicsV1::GetPlayerLogic() const
{
    NotImplemented("GetPlayerLogic");
    return nullptr;
}

bool SkierPhysicsV1::IsFocused() const
{
    NotImplemented("IsFocused");
    return false;
}

float SkierPhysicsV1::GetPositionDrift() const
{
    NotImplemented("GetPositionDrift");
    return 0.0f;
}

bool SkierPhysicsV1::GhostVisible() const
{
    NotImplemented("GhostVisible");
    return true;
}

void SkierPhysicsV1::LerpTowardsPosition(const Vector3& /*position*/, float /*factor*/)
{
    NotImplemented("LerpTowardsPosition");
}

void SkierPhysicsV1::ApplyForce(const Vector3& /*v*/)
{
    NotImplemented("ApplyForce");
}

} // namespace korveld
