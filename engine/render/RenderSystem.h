#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/IRenderBackend.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Screen.h"
#include "engine/scene/HookList.h"

namespace korveld::engine
{

class Camera;
class FrameLoop;
class IDrawSource;
class IViewOccluder;
struct CameraView;
class Light;
class Mesh;
class NullRenderBackend;
class PostProcessVolume;
class Renderer;

/// The rendering service: holds the active backend, the scene-wide settings (render, quality,
/// screen), the temporary render-target pool and the registries of running cameras, renderers,
/// lights and post-processing volumes. Components register themselves while they run.
///
/// RenderFrame() is the frame loop's render step: every running camera in depth order (ties by
/// creation order), then the frame's queued instanced draws are dropped and the backend presents.
/// Until a backend is set the null backend records everything. Main thread only.
class RenderSystem
{
public:
    RenderSystem();
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The process's render system (made on first use).
    static RenderSystem& Get();
    /// The render system if it exists (not yet made, or gone at shutdown: nullptr).
    static RenderSystem* TryGet();

    /// Back to the start state for test fixtures: a fresh null backend, default settings, empty
    /// pool, queues and active target. Registries stay (components keep their registrations).
    void Reset();

    // ---- Backend ----
    IRenderBackend& GetBackend() { return *mBackend; }
    /// Replaces the backend; nullptr installs a fresh null backend. Device copies are made again on use.
    void SetBackend(std::unique_ptr<IRenderBackend> backend);
    /// The active backend when it is the null one, else nullptr.
    NullRenderBackend* GetNullBackend();
    /// Whether instanced draws are drawn as such.
    bool SupportsInstancing() const { return mBackend->SupportsInstancing(); }

    // ---- Frame loop ----
    /// Adds RenderFrame to the loop's render hooks; answers the hook id (loop.RenderHooks().Remove(id)).
    HookId InstallInto(FrameLoop& loop);
    /// Renders every running camera in depth order, then ends the frame.
    void RenderFrame();
    /// Renders one camera now (Camera::Render): callbacks, culling, draws, image passes.
    void RenderCamera(Camera& camera);

    // ---- Queued draws ----
    /// Queues an instanced draw for this frame's camera renders (all cameras, or only camera).
    void QueueInstanced(InstancedDrawCall call, const Camera* camera);
    /// Queues an instanced draw of the given placements; the queue's storage is reused from frame
    /// to frame, so steady requests allocate nothing.
    void QueueInstanced(const Mesh* mesh, int subMesh, const Material* material, std::span<const Matrix4x4> matrices,
                        ShadowCastingMode castShadows, bool receiveShadows, int layer, const Camera* camera);
    /// Queues a plain draw for this frame's camera renders.
    void QueueDraw(DrawCall call, const Camera* camera);
    /// Queues a particle system's particles for this frame's camera renders.
    void QueueParticles(ParticleDrawCall call);
    /// Drops the queued draws (done at the end of RenderFrame).
    void ClearQueues();

    // ---- Settings and pools ----
    RenderSettings& GetRenderSettings() { return mRenderSettings; }
    QualitySettings& GetQualitySettings() { return mQualitySettings; }
    Screen& GetScreen() { return mScreen; }
    RenderTexturePool& GetRenderTexturePool() { return mPool; }
    RenderTexture* GetActiveRenderTarget() const { return mActiveTarget; }
    void SetActiveRenderTarget(RenderTexture* target) { mActiveTarget = target; }

    // ---- Registries (by the components themselves) ----
    void RegisterCamera(Camera& camera);
    void UnregisterCamera(Camera& camera);
    void RegisterRenderer(Renderer& renderer);
    void UnregisterRenderer(Renderer& renderer);
    void RegisterLight(Light& light);
    void UnregisterLight(Light& light);
    void RegisterVolume(PostProcessVolume& volume);
    void UnregisterVolume(PostProcessVolume& volume);

    /// Running cameras in render order (depth, then creation order).
    std::vector<Camera*> GetCameras() const;
    /// Running renderers / lights in creation order.
    std::vector<Renderer*> GetRenderers() const;
    std::vector<Light*> GetLights() const;
    /// The camera tagged "MainCamera" that renders first, or nullptr.
    Camera* GetMainCamera() const;

    // ---- Interface pass ----
    /// The interface toolkit's frame part (not owned; null removes it). It stays across Reset.
    void SetUiRenderer(IUiRenderer* renderer) { mUiRenderer = renderer; }
    IUiRenderer* GetUiRenderer() const { return mUiRenderer; }

    /// Makes sure the backend holds the current state of mesh (upload when new or changed).
    void EnsureUploaded(const Mesh& mesh);

    // ---- Draw sources ----
    /// Sources asked for their draws in every camera render, in the order they were added (adding
    /// one twice has no effect). A source must be removed before it dies.
    void AddDrawSource(IDrawSource& source);
    void RemoveDrawSource(IDrawSource& source);
    /// What camera sees, as draw sources get it.
    static CameraView ViewOf(const Camera& camera);

    // ---- Occlusion ----
    /// What hides whole renderers from a culling camera beyond its view volume (not owned; null: nothing). It is
    /// asked about the renderers that throw no shadow, and stays across Reset.
    void SetOccluder(const IViewOccluder* occluder) { mOccluder = occluder; }
    const IViewOccluder* GetOccluder() const { return mOccluder; }

    /// Resource lifetime notices from meshes and textures (safe before and after the system exists).
    static void NotifyMeshDestroyed(std::uint64_t meshId);
    static void NotifyTextureDestroyed(std::uint64_t textureId);
    static void NotifyRenderTextureDestroyed(const RenderTexture& texture);

private:
    struct QueuedDraw
    {
        DrawCall call;
        const Camera* camera;
    };

    /// The draws of one camera render; one list per nesting depth, kept so their storage is reused.
    struct DrawLists
    {
        std::vector<DrawCall> draws;
    };

    void CollectDraws(const Camera& camera, DrawLists& lists);
    InstancedDrawCall& NextInstancedSlot();
    RenderEnvironment BuildEnvironment(const Camera& camera) const;

    std::unique_ptr<IRenderBackend> mBackend;
    RenderSettings mRenderSettings;
    QualitySettings mQualitySettings;
    Screen mScreen;
    RenderTexturePool mPool;
    RenderTexture* mActiveTarget = nullptr;
    // Keyed by instance id, so iteration follows creation order.
    std::map<std::uint64_t, Camera*> mCameras;
    std::map<std::uint64_t, Renderer*> mRenderers;
    std::map<std::uint64_t, Light*> mLights;
    std::map<std::uint64_t, PostProcessVolume*> mVolumes;
    /// Queued instanced draws: the first mInstancedUsed entries; the rest keep their storage for later frames.
    std::vector<InstancedDrawCall> mQueuedInstanced;
    size_t mInstancedUsed = 0;
    std::vector<IDrawSource*> mDrawSources;
    std::vector<DrawLists> mDrawLists;
    std::vector<QueuedDraw> mQueuedDraws;
    std::vector<ParticleDrawCall> mQueuedParticles;
    /// Mesh id -> change count of the device copy.
    std::map<std::uint64_t, std::uint64_t> mUploadedMeshes;
    int mRenderDepth = 0;
    IUiRenderer* mUiRenderer = nullptr;
    const IViewOccluder* mOccluder = nullptr;
};

} // namespace korveld::engine
