#pragma once

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class GameObject;
class Image;
class MeshRenderer;
class RectTransform;
class Text;
class Texture2D;
class Transform;
} // namespace engine

class LabelText;

/// A flat symbol of the track editor over a control point, a start or a finish position: a mesh renderer on the
/// same object whose own material takes the symbol's colour and, with at least two state textures, the texture of
/// its state (deselected, selected, delete).
class SymbolElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SymbolElement)
    std::string TypeName() const override { return "SymbolElement"; }

    /// One texture per state, by state index; may be empty.
    std::vector<std::shared_ptr<engine::Texture2D>> States;

    void SetState(int state);
    void SetColor(const engine::Color& color);
    engine::Vector3 Position() const;
    void SetPosition(const engine::Vector3& position);
    /// The horizontal position (x and z).
    engine::Vector2 Position2d() const;
    /// The uniform local scale (reads the x).
    float Scale() const;
    void SetScale(float scale);
    void SetRotation(const engine::Quaternion& rotation);
};

/// A floating location label of the track editor in world space: a marker on top of an arrow down to the
/// location, the location's name and an active and an inactive icon per discipline; a collider on the object (or
/// on one of its children, such as the head) lets a ray from the camera pick it.
class PoiElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PoiElement)
    std::string TypeName() const override { return "PoiElement"; }

    engine::Image* MarkerImage = nullptr;
    engine::Image* ArrowImage = nullptr;
    engine::Text* Text = nullptr;
    engine::RectTransform* ArrowRectTransform = nullptr;
    engine::GameObject* DownhillActive = nullptr;
    engine::GameObject* DownhillInactive = nullptr;
    engine::GameObject* SuperGActive = nullptr;
    engine::GameObject* SuperGInactive = nullptr;
    engine::GameObject* SlalomActive = nullptr;
    engine::GameObject* SlalomInactive = nullptr;

    // The same parts drawn as meshes in the world (a label template without a canvas); each may be absent.

    /// The marker, tinted like MarkerImage.
    engine::MeshRenderer* MarkerRenderer = nullptr;
    /// The arrow (a mesh one unit tall standing on its object's origin), tinted like ArrowImage.
    engine::MeshRenderer* ArrowRenderer = nullptr;
    /// The name, coloured like Text.
    LabelText* NameText = nullptr;
    /// What sits on top of the arrow (marker, name, icons): SetHeight raises it to the arrow's top.
    engine::Transform* Head = nullptr;

    void SetColor(const engine::Color& markerColor, const engine::Color& textColor);
    void SetText(const std::string& text);
    /// Per discipline: its active icon when visible and active, its inactive icon when visible and not active,
    /// neither when not visible.
    void SetSymbols(bool dhVisible, bool dhActive, bool sgVisible, bool sgActive, bool slVisible, bool slActive);
    void SetSymbols(bool visible, bool dh, bool sg, bool sl);
    void SetSymbolsOff();
    /// The marker and the arrow take the marker's colour with this alpha, the text its own colour with it.
    void SetAlpha(float alpha);
    engine::Vector3 Position() const;
    void SetPosition(const engine::Vector3& position);
    float Scale() const;
    void SetScale(float scale);
    void SetRotation(const engine::Quaternion& rotation);
    bool CollisionEnabled() const;
    void SetCollisionEnabled(bool enabled);
    /// The arrow's vertical size, anchors kept (in the world: the arrow's length, with the head on top of it).
    void SetHeight(float height);
    void SetSortOrder(int order);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// Registers the markers with the scene format.
void RegisterEditorMarkers();

} // namespace korveld
