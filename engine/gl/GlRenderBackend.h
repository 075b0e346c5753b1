#pragma once

#include "engine/core/Result.h"
#include "engine/gl/GlProgram.h"
#include "engine/gl/GlResources.h"
#include "engine/gl/GlShaderCache.h"
#include "engine/math/Vector4.h"
#include "engine/gl/GlUiPass.h"
#include "engine/render/IRenderBackend.h"

#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>

namespace korveld::engine
{

class Material;
class Texture;

/// What one camera render (or one whole frame) sent to the device.
struct GlDrawStats
{
    /// Draw calls of the camera pass (instanced batches count once) and of the shadow pass.
    int draws = 0;
    int shadowDraws = 0;
    /// Triangles submitted in the camera pass (instances counted) and in the shadow pass.
    long long triangles = 0;
    long long shadowTriangles = 0;
    /// Program changes in both passes.
    int programChanges = 0;
};

/// OpenGL 3.3 core renderer. Create it with a GL context current on the calling (main) thread;
/// every call needs that context. Meshes become one interleaved vertex buffer and one index
/// buffer each; render textures become framebuffers (multisampled ones resolve after each camera
/// render).
///
/// A camera render runs in named steps: the draws become a list of items (variant, material, mesh,
/// placement), opaque items sorted by program, material and distance; the sun's shadow map is drawn
/// from the casters near the view; the target is bound and cleared; opaque items, the sky where
/// nothing was drawn, blended items and particles follow, all through one draw loop. Each material
/// feature combination has its own program (GlShaderCache), so no pixel pays for a texture read or
/// a branch its material does not use; light, fog and shadow-map positions are computed per vertex.
/// Placements of instanced draws are written once per camera render into one stream and read by
/// both passes; plain opaque draws of one mesh part in one state at several placements are drawn as
/// one instanced call too. Both faces of every triangle are drawn.
class GlRenderBackend final : public IRenderBackend
{
public:
    /// Builds the shared programs. `present` shows the screen at the end of a frame (swap buffers);
    /// may be empty off screen. Fails with the compiler log when a shader does not build.
    static Result<std::unique_ptr<GlRenderBackend>> Create(std::function<void()> present);
    ~GlRenderBackend() override;

    /// Size of the default framebuffer (the screen); set by the window when it changes.
    void SetScreenSize(int width, int height);
    /// Multisampling of camera renders to the screen (0 or 1 off; 2, 4, 8), as the quality
    /// settings ask: cameras then draw into a multisampled buffer resolved onto the screen.
    void SetScreenMsaa(int samples);
    int GetScreenMsaa() const { return mScreenSamples; }
    /// Fraction of the screen size at which cameras that draw to the screen render (clamped to
    /// MIN_RENDER_SCALE..1); below 1 the picture is stretched onto the screen.
    void SetRenderScale(float scale);
    float GetRenderScale() const { return mRenderScale; }
    static constexpr float MIN_RENDER_SCALE = 0.25f;

    /// Mip levels skipped for every mip-mapped texture, 0..3 (the quality's texture limit).
    void SetTextureLimit(int limit) { mResources.SetTextureLimit(limit); }
    int GetTextureLimit() const { return mResources.GetTextureLimit(); }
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
    /// The interface pass (GlUiPass) into the screen or a render target.
    void RenderUi(const UiDrawList& list, RenderTexture* target) override;
    void EndFrame() override;

    /// Side of the square shadow map of the sun by default, texels.
    static constexpr int SHADOW_MAP_SIZE = 2048;
    /// Metres around the camera's view that the sun's shadows cover by default.
    static constexpr float SHADOW_DISTANCE = 80.0f;

    /// Shadows of the first directional light that asks for them (on by default; the quality
    /// settings may switch them off).
    void SetShadowsEnabled(bool enabled) { mShadowsEnabled = enabled; }
    bool GetShadowsEnabled() const { return mShadowsEnabled && mShadowMap != 0; }
    /// Side of the shadow map, texels (clamped to 256..4096; the map is made again on change).
    void SetShadowMapSize(int texels);
    int GetShadowMapSize() const { return mShadowMapSize; }
    /// Metres around the view that shadows cover (at least 10).
    void SetShadowDistance(float metres);
    float GetShadowDistance() const { return mShadowDistance; }

    /// Height error on screen, pixels, that terrain drawn at coarse levels may show (the terrain's
    /// pixel error): ground decals are drawn that much in front of it.
    void SetTerrainPixelError(float pixels) { mTerrainPixelError = pixels > 0.0f ? pixels : 0.0f; }

    /// Draw calls issued in the latest camera render (instanced batches count once).
    int LastDrawCount() const { return mCameraStats.draws; }
    /// What the latest camera render sent.
    const GlDrawStats& LastCameraStats() const { return mCameraStats; }
    /// What every camera render of the last finished frame sent together (the frame ends at EndFrame).
    const GlDrawStats& LastFrameStats() const { return mFrameStats; }
    /// Programs built so far.
    size_t ProgramVariantCount() const { return mShaders.VariantCount(); }
    /// Waits until the GPU finished every command (for measurements).
    void Finish();

private:
    using MaterialState = GlResources::MaterialState;
    /// One thing to draw in a camera render.
    struct DrawItem
    {
        const GlResources::GlMesh* mesh = nullptr;
        GLenum mode = GL_TRIANGLES;
        GLsizei count = 0;
        size_t offset = 0; ///< bytes into the index buffer
        GLint baseVertex = 0;
        const MaterialState* material = nullptr;
        std::uint64_t materialId = 0;
        uint32_t features = 0;
        GlVariant* variant = nullptr;
        GlVariant* shadowVariant = nullptr;
        /// What variant and shadowVariant were built for.
        GlVariantKey variantKey;
        GlVariantKey shadowKey;
        /// Plain draws: the placement (valid during the camera render).
        const Matrix4x4* model = nullptr;
        /// Instanced draws: their placements (valid during the camera render), written into the instance stream
        /// from firstInstance on.
        const Matrix4x4* placements = nullptr;
        size_t firstInstance = 0;
        int instanceCount = 0;
        /// Skinned draws: the bone matrices (valid during the camera render).
        const std::vector<Matrix4x4>* bones = nullptr;
        GLuint lightmap = 0;
        Vector4 lightmapST;
        bool casts = false;
        bool transparent = false;
        int queue = 0;
        float distance = 0.0f;
        Vector3 centre;
        float radius = -1.0f; ///< < 0: unknown extent (never culled from the shadow pass)
    };
    /// Where a camera render draws and where the picture goes afterwards.
    struct CameraTarget
    {
        GLuint fbo = 0;
        GLint x = 0;
        GLint y = 0;
        GLsizei width = 0;
        GLsizei height = 0;
        GlResources::GlTarget* texture = nullptr;
        /// Screen renders through an intermediate buffer (multisampled or scaled).
        GlResources::GlTarget* screenBuffer = nullptr;
        GLint screenX = 0;
        GLint screenY = 0;
        GLsizei screenWidth = 0;
        GLsizei screenHeight = 0;
    };
    enum class EPass
    {
        Shadow,
        Opaque,
        Transparent,
    };
    /// State the draw loop carries from one item to the next.
    struct LoopState
    {
        const GlVariant* variant = nullptr;
        const MaterialState* material = nullptr;
        GLuint vao = 0;
        GLuint lightmap = 0;
        bool blending = false;
    };

    GlRenderBackend() = default;

    void MakeShadowMap(int size);
    void MakeSkyDome();

    // ---- The steps of a camera render ----
    /// The sun as the scene lights describe it: travel direction, colour, and the shadow request.
    void FindSun(const RenderEnvironment& environment);
    /// Turns the draws into items, uploads their instance placements, sorts the opaque ones.
    void BuildItems(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                    std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment);
    void AddItem(DrawItem item, const Mesh& mesh, int subMesh, int indexStart, int indexCount, const Material& material,
                 uint32_t drawFeatures);
    /// Chooses every item's programs once it is known whether anything casts a shadow.
    void ResolveVariants();
    /// Plain opaque items that draw one mesh part in one state at several placements become one instanced item.
    void GatherRepeats();
    /// Orders items by what they draw and how, their placements aside: 0 when they draw the same mesh part in the
    /// same state, else below or above 0.
    static int CompareState(const DrawItem& a, const DrawItem& b);
    void SortItems(const CameraRenderInfo& camera);
    /// Where the sun's shadow map is placed for this view; false when no light casts shadows.
    bool PlaceShadowMap(const CameraRenderInfo& camera);
    void UploadFrameBlock(const CameraRenderInfo& camera, const RenderEnvironment& environment);
    void RenderShadowMap();
    /// `multisample`: the screen render may use the quality's multisampling (the camera's post-processing says).
    CameraTarget BindTarget(const CameraRenderInfo& camera, bool multisample);
    void ClearTarget(const CameraRenderInfo& camera, bool skyCoversAll);
    /// Whether the sky is drawn as the gradient dome (which covers every direction).
    static bool DomeSky(const CameraRenderInfo& camera, const Material& sky);
    void DrawItems(EPass pass, LoopState& state);
    void DrawSky(const CameraRenderInfo& camera, const Material& sky, bool toneMapping);
    void DrawParticles(const RenderEnvironment& environment, LoopState& state);
    void FinishTarget(const CameraRenderInfo& camera, const CameraTarget& target);
    void BindMaterial(const GlVariant& variant, const MaterialState& material);
    void SetBlending(LoopState& state, bool blend);
    void IssueDraw(const DrawItem& item, const GlVariant& variant, EPass pass);
    /// Whether `next` can go out in the same call as `first` (drawn with `variant` in `pass`).
    static bool Joins(const DrawItem& first, const DrawItem& next, const GlVariant& variant, EPass pass);
    /// Plain items of one state (the run's first item's) drawn by one call.
    void IssueJoined(std::span<const uint32_t> run, const GlVariant& variant, EPass pass);

    std::function<void()> mPresent;
    GlResources mResources;
    GlShaderCache mShaders;
    GlProgram mBlit;
    GLuint mEmptyVao = 0;
    GLuint mSkyVao = 0;
    GLuint mSkyVbo = 0;
    GLuint mSkyIbo = 0;
    GLsizei mSkyIndexCount = 0;
    GLuint mParticleVao = 0;
    GLuint mParticleVbo = 0;
    size_t mParticleCapacity = 0;
    std::vector<float> mParticleData;
    GLuint mFrameUbo = 0;
    GLuint mShadowFbo = 0;
    GLuint mShadowMap = 0;
    int mShadowMapSize = SHADOW_MAP_SIZE;
    float mShadowDistance = SHADOW_DISTANCE;
    bool mShadowsEnabled = true;
    int mScreenSamples = 1;
    float mRenderScale = 1.0f;
    int mScreenWidth = 1;
    int mScreenHeight = 1;
    std::uint64_t mFrame = 1;

    // Per camera render, kept between renders so their storage is reused.
    std::vector<DrawItem> mItems;
    std::vector<uint32_t> mOpaque;
    std::vector<uint32_t> mTransparent;
    /// Candidates of GatherRepeats in state order, and the placements of the items it gathered.
    std::vector<uint32_t> mRepeats;
    std::vector<Matrix4x4> mGathered;
    std::vector<GLsizei> mJoinedCounts;
    std::vector<const void*> mJoinedOffsets;
    std::vector<GLint> mJoinedBaseVertices;
    /// The sun of this render.
    Vector3 mSunDirection = Vector3(0.0f, -1.0f, 0.0f);
    Color mSunColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    const LightInfo* mShadowLight = nullptr;
    bool mShadowsActive = false;
    bool mReplaced = false;
    int mFogMode = 0;
    float mTerrainPixelError = 2.0f;
    bool mToneMapping = false;
    Matrix4x4 mLightViewProj;
    Matrix4x4 mShadowMatrix;
    Vector3 mShadowRight;
    Vector3 mShadowUp;
    Vector3 mShadowCentre;
    float mShadowStrength = 0.0f;
    GlDrawStats mCameraStats;
    GlDrawStats mFrameStats;
    GlDrawStats mFrameSoFar;
    std::unique_ptr<GlUiPass> mUiPass;
};

} // namespace korveld::engine
