/*
 * Drives the track editor's markers: flat symbols drawn by one mesh renderer, and location labels
 * built from optional parts that may be canvas graphics, world meshes or both. The setters push
 * colour, text, icon visibility, size and placement straight into the scene objects, so the
 * current state lives there and getters read it back from the transform or collider. Small helpers
 * at the top absorb missing parts, which lets the same calls serve either kind of label.
 * RegisterEditorMarkers ties the component types to their scene field names, and RemapReferences
 * redirects a label's part pointers when it is cloned.
 */
#include "game/editor/EditorMarkers.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/editor/LabelText.h"

#include <array>

namespace korveld
{

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace
{
// Icons are optional, so a missing object is skipped and callers can pass their pointers
// unchecked.
void Show(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

// A template because images and texts are tinted through the same SetColor call; an absent graphic
// is ignored.
template <class G> void Tint(G* graphic, const Color& color)
{
    if (graphic != nullptr)
    {
        graphic->SetColor(color);
    }
}

// Works on its by-value copy, so the caller's colour keeps its old alpha.
Color WithAlpha(Color color, float alpha)
{
    color.a = alpha;
    return color;
}

/// The main colour of the renderer's own material copy (made on first use).
void TintMesh(engine::MeshRenderer* renderer, const Color& color)
{
    if (renderer == nullptr)
    {
        return;
    }
    if (std::shared_ptr<engine::Material> material = renderer->GetMaterial())
    {
        material->SetMainColor(color);
    }
}

// Falls back to opaque white when there is no renderer or no material, so callers get a usable
// colour either way.
Color MeshColor(engine::MeshRenderer* renderer)
{
    std::shared_ptr<engine::Material> material = renderer != nullptr ? renderer->GetMaterial() : nullptr;
    return material != nullptr ? material->GetMainColor() : Color(1.0f, 1.0f, 1.0f, 1.0f);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// SymbolElement

void SymbolElement::SetState(int state)
{
    auto* renderer = GetComponent<engine::MeshRenderer>();
    // With fewer than two textures there is nothing to switch between, and the material keeps the
    // texture it has. Testing for a negative state first keeps the cast to size_t below in range.
    // With two textures, states 0 and 1 apply and state 2 is ignored.
    if (States.size() < 2 || renderer == nullptr || state < 0 || state >= static_cast<int>(States.size()))
    {
        return;
    }
    if (std::shared_ptr<engine::Material> material = renderer->GetMaterial())
    {
        material->SetMainTexture(States[static_cast<std::size_t>(state)]);
    }
}

void SymbolElement::SetColor(const Color& color)
{
    TintMesh(GetComponent<engine::MeshRenderer>(), color);
}

Vector3 SymbolElement::Position() const
{
    return GetTransform()->GetPosition();
}

void SymbolElement::SetPosition(const Vector3& position)
{
    GetTransform()->SetPosition(position);
}

Vector2 SymbolElement::Position2d() const
{
    const Vector3 p = Position();
    // The ground plane is x and z, so the world z becomes the y of the result and the height is
    // dropped.
    return Vector2(p.x, p.z);
}

float SymbolElement::Scale() const
{
    return GetTransform()->GetLocalScale().x;
}

void SymbolElement::SetScale(float scale)
{
    GetTransform()->SetLocalScale(Vector3(scale, scale, scale));
}

void SymbolElement::SetRotation(const Quaternion& rotation)
{
    GetTransform()->SetRotation(rotation);
}

// ---------------------------------------------------------------------------------------------------------------
// PoiElement

void PoiElement::SetColor(const Color& markerColor, const Color& textColor)
{
    // The arrow parts are left alone here; they pick up the marker's colour in SetAlpha. Since
    // whole colours are written, alpha included, a call made after SetAlpha replaces the alpha set
    // there.
    Tint(MarkerImage, markerColor);
    Tint(Text, textColor);
    TintMesh(MarkerRenderer, markerColor);
    if (NameText != nullptr)
    {
        NameText->SetColor(textColor);
    }
}

void PoiElement::SetText(const std::string& text)
{
    if (Text != nullptr)
    {
        Text->SetText(text);
    }
    if (NameText != nullptr)
    {
        NameText->SetText(text);
    }
}

void PoiElement::SetSymbols(bool dhVisible, bool dhActive, bool sgVisible, bool sgActive, bool slVisible,
                            bool slActive)
{
    // Each pair tests the same two flags with the second one negated, so at most one icon of a
    // discipline shows. With dhVisible true and dhActive false, DownhillActive is hidden and
    // DownhillInactive is shown.
    Show(DownhillActive, dhVisible && dhActive);
    Show(DownhillInactive, dhVisible && !dhActive);
    Show(SuperGActive, sgVisible && sgActive);
    Show(SuperGInactive, sgVisible && !sgActive);
    Show(SlalomActive, slVisible && slActive);
    Show(SlalomInactive, slVisible && !slActive);
}

// One visibility flag serves all three disciplines; dh, sg and sl only choose between the active
// and the inactive icon.
void PoiElement::SetSymbols(bool visible, bool dh, bool sg, bool sl)
{
    SetSymbols(visible, dh, visible, sg, visible, sl);
}

void PoiElement::SetSymbolsOff()
{
    SetSymbols(false, false, false, false, false, false);
}

void PoiElement::SetAlpha(float alpha)
{
    // Read once before tinting, so marker and arrow end up with the same colour. A marker of (1,
    // 0, 0, 1) with alpha 0.4 gives both (1, 0, 0, 0.4). Without a marker image the arrow image
    // turns white.
    const Color marker = MarkerImage != nullptr ? MarkerImage->GetColor() : Color(1.0f, 1.0f, 1.0f, 1.0f);
    Tint(MarkerImage, WithAlpha(marker, alpha));
    Tint(ArrowImage, WithAlpha(marker, alpha));
    if (Text != nullptr)
    {
        Text->SetColor(WithAlpha(Text->GetColor(), alpha));
    }
    if (MarkerRenderer != nullptr)
    {
        // The mesh parts take their colour from the marker's material rather than from
        // MarkerImage, so they work on a label without a canvas. Without a marker mesh the arrow
        // mesh is not touched either.
        const Color meshMarker = MeshColor(MarkerRenderer);
        TintMesh(MarkerRenderer, WithAlpha(meshMarker, alpha));
        TintMesh(ArrowRenderer, WithAlpha(meshMarker, alpha));
    }
    if (NameText != nullptr)
    {
        NameText->SetColor(WithAlpha(NameText->GetColor(), alpha));
    }
}

Vector3 PoiElement::Position() const
{
    return GetTransform()->GetPosition();
}

void PoiElement::SetPosition(const Vector3& position)
{
    GetTransform()->SetPosition(position);
}

float PoiElement::Scale() const
{
    return GetTransform()->GetLocalScale().x;
}

void PoiElement::SetScale(float scale)
{
    GetTransform()->SetLocalScale(Vector3(scale, scale, scale));
}

void PoiElement::SetRotation(const Quaternion& rotation)
{
    GetTransform()->SetRotation(rotation);
}

bool PoiElement::CollisionEnabled() const
{
    const auto* collider = GetGameObject()->GetComponentInChildren<engine::Collider>(true);
    // A label without a collider reports collision as off.
    return collider != nullptr && collider->IsEnabled();
}

void PoiElement::SetCollisionEnabled(bool enabled)
{
    // Switches only the one collider the search returns, the same lookup CollisionEnabled uses, so
    // the two agree.
    if (auto* collider = GetGameObject()->GetComponentInChildren<engine::Collider>(true))
    {
        collider->SetEnabled(enabled);
    }
}

void PoiElement::SetHeight(float height)
{
    if (ArrowRectTransform != nullptr)
    {
        ArrowRectTransform->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
    }
    if (ArrowRenderer != nullptr)
    {
        engine::Transform* arrow = ArrowRenderer->GetTransform();
        const Vector3 scale = arrow->GetLocalScale();
        // The arrow mesh is one unit tall, so its y scale is its length: a height of 12 gives a y
        // scale of 12, and the thickness in x and z stays as it was.
        arrow->SetLocalScale(Vector3(scale.x, height, scale.z));
    }
    if (Head != nullptr)
    {
        const Vector3 at = Head->GetLocalPosition();
        // Uses the same value as the arrow's length, which puts the head at the arrow's tip while
        // its sideways offset is kept.
        Head->SetLocalPosition(Vector3(at.x, height, at.z));
    }
}

void PoiElement::SetSortOrder(int order)
{
    // The order counts among the objects under the same parent only.
    GetTransform()->SetSiblingIndex(order);
}

// The parts are raw pointers, and a cloned label has to point at its own parts instead of the
// source's. A new part pointer needs a line here as well as in RegisterEditorMarkers.
void PoiElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(MarkerImage);
    context.Remap(ArrowImage);
    context.Remap(Text);
    context.Remap(ArrowRectTransform);
    context.Remap(DownhillActive);
    context.Remap(DownhillInactive);
    context.Remap(SuperGActive);
    context.Remap(SuperGInactive);
    context.Remap(SlalomActive);
    context.Remap(SlalomInactive);
    context.Remap(MarkerRenderer);
    context.Remap(ArrowRenderer);
    context.Remap(NameText);
    context.Remap(Head);
}

void RegisterEditorMarkers()
{
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
    registry.Register<SymbolElement>("SymbolElement",
                                     [](SymbolElement& s, engine::SceneArchive& a)
                                     {
                                         // The scene format has three named slots while States is
                                         // a list, so the slots are filled from the list, passed
                                         // through the archive and turned back into a list.
                                         std::array<std::shared_ptr<engine::Texture2D>, 3> states;
                                         for (std::size_t i = 0; i < states.size() && i < s.States.size(); ++i)
                                         {
                                             states[i] = s.States[i];
                                         }
                                         a.Asset("StateDeselected", states[0]);
                                         a.Asset("StateSelected", states[1]);
                                         a.Asset("StateDelete", states[2]);
                                         std::size_t count = states.size();
                                         // Drops only trailing empty slots, because a texture's
                                         // index is its state. Two textures in the first two slots
                                         // give a list of two; a lone StateDelete keeps all three
                                         // entries so it stays at index 2; no textures give an
                                         // empty list, which SetState ignores.
                                         while (count > 0 && states[count - 1] == nullptr)
                                         {
                                             --count;
                                         }
                                         s.States.assign(states.begin(), states.begin() + static_cast<long>(count));
                                     });
    // Covers the same fourteen references that RemapReferences handles; the two lists have to stay
    // in step.
    registry.Register<PoiElement>("PoiElement",
                                  [](PoiElement& p, engine::SceneArchive& a)
                                  {
                                      a.Ref("MarkerImage", p.MarkerImage);
                                      a.Ref("ArrowImage", p.ArrowImage);
                                      a.Ref("Text", p.Text);
                                      a.Ref("ArrowRectTransform", p.ArrowRectTransform);
                                      a.Ref("DownhillActive", p.DownhillActive);
                                      a.Ref("DownhillInactive", p.DownhillInactive);
                                      a.Ref("SuperGActive", p.SuperGActive);
                                      a.Ref("SuperGInactive", p.SuperGInactive);
                                      a.Ref("SlalomActive", p.SlalomActive);
                                      a.Ref("SlalomInactive", p.SlalomInactive);
                                      a.Ref("MarkerRenderer", p.MarkerRenderer);
                                      a.Ref("ArrowRenderer", p.ArrowRenderer);
                                      a.Ref("NameText", p.NameText);
                                      a.Ref("Head", p.Head);
                                  });
    // PoiElement's NameText refers to this type, so a scene holding world-space labels needs both
    // registered.
    registry.Register<LabelText>("LabelText",
                                 [](LabelText& t, engine::SceneArchive& a)
                                 {
                                     a.Field("Text", t.Text);
                                     a.Field("FontName", t.FontName);
                                     a.Field("Size", t.Size);
                                     a.Field("PixelSize", t.PixelSize);
                                     a.Field("TextColor", t.TextColor);
                                     a.Asset("Material", t.Material);
                                 });
}

} // namespace korveld
