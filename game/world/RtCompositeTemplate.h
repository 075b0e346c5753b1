#pragma once

#include "engine/math/Color.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class MeshRenderer;
class Texture2D;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// A layout of advert slots rendered into one texture: one container per slot, each with the slot's id.
class RtCompositeTemplate : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RtCompositeTemplate)

    /// One container per slot (scene references into the layout).
    std::vector<engine::Transform*> Roots;
    /// The advert slot id of each container, in the same order.
    std::vector<std::int32_t> Ids;

    /// Puts `item` into the container of slot `id`: the container's children are destroyed and the item keeps its
    /// local placement under it. Nothing for an id not in Ids or without a container.
    void Set(std::int32_t id, engine::GameObject* item);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// One image cell of an advert layout. The image is a quad whose own material copy shows the picture; the text
/// element is kept for layouts that label their cells.
class RtItemTemplate : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RtItemTemplate)

    /// May be absent (scene references).
    engine::MeshRenderer* Image = nullptr;
    engine::GameObject* Text = nullptr;

    bool HasImage() const { return Image != nullptr; }
    bool HasText() const { return Text != nullptr; }
    /// Nothing without an image element; without a texture the cell shows no picture (its plain colour);
    /// otherwise the whole texture, centred on the cell.
    void SetImage(const std::shared_ptr<engine::Texture2D>& texture);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// A four-entry layout used by the render test tool: per entry an image and a text.
class RtQuadTemplate : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RtQuadTemplate)

    /// Four each (scene references).
    std::vector<engine::GameObject*> Text;
    std::vector<engine::MeshRenderer*> Image;

    /// Image `nr` shows `picture` and is enabled only with one, keeping the picture's aspect ratio; text `nr` is
    /// enabled only with a non-empty text and keeps it; the colour goes to the text when there is one, else to
    /// the image. Entries outside the lists are ignored.
    void SetEntry(int nr, const std::shared_ptr<engine::Texture2D>& picture, const std::string& text,
                  const engine::Color& colour);
    /// The text entry `nr` last received (empty outside the lists).
    const std::string& EntryText(int nr) const;
    /// The colour entry `nr` last received.
    engine::Color EntryColour(int nr) const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::vector<std::string> mTexts = std::vector<std::string>(4);
    std::vector<engine::Color> mColours = std::vector<engine::Color>(4);
};

} // namespace korveld
