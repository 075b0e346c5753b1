/*
 * Carries the simulated skier over to the visible model and stages crashes and resets. Each frame
 * FrameUpdate refreshes the interpolated state, then passes foot targets, root placement and lean
 * to the active SkierSetup. Crash stops the animator, throws copies of the skis and poles and lets
 * the body tumble; ResetAfterCrash reverses this. The thrown copies are remembered in
 * mSpawnedObjects, which Cleanup empties before Init prepares the track marks and the model's
 * visibility.
 */
#include "game/race/visuals/SkierVisuals.h"

#include "engine/anim/Animator.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/ThrownPart.h"

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;

namespace
{
/// Spin given to thrown skis and poles and to the tumbling body, degrees per second.
const Vector3 SKI_SPIN(240.0f, 380.0f, 90.0f);
const Vector3 STICK_SPIN(-300.0f, 150.0f, 420.0f);
const Vector3 BODY_SPIN(120.0f, 60.0f, 200.0f);
} // namespace

// The list of thrown objects is not copied, so a clone's Cleanup cannot destroy the source's
// parts.
SkierVisuals::SkierVisuals(const SkierVisuals& other)
    : engine::Component(other), SkiPrefab(other.SkiPrefab), StickPrefab(other.StickPrefab),
      RigOffset(other.RigOffset), RigFootCorrection(other.RigFootCorrection), SkierPhysics(other.SkierPhysics),
      Appearence(other.Appearence)
{
}

void SkierVisuals::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkierPhysics);
    context.Remap(Appearence);
}

// An assigned reference wins; otherwise the physics is looked up on this object at each call.
SkierPhysicsBase* SkierVisuals::Physics() const
{
    return SkierPhysics != nullptr ? SkierPhysics : GetComponent<SkierPhysicsBase>();
}

// Asked anew at each use, so a change of the active model takes effect without caching. The result
// may be null, which callers check.
SkierSetup* SkierVisuals::Model() const
{
    return Appearence != nullptr ? Appearence->ActiveSetup() : nullptr;
}

void SkierVisuals::Update()
{
    FrameUpdate();
}

void SkierVisuals::FrameUpdate()
{
    SkierPhysicsBase* physics = Physics();
    // In the Pose phase nothing is written, so the model keeps the pose it has.
    if (physics == nullptr || physics->GetSimulationPhase() == SkierPhysicsBase::ESimulationPhase::Pose)
    {
        return;
    }
    ISkierBalancer* balancer = physics->GetSkierBalancer();
    if (balancer == nullptr || physics->IsCrashing())
    {
        // During a crash the body tumbles on its own.
        return;
    }
    // Both updates must come before the reads below, which take the interpolated values.
    physics->RenderUpdate(true);
    balancer->RenderUpdate(true);
    mRootRotation = balancer->GetInterpolatedRotation();
    // The offset is given in the skier's own axes, so it is turned with the body: on a leaning
    // skier it leans too.
    mRootPosition = balancer->GetInterpolatedPosition() + mRootRotation * RigOffset;
    // x holds the direction and y the forward value, as the animator parameters below expect. Root
    // and pose are stored even when there is no model to show them.
    mPose = engine::Vector2(balancer->InterpolatedDirectionPose(), balancer->InterpolatedForwardPose());
    SkierSetup* model = Model();
    if (model == nullptr)
    {
        return;
    }
    LegBalancer* left = balancer->LeftLeg();
    LegBalancer* right = balancer->RightLeg();
    if (left != nullptr && right != nullptr)
    {
        // Each correction is turned by its own foot's rotation, so it stays fixed relative to that
        // foot. Both legs are needed, as SetFootData replaces the two targets together.
        model->SetFootData(left->InterpolatedFootTarget() + left->InterpolatedFootRotation() * RigFootCorrection,
                           right->InterpolatedFootTarget() + right->InterpolatedFootRotation() * RigFootCorrection,
                           left->InterpolatedFootRotation(), right->InterpolatedFootRotation());
    }
    if (model->CharacterRoot != nullptr)
    {
        model->CharacterRoot->SetPositionAndRotation(mRootPosition, mRootRotation);
    }
    if (model->Animator != nullptr)
    {
        model->Animator->SetFloat("forward", mPose.y);
        model->Animator->SetFloat("direction", mPose.x);
    }
}

// Reads the simulation's current positions and foot targets instead of the interpolated ones and
// needs no RenderUpdate. It stores foot targets on the model but leaves placing the root and
// setting the animator to FrameUpdate.
void SkierVisuals::RefreshVisuals()
{
    SkierPhysicsBase* physics = Physics();
    ISkierBalancer* balancer = physics != nullptr ? physics->GetSkierBalancer() : nullptr;
    if (balancer == nullptr)
    {
        return;
    }
    mRootRotation = balancer->GetRotation();
    mRootPosition = balancer->GetPosition();
    if (SkierSetup* model = Model())
    {
        LegBalancer* left = balancer->LeftLeg();
        LegBalancer* right = balancer->RightLeg();
        if (left != nullptr && right != nullptr)
        {
            model->SetFootData(left->FootTarget() + left->FootRotation() * RigFootCorrection,
                               right->FootTarget() + right->FootRotation() * RigFootCorrection, left->FootRotation(),
                               right->FootRotation());
        }
    }
    mPose = engine::Vector2(balancer->InterpolatedDirectionPose(), balancer->InterpolatedForwardPose());
}

void SkierVisuals::Crash(const Vector3& velocity)
{
    SkierSetup* model = Model();
    if (model == nullptr)
    {
        return;
    }
    // The animator stops first, so that it does not pose the body while it tumbles.
    model->SetAnimate(false);
    // The thrown copies start where the worn skis and poles are, which then disappear.
    ThrowPart(SkiPrefab, model->SkiLeft, velocity);
    ThrowPart(SkiPrefab, model->SkiRight, velocity);
    ThrowPart(StickPrefab, model->StickLeft, velocity);
    ThrowPart(StickPrefab, model->StickRight, velocity);
    // Hidden only after the throws, which read the worn parts' position, rotation and materials.
    for (engine::GameObject* part : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
    {
        if (part != nullptr)
        {
            part->SetActive(false);
        }
    }
    // Frees the model's rigid bodies to be simulated; ResetAfterCrash makes them kinematic again.
    model->SetKinematic(false);
    if (model->CharacterRoot != nullptr)
    {
        ThrownPart* body = model->CharacterRoot->GetGameObject()->GetComponent<ThrownPart>();
        // The component stays on the root after the first crash and is reused, so RestHeight is
        // set just once.
        if (body == nullptr)
        {
            body = model->CharacterRoot->GetGameObject()->AddComponent<ThrownPart>();
            body->RestHeight = 0.25f;
        }
        // Needed from the second crash on, because ResetAfterCrash disables the component.
        body->SetEnabled(true);
        body->Throw(velocity, BODY_SPIN);
    }
}

// Does nothing without a template or a worn part, so a model lacking one pole can still crash.
void SkierVisuals::ThrowPart(const engine::GameObject* prefab, const engine::GameObject* from, const Vector3& velocity)
{
    if (prefab == nullptr || from == nullptr)
    {
        return;
    }
    // The copy becomes a sibling of this object instead of a child, so it does not follow the
    // skier's transform.
    engine::Transform* parent = GetTransform()->GetParent();
    engine::GameObject* thrown = engine::Instantiate(*prefab, parent);
    if (thrown == nullptr)
    {
        return;
    }
    // Makes the copy active even if its template is kept inactive.
    thrown->SetActive(true);
    thrown->GetTransform()->SetPositionAndRotation(from->GetTransform()->GetPosition(),
                                                   from->GetTransform()->GetRotation());
    // The thrown copy wears what the worn one did.
    const auto* worn = from->GetComponent<engine::Renderer>();
    if (auto* renderer = thrown->GetComponent<engine::Renderer>(); renderer != nullptr && worn != nullptr)
    {
        renderer->SetSharedMaterials(worn->GetSharedMaterials());
    }
    ThrownPart* flight = thrown->GetComponent<ThrownPart>();
    if (flight == nullptr)
    {
        flight = thrown->AddComponent<ThrownPart>();
    }
    // The kind is told by comparing template pointers, so anything not made from SkiPrefab gets
    // the pole spin.
    const bool ski = prefab == SkiPrefab;
    flight->Throw(velocity, ski ? SKI_SPIN : STICK_SPIN);
    // Stored as a handle and not as a plain pointer, since Cleanup and SpawnedCount check whether
    // the object still exists.
    mSpawnedObjects.emplace_back(thrown);
}

// Clears requests left from the previous run, so that an old win or start does not act on the
// reset animator. The push flag is a bool, not a trigger, and must be set to false explicitly.
void SkierVisuals::ResetTriggers(SkierSetup& model)
{
    if (model.Animator == nullptr)
    {
        return;
    }
    model.Animator->ResetTrigger("win");
    model.Animator->ResetTrigger("loose");
    model.Animator->SetBool("push", false);
    model.Animator->ResetTrigger("start");
}

// Undoes Crash step by step, then clears the thrown parts. The root is not moved here; FrameUpdate
// places it again once the physics no longer reports a crash.
void SkierVisuals::ResetAfterCrash()
{
    if (SkierSetup* model = Model())
    {
        model->SetAnimate(true);
        model->SetActiveSticksAndSki(true);
        // Brings back the same four objects that Crash hid; the call above handles the objects
        // carrying the renderers.
        for (engine::GameObject* part : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
        {
            if (part != nullptr)
            {
                part->SetActive(true);
            }
        }
        if (model->CharacterRoot != nullptr)
        {
            if (ThrownPart* body = model->CharacterRoot->GetGameObject()->GetComponent<ThrownPart>())
            {
                // Disabled rather than removed, so the body stops tumbling and the next crash can
                // reuse it.
                body->SetEnabled(false);
            }
        }
        model->SetKinematic(true);
        ResetTriggers(*model);
    }
    // Cleanup has to come before Init, or it would release the track marks that Init has just
    // prepared.
    Cleanup();
    Init();
}

void SkierVisuals::Cleanup()
{
    for (const auto& spawned : mSpawnedObjects)
    {
        // Parts already destroyed elsewhere give null here and are skipped.
        if (engine::GameObject* object = spawned.Get())
        {
            engine::Destroy(object);
        }
    }
    mSpawnedObjects.clear();
    if (ISkierTrackMarks* marks = GetComponent<ISkierTrackMarks>())
    {
        marks->Release();
    }
}

void SkierVisuals::Init()
{
    SkierPhysicsBase* physics = Physics();
    // Without physics the skier counts as not visible: the marks are not prepared and the model is
    // switched off.
    const bool visible = physics != nullptr && physics->GhostVisible();
    if (ISkierTrackMarks* marks = GetComponent<ISkierTrackMarks>(); marks != nullptr && visible)
    {
        marks->Init();
    }
    if (SkierSetup* model = Model())
    {
        model->SetActive(visible);
    }
}

void SkierVisuals::ResetToStartingPosition()
{
    Cleanup();
    Init();
    if (SkierSetup* model = Model())
    {
        ResetTriggers(*model);
        if (model->Animator != nullptr)
        {
            // Jumps straight to the state, after the old triggers are cleared, instead of waiting
            // for a transition.
            model->Animator->Play("Prepare");
        }
    }
}

void SkierVisuals::SetKinematic(bool /*enabled*/)
{
    // The skier's top body is the simulation's own, which the presentation never writes: only the model's
    // pieces are made kinematic or free (at a crash and its reset).
}

void SkierVisuals::TriggerStart()
{
    if (SkierSetup* model = Model(); model != nullptr && model->Animator != nullptr)
    {
        model->Animator->SetTrigger("start");
    }
}

void SkierVisuals::TriggerWin()
{
    if (SkierSetup* model = Model(); model != nullptr && model->Animator != nullptr)
    {
        model->Animator->SetTrigger("win");
    }
}

void SkierVisuals::TriggerLoose()
{
    if (SkierSetup* model = Model(); model != nullptr && model->Animator != nullptr)
    {
        model->Animator->SetTrigger("loose");
    }
}

// Holds until the next call or a reset, unlike the one-shot triggers above.
void SkierVisuals::SetPushing(bool pushing)
{
    if (SkierSetup* model = Model(); model != nullptr && model->Animator != nullptr)
    {
        model->Animator->SetBool("push", pushing);
    }
}

float SkierVisuals::GetBodyLeanFactor()
{
    SkierPhysicsBase* physics = Physics();
    // A force of 1.7 gives 1, while -0.4 passes unchanged; without physics the lean is 0.
    return physics != nullptr ? engine::Mathf::Clamp(physics->GetRelativeCorrectionForce(), -1.0f, 1.0f) : 0.0f;
}

// The position of the head bone, or the world origin when there is no model or head.
Vector3 SkierVisuals::GetEyePosition()
{
    SkierSetup* model = Model();
    return model != nullptr && model->HeadTransform != nullptr ? model->HeadTransform->GetPosition() : Vector3::Zero();
}

void SkierVisuals::SetDebugMarker(const Vector3& position1, const Vector3& position2, const Vector3& position3,
                                  const Vector3& positionSpecial, const engine::Color& color,
                                  const engine::Color& special)
{
    mDebugMarker1 = position1;
    mDebugMarker2 = position2;
    mDebugMarker3 = position3;
    mDebugMarkerSpc = positionSpecial;
    mDebugColor1 = color;
    mDebugColorSpc = special;
}

std::size_t SkierVisuals::SpawnedCount() const
{
    std::size_t count = 0;
    for (const auto& spawned : mSpawnedObjects)
    {
        // IsAlive comes first because the handle may only be followed while its object exists.
        // Parts already marked for destruction are left out: four thrown parts with one pending
        // count as 3.
        count += spawned.IsAlive() && !spawned->IsPendingDestroy() ? 1 : 0;
    }
    return count;
}

} // namespace korveld
