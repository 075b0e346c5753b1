#include "game/menu/MenuSkier.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/anim/Animator.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/core/MenuSceneManager.h"
#include "engine/scene/Transform.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierRig.h"
#include "game/race/visuals/SkierSetup.h"

namespace korveld::menu
{

namespace
{
MenuSkier::ModelBuilder& Builder()
{
    static MenuSkier::ModelBuilder builder;
    return builder;
}

/// The rig's "forward" value of a skier standing upright (no tuck at all).
constexpr float UPRIGHT_FORWARD = -1.0f;
/// Height of the feet under the hips at rest, as a share of the straight legs' length: the knees give a little,
/// and the feet still reach their goals with the hips tilted forward.
constexpr float STANDING_LEG_SHARE = 0.97f;

/// Stands the model at rest: the riding pose upright, without lean or pole push, instead of the crouched start
/// pose the model begins in (its start trigger is never pulled in the menu).
void StandUpright(SkierSetup* model)
{
    if (model == nullptr || model->Animator == nullptr)
    {
        return;
    }
    engine::Animator& animator = *model->Animator;
    animator.Play("Ride");
    animator.SetFloat("forward", UPRIGHT_FORWARD);
    animator.SetFloat("direction", 0.0f);
    animator.SetBool("push", false);
}
} // namespace

void MenuSkier::SetModelBuilder(ModelBuilder builder)
{
    Builder() = std::move(builder);
}

void MenuSkier::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Manager);
    context.Remap(mAppearence);
    for (Stance& stance : mStances)
    {
        context.Remap(stance.Model);
    }
}

void MenuSkier::Awake()
{
    if (mAppearence == nullptr && Builder())
    {
        mAppearence = Builder()(*GetGameObject());
        if (mAppearence != nullptr)
        {
            mStances = {Stance::Of(mAppearence->Male), Stance::Of(mAppearence->Female)};
            StandUpright(mAppearence->Male);
            StandUpright(mAppearence->Female);
        }
    }
}

MenuSkier::Stance MenuSkier::Stance::Of(SkierSetup* model)
{
    Stance stance;
    const SkierRig* rig = model != nullptr ? model->GetComponentInChildren<SkierRig>(true) : nullptr;
    if (rig == nullptr || model->CharacterRoot == nullptr || rig->Bones[SkierRig::LeftFoot] == nullptr ||
        rig->Bones[SkierRig::RightFoot] == nullptr)
    {
        return stance;
    }
    // The model is built with its legs straight down from the hips: the feet stand under where they were built.
    const engine::Transform* root = model->CharacterRoot;
    const auto standing = [root](const engine::Transform* foot)
    {
        engine::Vector3 at = root->InverseTransformPoint(foot->GetPosition());
        at.y *= STANDING_LEG_SHARE;
        return at;
    };
    stance.Model = model;
    stance.LeftFoot = standing(rig->Bones[SkierRig::LeftFoot]);
    stance.RightFoot = standing(rig->Bones[SkierRig::RightFoot]);
    stance.SkiUnderFoot = model->SkiLeft != nullptr ? model->SkiLeft->GetTransform()->GetLocalPosition().y : 0.0f;
    return stance;
}

void MenuSkier::PutSkisOnSnow()
{
    // The models are built around their hips; this object marks the snow the skis stand on.
    for (const Stance& stance : mStances)
    {
        if (stance.Model == nullptr)
        {
            continue;
        }
        const float sole = stance.Model->CharacterRoot->TransformPoint(stance.LeftFoot).y + stance.SkiUnderFoot;
        engine::Transform* model = stance.Model->GetTransform();
        model->SetPosition(model->GetPosition() + engine::Vector3(0.0f, GetTransform()->GetPosition().y - sole, 0.0f));
    }
}

void MenuSkier::Update()
{
    PutSkisOnSnow();
    // The feet follow the model wherever the scene turns or moves it; without goals the legs would reach for the
    // world's origin.
    for (const Stance& stance : mStances)
    {
        if (stance.Model == nullptr)
        {
            continue;
        }
        const engine::Transform* root = stance.Model->CharacterRoot;
        const engine::Quaternion facing = root->GetRotation();
        stance.Model->SetFootData(root->TransformPoint(stance.LeftFoot), root->TransformPoint(stance.RightFoot), facing,
                                  facing);
    }
}

void MenuSkier::Start()
{
    if (Manager != nullptr)
    {
        Manager->Skier = this;
    }
}

void MenuSkier::OnDestroy()
{
    // The manager may already be gone when the whole scene is unloaded.
    if (Manager != nullptr && Manager->Skier == this)
    {
        Manager->Skier = nullptr;
    }
}

void MenuSkier::SetOutfit(PlayerOutfitInstance& outfit)
{
    if (mAppearence != nullptr)
    {
        mAppearence->SetOutfit(outfit);
    }
}

void MenuSkier::UpdateColors(const TrackPlayerSettings& settings)
{
    if (mAppearence != nullptr)
    {
        mAppearence->UpdateColors(settings);
    }
}

void MenuSkier::ReleaseOutfit()
{
    if (mAppearence != nullptr)
    {
        mAppearence->ReleaseOutfit();
    }
}

void MenuSkier::SetActiveSticksAndSki(ESetup setup, bool active)
{
    if (mAppearence == nullptr)
    {
        return;
    }
    SkierSetup* model = setup == ESetup::Male ? mAppearence->Male : mAppearence->ActiveSetup();
    if (model == nullptr)
    {
        return;
    }
    for (engine::GameObject* part : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
    {
        if (part != nullptr)
        {
            part->SetActive(active);
        }
    }
}

void MenuSkier::SetVisible(bool visible)
{
    if (mAppearence != nullptr)
    {
        mAppearence->GetGameObject()->SetActive(visible);
    }
}

void RegisterMenuSkier()
{
    engine::ComponentRegistry::Get().Register<MenuSkier>("MenuSkier", [](MenuSkier& c, engine::SceneArchive& a)
                                                         { a.Ref("Manager", c.Manager); });
}

} // namespace korveld::menu
