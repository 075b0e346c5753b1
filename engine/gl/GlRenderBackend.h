#pragma once

#include "engine/core/Result.h"
#include "engine/gl/GlProgram.h"
#include "engine/render/IRenderBackend.h"

#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <memory>

namespace korveld::engine
{

class Material;

/// OpenGL 3.3 core renderer. Create it with a GL context current on the calling (main) thread;
/// every call needs that context. Meshes become one interleaved vertex buffer and one index
/// buffer each; render textures become framebuffers (multisampled ones resolve after each camera
/// render); one surface shader with feature switches covers lit, unlit, vertex-colour,
/// transparent, cut-out, terrain-layer, light-mapped and billboard materials, plain and instanced.
/// The sky is a gradient or a latitude-longitude texture; fog is linear, exponential or
/// exponential squared; lighting is ambient plus the first directional light, which casts soft
/// shadows from a shadow map when it asks for them. Both faces of every triangle are drawn.
class GlRenderBackend final : public IRenderBackend
{
public:
    /// Builds the shaders. `present` shows the screen at the end of a frame (swap buffers);
    /// may be empty off screen. Fails with the compiler log when a shader does not build.
    static Result<std::unique_ptr<GlRenderBackend>> Create(std::function<void()> present);
    ~GlRenderBackend() override;

    /// Size of the default framebuffer (the screen); set by the window when it changes.
    void SetScreenSize(int width, int height);
    /// Multisampling of camera renders to the screen (0 or 1 off; 2, 4, 8), as the quality
    /// settings ask: cameras then draw into a multisampled buffer resolved onto the screen.
    void SetScreenMsaa(int samples);
    int GetScreenMsaa() const { return mScreenSamples; }
    /// Baked light maps by index (DrawCall::lightmapIndex): a lit draw with a valid index and no
    /// "_LightMap" of its own is lit by `lightmaps[index]` at its uv1 (placed by the draw's
    /// scale-offset) instead of the sun and ambient. Null entries are skipped.
    void SetLightmaps(std::vector<std::shared_ptr<Texture2D>> lightmaps) { mLightmaps = std::move(lightmaps); }

    /// Mip levels skipped for every mip-mapped texture, 0..3 (the quality's texture limit).
    void SetTextureLimit(int limit);
    int GetTextureLimit() const { return mTextureLimit; }
    int GetScreenWidth() const { return mScreenWidth; }
    int GetScreenHeight() const { return mScreenHeight; }

    std::string_view GetName() const override { return "gl"; }
    bool SupportsInstancing() const override { return true; }
    void UploadMesh(const Mesh& mesh) override;
    void UploadTexture(const Texture2D& texture) override;
    void CreateRenderTexture(const RenderTexture& texture) override;
    void ReleaseMesh(std::uint64_t meshId) override;
    void ReleaseTexture(std::uint64_t textureId) override;
    void RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                      std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment) override;
    void Blit(const Texture* source, RenderTexture* destination, const Material* material) override;
    std::vector<Color> ReadPixels(const RenderTexture* source, int x, int y, int width, int height) override;
    void EndFrame() override;

    /// Side of the square shadow map of the sun, texels.
    static constexpr int SHADOW_MAP_SIZE = 2048;
    /// Metres around the camera's view that the sun's shadows cover.
    static constexpr float SHADOW_DISTANCE = 80.0f;

    /// Shadows of the first directional light that asks for them (on by default; the quality
    /// settings may switch them off).
    void SetShadowsEnabled(bool enabled) { mShadowsEnabled = enabled; }
    bool GetShadowsEnabled() const { return mShadowsEnabled; }

    /// Draw calls issued in the latest camera render (instanced batches count once).
    int LastDrawCount() const { return mLastDrawCount; }
    /// Waits until the GPU finished every command (for measurements).
    void Finish();

private:
    struct GlMesh
    {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        std::uint64_t changeCount = 0;
        struct Part
        {
            GLenum mode;
            GLsizei count;
            size_t offset; ///< bytes into the index buffer
        };
        std::vector<Part> parts;
    };
    struct GlTexture
    {
        GLuint texture = 0;
        std::uint64_t applyCount = 0;
        int mipCount = 1;
    };
    struct GlTarget
    {
        GLuint fbo = 0;
        GLuint color = 0;
        GLuint depth = 0;
        GLuint msFbo = 0;
        GLuint msColor = 0;
        GLuint msDepth = 0;
        int width = 0;
        int height = 0;
        int samples = 1;
    };
    struct FrameState;

    GlRenderBackend() = default;

    GlMesh* Prepare(const Mesh& mesh);
    GLuint TextureOf(const Texture* texture);
    GlTarget* TargetOf(const RenderTexture& texture);
    GlTarget* ScreenMsaaTarget();
    GlTarget MakeTarget(int width, int height, int samples, GLenum colorFormat, int depthBits, const std::string& name);
    void DestroyTarget(GlTarget& target);
    void BindMaterial(const Material& material, uint32_t features, FrameState& frame);
    void DrawSky(const CameraRenderInfo& camera, const Material& sky);
    void ApplyEnvironment(const CameraRenderInfo& camera, const RenderEnvironment& environment);
    /// Renders the sun's shadow map for this camera; answers false when no light casts shadows.
    bool RenderShadowMap(const CameraRenderInfo& camera, const RenderEnvironment& environment,
                         std::span<const DrawCall> draws, std::span<const InstancedDrawCall> instanced,
                         Matrix4x4& shadowMatrix, float& strength);

    std::function<void()> mPresent;
    GlProgram mSurface;
    GlProgram mSurfaceInstanced;
    GlProgram mShadow;
    GlProgram mShadowInstanced;
    GlProgram mSky;
    GlProgram mBlit;
    GLuint mEmptyVao = 0;
    GLuint mInstanceVbo = 0;
    size_t mInstanceCapacity = 0;
    GLuint mWhiteTexture = 0;
    GLuint mShadowFbo = 0;
    GLuint mShadowMap = 0;
    bool mShadowsEnabled = true;
    int mTextureLimit = 0;
    std::vector<std::shared_ptr<Texture2D>> mLightmaps;
    std::map<std::uint64_t, GlMesh> mMeshes;
    std::map<std::uint64_t, GlTexture> mTextures;
    std::map<std::uint64_t, GlTarget> mTargets;
    GlTarget mScreenMsaa;
    int mScreenSamples = 1;
    int mScreenWidth = 1;
    int mScreenHeight = 1;
    int mLastDrawCount = 0;
};

} // namespace korveld::engine
