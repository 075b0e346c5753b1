#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/UiDrawList.h"

namespace korveld::engine
{

class Mesh;
class Texture;
class Texture2D;
class RenderTexture;

/// What the render system needs from a graphics device. The GL backend draws with OpenGL; the null
/// backend records every call for tests. All calls come from the main thread.
///
/// Resources are keyed by their instance ids (mesh ids and texture ids are separate spaces). The
/// render system uploads a mesh before the first draw that uses it and again whenever its change
/// count moved; textures upload on Texture2D::Apply.
class IRenderBackend
{
public:
    virtual ~IRenderBackend() = default;

    /// Short name for logs ("null", "gl").
    virtual std::string_view GetName() const = 0;
    /// Whether instanced draws are drawn as such (callers fall back to other paths otherwise).
    virtual bool SupportsInstancing() const = 0;

    /// Makes or refreshes the device copy of mesh.
    virtual void UploadMesh(const Mesh& mesh) = 0;
    /// Makes or refreshes the device copy of texture (its CPU pixels are readable during the call).
    virtual void UploadTexture(const Texture2D& texture) = 0;
    /// Allocates a render target.
    virtual void CreateRenderTexture(const RenderTexture& texture) = 0;
    /// Frees the device copy of a mesh / of a texture or render target, if any.
    virtual void ReleaseMesh(std::uint64_t meshId) = 0;
    virtual void ReleaseTexture(std::uint64_t textureId) = 0;

    /// Draws one camera's view into camera.target (the screen when none): clear as the camera says,
    /// then draws in the given order, then instanced draws. The instanced list is the frame's whole
    /// queue: a backend draws only the calls for every camera or for this one (cameraId) whose layer
    /// the camera's culling mask holds.
    virtual void RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                              std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment) = 0;
    /// Copies source (a texture or render target; none = the screen) into destination (none = the
    /// screen), stretched to fit, through material's shader when given.
    virtual void Blit(const Texture* source, RenderTexture* destination, const Material* material) = 0;
    /// Pixels of the rectangle (x, y, width, height) of source (none = the screen), row by row from
    /// the bottom; width * height entries. Parts outside the image answer transparent black.
    virtual std::vector<Color> ReadPixels(const RenderTexture* source, int x, int y, int width, int height) = 0;
    /// Draws an interface pass into `target` (none = the screen) over what it holds, with premultiplied "over"
    /// blending and each batch scissored to its clip rectangle. Backends that draw nothing ignore it.
    virtual void RenderUi(const UiDrawList& list, RenderTexture* target)
    {
        (void)list;
        (void)target;
    }
    /// End of the frame: present the screen.
    virtual void EndFrame() = 0;
};

} // namespace korveld::engine
