/*
 * Dresses one skier model by handing materials to its part renderers, and feeds stored foot
 * targets to its animator. The outfit setters go through ApplyPart, which assigns the borrowed
 * item material and then tints the renderer's own copy; the numbered dress continues into
 * ApplyOverlay, which renders a logo off screen. Changes of alpha, colour and visibility walk the
 * array from Parts and skip missing renderers. Foot targets wait in member fields between
 * SetFootData and OnAnimatorIK, which the animator can call once Listen has registered this
 * object.
 */
#include "game/race/visuals/SkierSetup.h"

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"
#include "game/model/TrackPlayerSettings.h"

namespace korveld
{

using engine::Color;
using engine::Material;
using engine::Renderer;

namespace
{

constexpr const char* SECONDARY_COLOR = "_SecondaryColor";
constexpr const char* OVERLAY = "_Overlay";
constexpr const char* ALPHA = "_Alpha";

/// The item materials belong to the outfit instance: the renderer refers to them without owning them.
std::shared_ptr<Material> Borrowed(Material* material)
{
    // Aliasing an empty shared_ptr gives a pointer with no control block: it compares non-null but
    // keeps nothing alive. The outfit instance must therefore outlive the renderer's use of the
    // material, or ReleaseMaterials must run first.
    return material != nullptr ? std::shared_ptr<Material>(std::shared_ptr<Material>(), material) : nullptr;
}

} // namespace

// The pointers still name the source model's objects until RemapReferences runs. mListening is
// left out on purpose of the list: the clone has not registered with an animator yet, and its own
// Listen does that.
SkierSetup::SkierSetup(const SkierSetup& other)
    : engine::Component(other), Root(other.Root), LeftBoot(other.LeftBoot), RightBoot(other.RightBoot),
      LeftSki(other.LeftSki), RightSki(other.RightSki), LeftStick(other.LeftStick), RightStick(other.RightStick),
      LeftGlove(other.LeftGlove), RightGlove(other.RightGlove), Helmet(other.Helmet), Body(other.Body),
      Goggles(other.Goggles), Animator(other.Animator), SkiLeft(other.SkiLeft), SkiRight(other.SkiRight),
      StickLeft(other.StickLeft), StickRight(other.StickRight), CharacterRoot(other.CharacterRoot),
      HeadTransform(other.HeadTransform), TextureRendererPrefab(other.TextureRendererPrefab),
      DressLogoPrefab(other.DressLogoPrefab), CountryFlags(other.CountryFlags), mAlpha(other.mAlpha),
      mLeftFootPosition(other.mLeftFootPosition), mRightFootPosition(other.mRightFootPosition),
      mLeftFootRotation(other.mLeftFootRotation), mRightFootRotation(other.mRightFootRotation)
{
}

// Redirects the references into the model from the source's objects to the clone's. The two
// prefabs and CountryFlags keep their copied values, because they lie outside the model and are
// shared by its clones.
void SkierSetup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Root);
    for (Renderer** part : {&LeftBoot, &RightBoot, &LeftSki, &RightSki, &LeftStick, &RightStick, &LeftGlove,
                            &RightGlove, &Helmet, &Body, &Goggles})
    {
        context.Remap(*part);
    }
    context.Remap(Animator);
    context.Remap(SkiLeft);
    context.Remap(SkiRight);
    context.Remap(StickLeft);
    context.Remap(StickRight);
    context.Remap(CharacterRoot);
    context.Remap(HeadTransform);
}

// Entries may be null, so callers test each one before use.
std::array<Renderer*, 11> SkierSetup::Parts() const
{
    return {LeftSki, RightSki, LeftBoot, RightBoot, LeftStick, RightStick, LeftGlove, RightGlove, Helmet, Body, Goggles};
}

void SkierSetup::OnEnable()
{
    Listen();
}

// Tries again for an animator that was assigned after OnEnable; if OnEnable already registered,
// Listen does nothing.
void SkierSetup::Start()
{
    Listen();
}

// Comparing the handle with the current animator makes repeated calls harmless: the listener is
// added once per animator. When Animator has been swapped, the old one is left first, so it no
// longer drives the feet from this object.
void SkierSetup::Listen()
{
    if (Animator != nullptr && mListening.Get() != Animator)
    {
        if (engine::Animator* previous = mListening.Get())
        {
            previous->RemoveIKListener(*this);
        }
        Animator->AddIKListener(*this);
        mListening = Animator;
    }
}

void SkierSetup::OnDisable()
{
    if (engine::Animator* animator = mListening.Get())
    {
        animator->RemoveIKListener(*this);
    }
    // Emptying the handle lets the next OnEnable register again; with the old value kept, Listen
    // would take the animator as already joined.
    mListening.Reset();
}

// The shared material has to be set before the colour, since GetMaterial gives the renderer's own
// copy of what it wears at that moment. A null material undresses the part and skips the tint, as
// there is nothing to copy.
void SkierSetup::ApplyPart(Renderer* renderer, Material* material, const Color& secondary)
{
    if (renderer == nullptr)
    {
        return;
    }
    renderer->SetSharedMaterial(Borrowed(material));
    if (material != nullptr)
    {
        renderer->GetMaterial()->SetColor(SECONDARY_COLOR, secondary);
    }
}

void SkierSetup::SetFromPlayerOutfitInstance(const PlayerOutfitInstance& poi)
{
    const Color& secondary = poi.Color();
    SetDress(poi.Dress(), secondary, poi.StartNumber(), poi.PlayerName(), poi.CountryCode());
    SetHelmet(poi.Helmet(), secondary);
    SetGoggles(poi.Goggles(), secondary);
    SetGloves(poi.Gloves(), secondary);
    SetBoots(poi.Boots(), secondary);
    SetSki(poi.Ski(), secondary);
    SetSticks(poi.Sticks(), secondary);
    // The materials' own alpha is left as it is: the next SetAlpha other than 1 writes it.
    mAlpha = 1.0f;
}

// The plain dress goes on first because the overlay is written into the body's material copy,
// which must already come from this dress. A null material, or one without an overlay slot, ends
// here and spares the off-screen rendering.
void SkierSetup::SetDress(Material* material, const Color& secondary, std::int32_t startNr,
                          const std::string& playerName, const std::string& countryCode)
{
    SetDress(material, secondary);
    if (material == nullptr || !material->HasProperty(OVERLAY))
    {
        return;
    }
    ApplyOverlay(startNr, playerName, countryCode);
}

// Builds a temporary canvas with the logo under it, renders that to a texture and puts the texture
// on the body. A missing template, canvas or logo leaves the dress on without a new overlay.
void SkierSetup::ApplyOverlay(std::int32_t startNr, const std::string& playerName, const std::string& countryCode)
{
    if (TextureRendererPrefab == nullptr || DressLogoPrefab == nullptr || Body == nullptr)
    {
        engine::Log::Warning("SkierSetup: no dress logo templates; the dress shows no start number");
        return;
    }
    engine::GameObject* rendererObject = engine::Instantiate(*TextureRendererPrefab);
    TextureRenderer* textureRenderer = rendererObject != nullptr ? rendererObject->GetComponent<TextureRenderer>() : nullptr;
    if (textureRenderer == nullptr || textureRenderer->RenderCanvasRoot == nullptr)
    {
        engine::Log::Warning("SkierSetup: the texture renderer template has no canvas");
        engine::DestroyImmediate(rendererObject);
        return;
    }
    // The logo is created as a child of the canvas root, so that it belongs to what the texture
    // renderer draws.
    engine::GameObject* logoObject = engine::Instantiate(*DressLogoPrefab, textureRenderer->RenderCanvasRoot);
    RtDressLogo* logo = logoObject != nullptr ? logoObject->GetComponent<RtDressLogo>() : nullptr;
    if (logo != nullptr)
    {
        // Half a turn about z puts the logo upside down on the canvas, before it is rendered.
        logoObject->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, 180.0f));
        engine::Sprite* flag =
            (CountryFlags != nullptr && !countryCode.empty()) ? CountryFlags->FlagFor(countryCode) : nullptr;
        logo->Set(startNr, playerName, flag);
        // The logo must be filled in before this point, as the texture holds what the canvas shows
        // now. It is held by a shared_ptr and so survives the destruction of both temporary
        // objects below.
        std::shared_ptr<engine::Texture2D> texture =
            textureRenderer->RenderToTexture(OVERLAY_SIZE, OVERLAY_SIZE, false, false, true);
        if (texture != nullptr)
        {
            // Clamping repeats the edge pixels outside the 0 to 1 range instead of tiling the logo
            // across the dress.
            texture->SetWrapMode(engine::TextureWrapMode::Clamp);
            Body->GetMaterial()->SetTexture(OVERLAY, texture);
        }
    }
    // Reached with or without a logo or texture, so neither temporary object outlives the call.
    // The child goes before the canvas that holds it.
    engine::DestroyImmediate(logoObject);
    engine::DestroyImmediate(rendererObject);
}

void SkierSetup::SetDress(Material* material, const Color& secondary)
{
    ApplyPart(Body, material, secondary);
}

void SkierSetup::SetHelmet(Material* material, const Color& secondary)
{
    ApplyPart(Helmet, material, secondary);
}

void SkierSetup::SetGoggles(Material* material, const Color& secondary)
{
    ApplyPart(Goggles, material, secondary);
}

void SkierSetup::SetGloves(Material* material, const Color& secondary)
{
    ApplyPart(LeftGlove, material, secondary);
    ApplyPart(RightGlove, material, secondary);
}

void SkierSetup::SetBoots(Material* material, const Color& secondary)
{
    ApplyPart(LeftBoot, material, secondary);
    ApplyPart(RightBoot, material, secondary);
}

void SkierSetup::SetSki(Material* material, const Color& secondary)
{
    ApplyPart(LeftSki, material, secondary);
    ApplyPart(RightSki, material, secondary);
}

void SkierSetup::SetSticks(Material* material, const Color& secondary)
{
    ApplyPart(LeftStick, material, secondary);
    ApplyPart(RightStick, material, secondary);
}

// The dress takes the two-argument SetDress here, so this path draws no start number, name or
// flag. Paired items such as boots change on both sides at once.
void SkierSetup::SetPart(EPlayerItemType itemType, Material* material, const Color& secondary)
{
    switch (itemType)
    {
    case EPlayerItemType::Dress:
        SetDress(material, secondary);
        break;
    case EPlayerItemType::Helmet:
        SetHelmet(material, secondary);
        break;
    case EPlayerItemType::Boots:
        SetBoots(material, secondary);
        break;
    case EPlayerItemType::Ski:
        SetSki(material, secondary);
        break;
    case EPlayerItemType::Gloves:
        SetGloves(material, secondary);
        break;
    case EPlayerItemType::Goggles:
        SetGoggles(material, secondary);
        break;
    case EPlayerItemType::Sticks:
        SetSticks(material, secondary);
        break;
    default:
        break;
    }
}

void SkierSetup::UpdateColors(const TrackPlayerSettings& settings)
{
    for (Renderer* part : Parts())
    {
        // The shared material is tested first, so GetMaterial is not asked for a copy where the
        // part wears nothing.
        if (part != nullptr && part->GetSharedMaterial() != nullptr)
        {
            part->GetMaterial()->SetColor(SECONDARY_COLOR, settings.PlayerOutfit.SecondaryColor);
        }
    }
}

// Going from 1 to 0.4 keeps the renderers enabled and writes 0.4 into each dressed part; a second
// 0.4 returns at once, and 0 disables the renderers as well. The comparison is exact, so even a
// tiny change is written.
void SkierSetup::SetAlpha(float alpha)
{
    if (alpha == mAlpha)
    {
        return;
    }
    SetVisible(alpha > 0.0f);
    for (Renderer* part : Parts())
    {
        if (part != nullptr && part->GetSharedMaterial() != nullptr)
        {
            part->GetMaterial()->SetFloat(ALPHA, alpha);
        }
    }
    mAlpha = alpha;
}

// Does not touch mAlpha, so the next SetAlpha with a different value decides visibility anew.
void SkierSetup::SetVisible(bool visible)
{
    for (Renderer* part : Parts())
    {
        if (part != nullptr)
        {
            part->SetEnabled(visible);
        }
    }
}

// Drops the borrowed pointers, which makes it the step to take before the outfit instance goes
// away. Until new materials are set, UpdateColors and SetAlpha skip these parts.
void SkierSetup::ReleaseMaterials()
{
    engine::Log::Info(RELEASE_LOG);
    for (Renderer* part : Parts())
    {
        if (part != nullptr)
        {
            part->SetSharedMaterial(nullptr);
        }
    }
}

// Switches the whole model object, whereas SetVisible only switches the part renderers and leaves
// the model active.
void SkierSetup::SetActive(bool active)
{
    if (Root != nullptr)
    {
        Root->SetActive(active);
    }
}

bool SkierSetup::GetAnimate() const
{
    return Animator != nullptr && Animator->IsEnabled();
}

void SkierSetup::SetAnimate(bool animate)
{
    if (Animator != nullptr)
    {
        Animator->SetEnabled(animate);
    }
}

// Collects the bodies anew on each call, starting from this component's own object rather than
// from Root.
void SkierSetup::SetKinematic(bool enabled)
{
    for (engine::Rigidbody* body : GetGameObject()->GetComponentsInChildren<engine::Rigidbody>(false))
    {
        body->SetKinematic(enabled);
    }
}

// Works on the objects that hold the renderers, not on SkiLeft, SkiRight, StickLeft and
// StickRight, which SkierVisuals switches itself.
void SkierSetup::SetActiveSticksAndSki(bool active)
{
    for (Renderer* part : {LeftSki, RightSki, LeftStick, RightStick})
    {
        if (part != nullptr)
        {
            part->GetGameObject()->SetActive(active);
        }
    }
}

// Only stores the targets; the feet move at the animator's next OnAnimatorIK.
void SkierSetup::SetFootData(const engine::Vector3& leftPos, const engine::Vector3& rightPos,
                             const engine::Quaternion& leftRot, const engine::Quaternion& rightRot)
{
    mLeftFootPosition = leftPos;
    mRightFootPosition = rightPos;
    mLeftFootRotation = leftRot;
    mRightFootRotation = rightRot;
}

// Weight 1 lets the targets replace the animated foot pose completely. The stored values are sent
// again on each pass, so without a new SetFootData the feet stay at their last world positions.
void SkierSetup::OnAnimatorIK(engine::Animator& animator, int /*layerIndex*/)
{
    using engine::AvatarIKGoal;
    animator.SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1.0f);
    animator.SetIKRotationWeight(AvatarIKGoal::LeftFoot, 1.0f);
    animator.SetIKPositionWeight(AvatarIKGoal::RightFoot, 1.0f);
    animator.SetIKRotationWeight(AvatarIKGoal::RightFoot, 1.0f);
    animator.SetIKPosition(AvatarIKGoal::LeftFoot, mLeftFootPosition);
    animator.SetIKRotation(AvatarIKGoal::LeftFoot, mLeftFootRotation);
    animator.SetIKPosition(AvatarIKGoal::RightFoot, mRightFootPosition);
    animator.SetIKRotation(AvatarIKGoal::RightFoot, mRightFootRotation);
}

} // namespace korveld
