#pragma once

#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Camera;
class RenderTexture;
class Texture;

/// One corner of an interface triangle: position in target pixels (origin bottom-left), texture coordinates and a
/// straight-alpha colour that multiplies the texture.
struct UiVertex
{
    Vector2 position;
    Vector2 uv;
    Color32 color;
};

/// A run of triangles drawn with one texture and one clip rectangle.
struct UiDrawBatch
{
    /// Texture sampled (straight alpha); null draws the vertex colours alone.
    std::shared_ptr<const Texture> texture;
    /// Whether the batch is clipped to `clipRect` (target pixels, bottom-left origin), the scissor of masks.
    bool clipped = false;
    Rect clipRect;
    /// Range of `UiDrawList::indices`, three per triangle.
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

/// Everything one interface pass draws into one target, in drawing order. Built by the interface toolkit each
/// frame, drawn by the render backend with "over" blending of premultiplied colour, so a target that starts
/// transparent ends with premultiplied colour where the interface left it partly covered.
struct UiDrawList
{
    /// Size of the target the positions refer to, pixels.
    int width = 0;
    int height = 0;
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiDrawBatch> batches;

    void Clear()
    {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
    bool Empty() const { return batches.empty(); }
    /// Triangles in all batches.
    std::size_t TriangleCount() const { return indices.size() / 3; }
};

/// The interface toolkit's part of a frame, called by the render system: BeforeCameras once per frame before any
/// camera renders (layout), AfterCamera after every camera render, explicit Camera::Render calls included (canvases
/// drawn into that camera's target), and AfterCameras before the frame is presented (overlay canvases).
class IUiRenderer
{
public:
    virtual ~IUiRenderer() = default;
    virtual void BeforeCameras() = 0;
    /// `target` is the camera's target (null = the screen), `pixelRect` the pixels it drew into.
    virtual void AfterCamera(const Camera& camera, RenderTexture* target, const Rect& pixelRect) = 0;
    virtual void AfterCameras() = 0;
};

} // namespace korveld::engine
