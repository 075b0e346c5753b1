#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/IRenderBackend.h"

namespace korveld::engine
{

/// Headless backend: draws nothing and records everything, so tests can check what would be drawn.
///
/// A camera render "fills" its target with the clear colour (background colour for SolidColor and
/// Skybox clears), so reading a target back answers a blank image of the right size; Blit copies
/// that fill. Interface passes are the one exception: they are kept per target (since its last
/// clear, and for the screen within the current frame) and drawn on the CPU when the target is read
/// back, so pictures of canvases and textures rendered from them show the real interface.
class NullRenderBackend final : public IRenderBackend
{
public:
    /// One recorded draw (plain or instanced), flattened for easy checks.
    struct Draw
    {
        /// Index of the camera render it belongs to (into GetCameraRenders()).
        int cameraRender = 0;
        std::uint64_t cameraId = 0;
        std::string cameraName;
        std::uint64_t meshId = 0;
        std::string meshName;
        int subMesh = 0;
        std::uint64_t materialId = 0;
        std::string materialName;
        /// Placement (the first instance's for instanced draws).
        Matrix4x4 matrix;
        bool instanced = false;
        /// 1 for plain draws.
        int instanceCount = 1;
        std::uint64_t rendererId = 0;
        int layer = 0;
        int lightmapIndex = -1;
        /// Bone matrices handed with a skinned draw.
        int boneCount = 0;
        /// Triangles of a plain draw (its index range); 0 for instanced draws.
        long long triangleCount = 0;
    };

    /// One recorded camera render.
    struct CameraRender
    {
        CameraRenderInfo camera;
        std::uint64_t targetId = 0; ///< 0 = the screen
        int targetWidth = 0;
        int targetHeight = 0;
        int drawCount = 0;
        int instancedDrawCount = 0;
        /// Particles handed over, summed over all particle systems.
        int particleCount = 0;
        /// Triangles of the draws this camera drew, instances counted.
        long long triangleCount = 0;
        RenderEnvironment environment;
        std::int64_t frame = 0;
    };

    /// One recorded interface pass.
    struct UiDraw
    {
        std::uint64_t targetId = 0; ///< 0 = the screen
        int width = 0;
        int height = 0;
        int batchCount = 0;
        std::size_t triangleCount = 0;
        std::int64_t frame = 0;
    };

    struct BlitRecord
    {
        std::uint64_t sourceId = 0;      ///< 0 = the screen
        std::uint64_t destinationId = 0; ///< 0 = the screen
        std::string materialName;
    };

    explicit NullRenderBackend(bool supportsInstancing = true) : mSupportsInstancing(supportsInstancing) {}

    std::string_view GetName() const override { return "null"; }
    bool SupportsInstancing() const override { return mSupportsInstancing; }
    void SetSupportsInstancing(bool supported) { mSupportsInstancing = supported; }

    void UploadMesh(const Mesh& mesh) override;
    void UploadTexture(const Texture2D& texture) override;
    void CreateRenderTexture(const RenderTexture& texture) override;
    void ReleaseMesh(std::uint64_t meshId) override;
    void ReleaseTexture(std::uint64_t textureId) override;
    void RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                      std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment) override;
    void Blit(const Texture* source, RenderTexture* destination, const Material* material) override;
    std::vector<Color> ReadPixels(const RenderTexture* source, int x, int y, int width, int height) override;
    void RenderUi(const UiDrawList& list, RenderTexture* target) override;
    void EndFrame() override { ++mFrame; }

    // ---- Records ----
    const std::vector<CameraRender>& GetCameraRenders() const { return mCameraRenders; }
    const std::vector<Draw>& GetDraws() const { return mDraws; }
    const std::vector<BlitRecord>& GetBlits() const { return mBlits; }
    const std::vector<UiDraw>& GetUiDraws() const { return mUiDraws; }
    /// The latest interface pass drawn into the target (0 = the screen), or null.
    const UiDrawList* GetLastUiDrawList(std::uint64_t targetId) const;
    /// Draws recorded for the camera with this name, in order.
    std::vector<Draw> GetDrawsOfCamera(const std::string& cameraName) const;
    /// Names of the cameras rendered, in render order.
    std::vector<std::string> GetCameraOrder() const;
    /// Number of uploads of a mesh / texture id so far.
    int GetMeshUploadCount(std::uint64_t meshId) const;
    int GetTextureUploadCount(std::uint64_t textureId) const;
    /// Device copies alive now.
    int GetLiveMeshCount() const { return static_cast<int>(mMeshUploads.size()); }
    /// Frames ended so far.
    std::int64_t GetFrame() const { return mFrame; }
    /// Forgets the recorded renders, draws and blits (uploads stay).
    void ClearRecords();

private:
    /// Interface passes kept per target for read-backs; more are dropped oldest first (logged once).
    static constexpr std::size_t MAX_KEPT_UI_PASSES = 32;

    struct TargetFill
    {
        Color color = Color::Clear();
        int width = 0;
        int height = 0;
        /// Interface passes drawn since the last clear, in order, and the frame of the latest.
        std::vector<UiDrawList> ui;
        std::int64_t uiFrame = -1;
        /// CPU picture of fill and passes, valid until either changes.
        std::vector<Color> raster;
        bool rasterValid = false;
    };
    TargetFill& FillOf(const RenderTexture* target);
    /// Sets the clear colour and forgets the interface passes drawn over the old one.
    void Clear(TargetFill& fill, const Color& color);
    /// Forgets the target's interface passes, keeping their lists' memory for the next passes.
    void ForgetPasses(TargetFill& fill);
    /// The target's picture with its interface passes drawn (fill.width x fill.height).
    const std::vector<Color>& RasterOf(TargetFill& fill, int depth);

    bool mSupportsInstancing;
    std::vector<CameraRender> mCameraRenders;
    std::vector<Draw> mDraws;
    std::vector<BlitRecord> mBlits;
    std::vector<UiDraw> mUiDraws;
    bool mUiDropLogged = false;
    std::map<std::uint64_t, int> mMeshUploads;
    std::map<std::uint64_t, int> mTextureUploads;
    std::map<std::uint64_t, TargetFill> mFills; ///< key 0 = the screen
    /// Lists of forgotten interface passes, reused for the next ones.
    std::vector<UiDrawList> mSpareUiLists;
    std::int64_t mFrame = 0;
};

} // namespace korveld::engine
